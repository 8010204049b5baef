// SPDX-License-Identifier: GPL-3.0-or-later
// Hooks for the engine's own tests and fuzzers; see PatternTesting.h.
#include "regex/PatternTesting.h"

#include <vector>

#include "regex/PatternNodes.h"
#include "regex/PatternProgram.h"

namespace kelvo::regex_detail {

PatternMatcher PlainMatcher(std::string_view pattern, unsigned options) {
    PatternMatcher matcher;
    // A default-constructed string_view has a null data(), so an empty literal is passed instead
    // and Compile never receives a null pointer.
    matcher.Compile(pattern.data() ? pattern.data() : "", pattern.size(), options, false);
    return matcher;
}

// Walks the capture stack entry by entry, tracking each group's newest entry offset in `latest`;
// for example, two entries of group 1 at offsets 0 and kCaptureEntry must link to -1 and 0, and
// captureIndex[1] must end as kCaptureEntry.
bool CaptureIndexIsExact(const SearchContext& c) {
    const int size = static_cast<int>(c.captures.size());
    // A stack whose length is not a whole number of entries cannot be exact.
    if (size % kCaptureEntry != 0) return false;
    std::vector<int> latest(c.captureIndex.size(), -1);
    for (int e = 0; e < size; e += kCaptureEntry) {
        const int g = c.captures[e + kCapGroup];
        if (g < 0 || static_cast<std::size_t>(g) >= latest.size()) return false;
        if (c.captures[e + kCapPrevious] != latest[g]) return false;
        latest[g] = e;
    }
    return latest == c.captureIndex;
}

}  // namespace kelvo::regex_detail
