// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegexTestSupport.h"

#include <gtest/gtest.h>

#include "regex/PatternMatcher.h"
#include "regex/PatternTesting.h"

namespace kelvo::test_support {

namespace {

// Runs every search on one context, calling NextMatch until it reports no match, and renders each
// match as "start,end" for groups 0 through MaxGroupNumber. A null context from PrepareSearch
// gives the empty string.
std::string Matches(const PatternMatcher& matcher, std::string_view text) {
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    std::string out;
    if (!context) return out;
    for (;;) {
        const MatchRecord m = matcher.NextMatch(*context);
        EXPECT_TRUE(regex_detail::CaptureIndexIsExact(*context)) << "after a search call";
        EXPECT_FALSE(context->broken) << "a node met a state the protocol rules out";
        // The loop leaves only after both checks, so the final call that finds nothing is checked
        // as well.
        if (!m.IsMatched()) break;
        if (!out.empty()) out += "; ";
        for (int g = 0; g <= m.MaxGroupNumber(); ++g) {
            if (g) out += ' ';
            out += std::to_string(m.GroupStart(g)) + ',' + std::to_string(m.GroupEnd(g));
        }
    }
    return out;
}

}  // namespace

std::string AllMatches(std::string_view pattern, std::string_view text, unsigned options) {
    // Both matchers format their results the same way, so comparing the two strings compares every
    // group of every match. Equal results return one string, which lets a test expect a single
    // answer.
    const std::string fast = Matches(PatternMatcher(pattern, options), text);
    const std::string plain = Matches(regex_detail::PlainMatcher(pattern, options), text);
    if (fast == plain) return fast;
    return "with shortcuts: " + fast + " | without: " + plain;
}

std::string Compiled(std::string_view pattern, unsigned options) {
    return PatternMatcher(pattern, options).Dump();
}

}  // namespace kelvo::test_support
