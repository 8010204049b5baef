#include "support/TempDir.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace kelvo::test_support {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

TempWorkingDirectory::TempWorkingDirectory() : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(m_dir.Path());
}

TempWorkingDirectory::~TempWorkingDirectory() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
}

}  // namespace kelvo::test_support
