// SPDX-License-Identifier: GPL-3.0-or-later
// The descriptors this process has open, for tests that check that work gives back what it
// takes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace kelvo::test_support {

inline std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

// Whether this process has `file` open.
inline bool HasOpen(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(file, error);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        if (std::filesystem::read_symlink(entry.path(), error) == wanted && !error) return true;
    }
    return false;
}

}  // namespace kelvo::test_support
