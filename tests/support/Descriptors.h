// SPDX-License-Identifier: GPL-3.0-or-later
// How many descriptors this process has open, for tests that check that work gives back what it
// takes.
#pragma once

#include <cstddef>
#include <filesystem>

namespace kelvo::test_support {

inline std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace kelvo::test_support
