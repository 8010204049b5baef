// SPDX-License-Identifier: GPL-3.0-or-later
// Hooks for the engine's own tests and fuzzers, not for the rest of Kelvo.
//
// The matcher's shortcuts (the prefilter, the one-byte-class fast path of repeats, follow-literal
// skipping) must never change a result. A plain matcher has none of them, so every search can be
// run both ways and the two match records compared.
#pragma once

#include <string_view>

#include "regex/PatternMatcher.h"

namespace kelvo::regex_detail {

// `pattern` compiled as PatternMatcher does, but with every shortcut off.
PatternMatcher PlainMatcher(std::string_view pattern, unsigned options);

// Whether the capture index of `c` holds each group's latest entry on the capture stack (-1 for a
// group with none) and every entry's link to its group's previous one is right: the state the
// matcher keeps between node calls.
bool CaptureIndexIsExact(const SearchContext& c);

}  // namespace kelvo::regex_detail
