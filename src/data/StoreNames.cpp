// SPDX-License-Identifier: GPL-3.0-or-later
// The names of a store in the data directory, and the refusal of a symbolic link among them.
#include "data/StoreNames.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace kelvo {

std::string StoreLogName(const std::filesystem::path& file) { return file.string() + "-wal"; }
std::string StoreIndexName(const std::filesystem::path& file) { return file.string() + "-shm"; }

StoreNames CheckStoreNames(const std::filesystem::path& file, std::string_view what,
                           std::filesystem::path& resolved) {
    resolved = file;
    const std::filesystem::path directory =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int whatLength = static_cast<int>(what.size());
    auto cannotRead = [&](const std::string& name) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        std::fprintf(stderr, "kelvo: %.*s %s cannot be read: %s\n", whatLength, what.data(),
                     name.c_str(), reason.c_str());
        return StoreNames::Refused;
    };
    // The directory is resolved once; only the store's own names below it must not be links.
    char real[PATH_MAX];
    if (!::realpath(directory.c_str(), real))
        return errno == ENOENT ? StoreNames::Missing : cannotRead(directory.string());
    resolved = std::filesystem::path(real) / file.filename();
    bool missing = false;
    for (const std::string& name :
         {resolved.string(), StoreLogName(resolved), StoreIndexName(resolved)}) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0) {
            if (errno != ENOENT) return cannotRead(name);
            missing = missing || name == resolved.string();
        } else if (S_ISLNK(st.st_mode)) {
            // Planted by someone else: following it would write the store (or its log) into
            // whatever file it names. The link stays as it is, for the user to see.
            std::fprintf(stderr, "kelvo: %s is a symbolic link; %.*s there is not used\n",
                         name.c_str(), whatLength, what.data());
            return StoreNames::Refused;
        }
    }
    return missing ? StoreNames::Missing : StoreNames::Files;
}

}  // namespace kelvo
