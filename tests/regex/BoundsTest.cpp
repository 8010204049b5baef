// SPDX-License-Identifier: GPL-3.0-or-later
// The bounds that keep a pattern from the network from freezing or crashing the program.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "regex/PatternMatcher.h"

namespace kelvo {
namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(BoundsTest, StepBudgetEndsARunawaySearchWithNoMatch) {
    const std::string text = std::string(40, 'a');
    PatternMatcher matcher("(.*a){12}b", 0);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    EXPECT_FALSE(matcher.NextMatch(*context).IsMatched());
    EXPECT_GT(context->steps, PatternMatcher::kDefaultStepLimit);
    EXPECT_FALSE(matcher.NextMatch(*context).IsMatched());  // the search stays ended
}

TEST(BoundsTest, StepBudgetIsPerSearchCall) {
    const std::string text = std::string(200, 'a') + "c";
    PatternMatcher matcher("(a|b)*c", 0);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    EXPECT_TRUE(matcher.NextMatch(*context).IsMatched());

    matcher.SetStepLimit(100);
    matcher.PrepareSearch(*context, text);
    EXPECT_FALSE(matcher.NextMatch(*context).IsMatched());
    EXPECT_TRUE(context->aborted);
}

// Work that costs in proportion to a length is charged to the budget as it is done, so a search
// that repeats it at every start position meets the bound instead of running for minutes.
TEST(BoundsTest, LongComparisonsAndScansMeetTheBudget) {
    struct Case {
        const char* what;
        std::string pattern;
        std::string text;
        std::int64_t limit;
    };
    const std::string run(20000, 'a');
    const std::string capture(10000, 'a');
    const Case cases[] = {
        {"a long literal compared at every start", "." + run + "b", run + run, 2000000},
        {"a choice of long literals tried at every start", run + "b|" + run + "c", run + run,
         2000000},
        {"a back-reference compared at every position", "^(" + capture + ").*?\\1c",
         capture + Repeat(capture.substr(1) + "b", 10), 2000000},
        {"scanning for a start that never comes", "xy", std::string(1 << 20, 'a'), 10000},
    };
    for (const Case& c : cases) {
        PatternMatcher matcher(c.pattern, 0);
        matcher.SetStepLimit(c.limit);
        std::unique_ptr<SearchContext> context = matcher.PrepareSearch(c.text);
        EXPECT_FALSE(matcher.NextMatch(*context).IsMatched()) << c.what;
        EXPECT_TRUE(context->aborted) << c.what;
    }
}

// A look-around that is undone leaves the capture index of the groups inside it pointing at
// their previous entries, so a later lookup finds them at once instead of walking the stack.
TEST(BoundsTest, UndoneLookAroundLeavesNoStaleCaptureIndex) {
    PatternMatcher matcher("(?=(a))b|(?!(a))|a", 0);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch("a");
    const MatchRecord m = matcher.NextMatch(*context);
    EXPECT_EQ(m.MatchEnd(), 1);
    EXPECT_EQ(m.GroupStart(1), -1);
    EXPECT_EQ(context->captureIndex[1], -1);
    EXPECT_EQ(context->captureIndex[2], -1);
}

// A search cut by its bound is no answer: the record says so, Replace gives no text rather than
// a text replaced up to the cut, and ExtractLastCapture gives no value, though a match exists.
TEST(BoundsTest, ASearchCutByItsBoundSaysSo) {
    const std::string text = std::string(5000, 'a') + "b";
    const char* pattern = "(?:a|aa)*c|(b)";
    const std::int64_t limit = 100000;
    PatternMatcher matcher(pattern, 0);
    matcher.SetStepLimit(limit);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    const MatchRecord cut = matcher.NextMatch(*context);
    EXPECT_FALSE(cut.IsMatched());
    EXPECT_TRUE(cut.BoundReached());

    MatchRecord record;
    EXPECT_EQ(matcher.Replace(text, "x", -1, -1, &record), std::nullopt);
    EXPECT_TRUE(record.BoundReached());
    EXPECT_EQ(ExtractLastCapture(text, pattern, limit), "");

    // With room enough the same search finds the match; an ordinary miss is no bound.
    EXPECT_EQ(ExtractLastCapture("aab", pattern, limit), "b");
    const MatchRecord miss = matcher.NextMatch(*matcher.PrepareSearch("xyz"));
    EXPECT_FALSE(miss.IsMatched());
    EXPECT_FALSE(miss.BoundReached());
}

TEST(BoundsTest, EndlessRecursionEndsWithNoMatch) {
    for (const char* pattern : {"(?R)", "a|(?R)b", "((?1))", "(?<n>(?R<n>)x)"}) {
        PatternMatcher matcher(pattern, 0);
        std::unique_ptr<SearchContext> context = matcher.PrepareSearch("xyz");
        EXPECT_FALSE(matcher.NextMatch(*context).IsMatched()) << pattern;
        EXPECT_EQ(context->depth, 0) << pattern;
    }
}

TEST(BoundsTest, DeepNestingIsCutAtTheBound) {
    const int depth = 100000;
    const std::string pattern = std::string(depth, '(') + "a" + std::string(depth, ')');
    PatternMatcher matcher(pattern, 0);
    EXPECT_EQ(matcher.MaxGroupNumber(), PatternMatcher::kMaxNesting);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch("a");
    EXPECT_TRUE(matcher.NextMatch(*context).IsMatched());

    const std::string lookarounds = std::string(depth / 4, '(') + "?=" + std::string(depth, ')');
    // Compiling and searching must not exhaust the stack.
    EXPECT_TRUE(PatternMatcher(lookarounds, 0).Replace("abc", "x").has_value());
}

TEST(BoundsTest, HugeReplacementGivesNoText) {
    const std::string text(10000, 'a');
    // An empty pattern with "$_" grows with the square of the text, in either direction.
    for (const unsigned options : {unsigned(NoOptions), unsigned(RightToLeft)}) {
        EXPECT_FALSE(PatternMatcher("", options).Replace(text, "$_").has_value()) << options;
        EXPECT_EQ(PatternMatcher("", options).Replace("ab", "$_"), "abaabbab") << options;
    }
}

}  // namespace
}  // namespace kelvo
