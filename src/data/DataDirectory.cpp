// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataDirectory.h"

#include <cstdlib>

namespace kelvo {

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and one set to "" both read as empty, so either falls through to the next
    // choice in DataDirectory.
    return value ? value : "";
}

}  // namespace

std::filesystem::path DataDirectory() {
    if (const std::string dir = Environment("KELVO_DATA_DIR"); !dir.empty()) return dir;
    if (const std::string data = Environment("XDG_DATA_HOME"); !data.empty())
        return std::filesystem::path(data) / "kelvo";
    if (const std::string home = Environment("HOME"); !home.empty())
        return std::filesystem::path(home) / ".local" / "share" / "kelvo";
    return {};
}

std::filesystem::path EnsureDataDirectory() {
    const std::filesystem::path dir = DataDirectory();
    if (dir.empty()) return {};
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    // The error code keeps create_directories from throwing; is_directory also rejects a path that
    // exists as something other than a directory.
    if (error || !std::filesystem::is_directory(dir, error)) return {};
    return dir;
}

}  // namespace kelvo
