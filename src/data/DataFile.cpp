// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/Files.h"

namespace kelvo {

namespace data_detail {
extern const unsigned char kDescrambleConstant;
extern const std::size_t kBuiltInDataSize;
extern const char kBuiltInData[];
}  // namespace data_detail

std::filesystem::path DataFilePath(const std::filesystem::path& dataDir) {
    return dataDir / kDataFileName;
}

std::string_view BuiltInDataFile() {
    // The view is sized by kBuiltInDataSize, not by a terminating zero, so it keeps every byte of
    // the copy.
    return {data_detail::kBuiltInData, data_detail::kBuiltInDataSize};
}

std::vector<std::string> ReadDataFileLines(const std::filesystem::path& dataDir) {
    const std::filesystem::path path = DataFilePath(dataDir);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The shared lock lasts until ReplaceFileContents has renamed its temporary file, so a run
        // holding the lock alone cannot remove that "kelvo.dat.XXXXXX" while it is written.
        const DataDirectoryLock writing(dataDir, DataDirectoryLock::Mode::Shared);
        if (!base::ReplaceFileContents(path, BuiltInDataFile())) return {};
        in.open(path, std::ios::binary);
        if (!in) return {};
    }
    std::vector<std::string> lines;
    // getline splits at line feeds only, so a CR LF line keeps its CR; a last line without a line
    // feed is still taken.
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    return lines;
}

std::string DescrambleWord(std::string_view word) {
    std::string plain(word);
    for (char& c : plain)
        c = static_cast<char>(static_cast<unsigned char>(c) + data_detail::kDescrambleConstant);
    return plain;
}

DataDirectoryLock::DataDirectoryLock(const std::filesystem::path& dataDir, Mode mode) {
    m_fd = open(dataDir.empty() ? "." : dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    // LOCK_NB makes an Exclusive request fail at once while any other holder has the directory
    // locked.
    const int operation = mode == Mode::Shared ? LOCK_SH : LOCK_EX | LOCK_NB;
    int rc;
    do {
        rc = flock(m_fd, operation);
    } while (rc != 0 && errno == EINTR);
    m_held = rc == 0;
}

DataDirectoryLock::~DataDirectoryLock() {
    if (m_fd >= 0) close(m_fd);  // closing the only descriptor releases the lock
}

bool IsDataTempCopyName(std::string_view name) {
    constexpr std::size_t kPrefix = 10;  // "kelvo.dat." or "kelvo.tmp."
    // Both names are nine bytes plus a dot, followed by mkstemp's six characters: 16 bytes in all.
    if (name.size() != kPrefix + 6) return false;
    if (!name.starts_with(std::string(kDataFileName) + ".") &&
        !name.starts_with(std::string(kDataTempFileName) + "."))
        return false;
    for (const char c : name.substr(kPrefix)) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

}  // namespace kelvo
