// SPDX-License-Identifier: GPL-3.0-or-later
// The median of a benchmark's own measurements, for the figures it works out by hand.
#pragma once

#include <algorithm>
#include <vector>

namespace kelvo::bench {

// The middle value (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace kelvo::bench
