// SPDX-License-Identifier: GPL-3.0-or-later
// Files: an owner for a file descriptor, the write loop that writes everything, and the atomic
// replacement of a file (a temporary file beside it, renamed over it once complete).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvo::base {

// Owns one file descriptor and closes it; -1 when it owns none.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    // Closes the descriptor it owns and takes `fd`.
    void Reset(int fd = -1);
    // Closes the descriptor now; false when close reports an error (or there was none).
    bool Close();
    int Get() const { return m_fd; }

private:
    int m_fd = -1;
};

// Writes all of `bytes` to `fd`, again after a signal interrupted a write. False when a write
// fails or writes nothing.
bool WriteAll(int fd, std::string_view bytes);

// A new version of the file at `path` that appears whole or not at all. Its bytes go to a new
// temporary file in the same directory, named "<path>.XXXXXX" (mkstemp's six letters or digits)
// and made an ordinary 0644 file; Commit() flushes it to disk and renames it over `path`. When
// anything fails, or the object goes away without a Commit(), the temporary file is removed and
// `path` stays as it was.
class AtomicFile {
public:
    explicit AtomicFile(const std::filesystem::path& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary file could not be made; nothing else works then.
    bool IsOpen() const { return m_fd.Get() >= 0; }
    // The temporary file's descriptor, for a writer of its own (-1 when not open).
    int Fd() const { return m_fd.Get(); }
    // WriteAll to the temporary file; a failure also makes Commit() fail.
    bool Write(std::string_view bytes);
    // Syncs, closes and renames the temporary file over `path`. False (and the temporary file
    // removed) when any of it fails, a write failed before, or the file was never open.
    bool Commit();

private:
    std::filesystem::path m_path;
    std::string m_temp;
    UniqueFd m_fd;
    bool m_failed = false;
};

// Writes `bytes` to `path` through an AtomicFile. False when it could not be written.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

// Makes a write past the process's file size limit (`ulimit -f`) fail with EFBIG, as a full disk
// fails, instead of ending the process with SIGXFSZ: what Kelvo writes on the side (the price
// history, the data file) then fails on its own and the search goes on. Once, at the start of main.
void FailWritesPastFileSizeLimit();

}  // namespace kelvo::base
