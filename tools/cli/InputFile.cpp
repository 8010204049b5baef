// SPDX-License-Identifier: GPL-3.0-or-later
#include "InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvo::cli {

namespace {

const std::string kTooLarge = "larger than 64 MiB";

// Reads `fd` to its end, at most kMaxInputBytes; `expected` is the size it likely has.
std::optional<std::string> ReadBounded(int fd, std::string& error, std::size_t expected = 0) {
    std::string content;
    // Reserving the size fstat reported avoids regrowth for a regular file; standard input passes
    // 0. The loop still reads to the end, so a file that changed size after fstat is read as it
    // now is, and the limit below applies to the bytes actually read.
    content.reserve(expected);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read of 0 bytes is end of file, so an empty input gives an empty string, not nothing.
        if (n == 0) return content;
        if (n < 0) {
            // A read cut short by a signal is retried.
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return std::nullopt;
        }
        // Checked before appending, so content never exceeds kMaxInputBytes: exactly 64 MiB
        // passes, and one more byte fails.
        if (content.size() + static_cast<std::size_t>(n) > kMaxInputBytes) {
            error = kTooLarge;
            return std::nullopt;
        }
        content.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::optional<std::string> ReadInputFile(const char* path, std::string& error) {
    // Without O_NONBLOCK, opening a named pipe would wait for a writer.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::optional<std::string> content;
    struct stat info;
    // fstat on the open descriptor checks the very file that was opened, not whatever the path
    // names afterwards.
    if (fstat(fd, &info) != 0) {
        error = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = "is a directory";
    } else if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxInputBytes) {
        error = kTooLarge;
    } else {
        content = ReadBounded(fd, error, static_cast<std::size_t>(info.st_size));
    }
    // Closed on every path; `content` is set only in the reading branch, so each failed check
    // returns nothing.
    close(fd);
    return content;
}

std::optional<std::string> ReadStandardInput(std::string& error) {
    // Standard input gets no type check and no size hint; only the byte limit bounds it.
    return ReadBounded(STDIN_FILENO, error);
}

}  // namespace kelvo::cli
