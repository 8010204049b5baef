// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary directories for tests: a fresh one that goes away with its content, and a scope that
// works inside one (Kelvo's programs keep their data file in the current directory); and reading
// a file whole.
#pragma once

#include <filesystem>
#include <string>

namespace kelvo::test_support {

// A fresh directory under the system's temporary directory, removed with its content at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A fresh temporary directory that is the current directory while the scope lives.
class TempWorkingDirectory {
public:
    TempWorkingDirectory();
    ~TempWorkingDirectory();
    TempWorkingDirectory(const TempWorkingDirectory&) = delete;
    TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;
    const std::filesystem::path& Path() const { return m_dir.Path(); }

private:
    std::filesystem::path m_previous;
    TempDir m_dir;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace kelvo::test_support
