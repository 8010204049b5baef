// The bounds that keep a pattern from the network from freezing or crashing the program.
#include <gtest/gtest.h>

#include <string>

#include "regex/PatternMatcher.h"

namespace kelvo {
namespace {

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
    // An empty pattern with "$_" grows with the square of the text.
    EXPECT_FALSE(PatternMatcher("", 0).Replace(text, "$_").has_value());
    EXPECT_EQ(PatternMatcher("", 0).Replace("ab", "$_"), "abaabbab");
}

}  // namespace
}  // namespace kelvo
