// SPDX-License-Identifier: GPL-3.0-or-later
// Files: descriptors, the write-all loop and atomic file replacement; see Files.h.
#include "base/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace kelvo::base {

void UniqueFd::Reset(int fd) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::Close() {
    if (m_fd < 0) return false;
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;  // not repeated on EINTR: the descriptor is gone either way
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

AtomicFile::AtomicFile(const std::filesystem::path& path)
    : m_path(path), m_temp(path.string() + ".XXXXXX") {
    m_fd.Reset(::mkstemp(m_temp.data()));
    // An ordinary file, not mkstemp's private one. The mode is a courtesy: a file system that
    // refuses it still gets the file.
    if (m_fd.Get() >= 0) ::fchmod(m_fd.Get(), 0644);
}

AtomicFile::~AtomicFile() {
    if (m_fd.Get() >= 0) {
        m_fd.Reset();
        ::unlink(m_temp.c_str());
    }
}

bool AtomicFile::Write(std::string_view bytes) {
    if (m_fd.Get() < 0 || m_failed) return false;
    if (!WriteAll(m_fd.Get(), bytes)) m_failed = true;
    return !m_failed;
}

bool AtomicFile::Commit() {
    if (m_fd.Get() < 0) return false;
    bool ok = !m_failed;
    ok = ::fsync(m_fd.Get()) == 0 && ok;
    ok = m_fd.Close() && ok;
    if (ok) ok = std::rename(m_temp.c_str(), m_path.c_str()) == 0;
    if (!ok) ::unlink(m_temp.c_str());
    return ok;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes) {
    AtomicFile file(path);
    return file.Write(bytes) && file.Commit();
}

void FailWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace kelvo::base
