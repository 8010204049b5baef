// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempDir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kelvo::test_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place and creates the directory, readable only by
    // its owner.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(m_path, ec);
}

// m_previous is declared before m_dir, so the old directory is saved first, and the temporary one
// is removed only after the destructor has left it.
TempWorkingDirectory::TempWorkingDirectory() : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(m_dir.Path());
}

TempWorkingDirectory::~TempWorkingDirectory() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kelvo::test_support
