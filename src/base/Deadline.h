// SPDX-License-Identifier: GPL-3.0-or-later
// Deadlines: what is left of one, for a request's time-out or a wait in poll().
#pragma once

#include <algorithm>
#include <chrono>

namespace kelvo::base {

using SteadyClock = std::chrono::steady_clock;

// The whole milliseconds left until `deadline`; zero once it has passed.
inline std::chrono::milliseconds TimeLeft(SteadyClock::time_point deadline) {
    return std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()),
        std::chrono::milliseconds(0));
}

// TimeLeft as poll()'s time-out argument.
inline int PollTimeout(SteadyClock::time_point deadline) {
    return static_cast<int>(std::min<long long>(TimeLeft(deadline).count(), 1 << 30));
}

}  // namespace kelvo::base
