// SPDX-License-Identifier: GPL-3.0-or-later
// Replace: templates, counts, start positions, both directions, and the record it fills.
#include <gtest/gtest.h>

#include <string>

#include "regex/PatternMatcher.h"
#include "regex/PatternTesting.h"

namespace kelvo {
namespace {

// One row of the table: pattern and options build the matcher, text is searched, replacement is
// the template, and result is the whole expected output.
struct ReplaceCase {
    const char* pattern;
    unsigned options;
    const char* text;
    const char* replacement;
    const char* result;
};

class ReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, ExpandsTheTemplateAtEveryMatch) {
    const ReplaceCase& c = GetParam();
    // The matcher and regex_detail::PlainMatcher must give the same result for every row.
    EXPECT_EQ(PatternMatcher(c.pattern, c.options).Replace(c.text, c.replacement), c.result)
        << "pattern: " << c.pattern << "  template: " << c.replacement;
    // The matcher's shortcuts change nothing.
    EXPECT_EQ(regex_detail::PlainMatcher(c.pattern, c.options).Replace(c.text, c.replacement),
              c.result)
        << "without shortcuts, pattern: " << c.pattern << "  template: " << c.replacement;
}

// "a*" on "bc" matches empty at 0, 1 and 2, giving "-b-c-". "$10" with one group reads as $1
// followed by "0". "$9" with no group 9 stays literal. "$12$123" with twelve groups gives "l",
// then "l" and "3". An unmatched group expands to nothing, and a lone "$" or an unclosed "${x"
// stays as written. Right to left on "xaya", the match at index 3 has "xay" before it, giving
// "[axay]".
INSTANTIATE_TEST_SUITE_P(
    Templates, ReplaceTest,
    testing::Values(
        ReplaceCase{"a*", 0, "bc", "-", "-b-c-"},
        ReplaceCase{"\r\n|\n|x0D", 0, "a\r\nb\nc x0D", "", "abc "},
        // Bracketed promotions go, brackets included; an unclosed one on its line stays.
        ReplaceCase{"(\xA1\xBE.*?\xA1\xBF)", 0,
                    "x\xA1\xBE"
                    "a\xA1\xBFy\xA1\xBE"
                    "b\xA1\xBFz",
                    "", "xyz"},
        ReplaceCase{"(\xA1\xBE.*?\xA1\xBF)", 0,
                    "x\xA1\xBE"
                    "a\ny\xA1\xBF",
                    "",
                    "x\xA1\xBE"
                    "a\ny\xA1\xBF"},
        ReplaceCase{"b", 0, "abc", "[$$]", "a[$]c"}, ReplaceCase{"b", 0, "abc", "[$&]", "a[b]c"},
        ReplaceCase{"b", 0, "abc", "[$`]", "a[a]c"}, ReplaceCase{"b", 0, "abc", "[$']", "a[c]c"},
        ReplaceCase{"b", 0, "abc", "[$_]", "a[abc]c"},
        ReplaceCase{"(a)(x)?", 0, "a", "[$+]", "[a]"}, ReplaceCase{"b", 0, "abc", "[$+]", "a[b]c"},
        ReplaceCase{"(a)", 0, "a", "$10", "a0"}, ReplaceCase{"(a)", 0, "a", "$9", "$9"},
        ReplaceCase{"(a)", 0, "a", "$0$1", "aa"},
        ReplaceCase{"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", 0, "abcdefghijkl", "$12$123", "ll3"},
        ReplaceCase{"(a)", 0, "a", "${x}", "${x}"}, ReplaceCase{"(?<x>a)", 0, "a", "${X}", "a"},
        ReplaceCase{"(?<x>a)", 0, "a", "${x", "${x"}, ReplaceCase{"(?<>a)", 0, "a", "[${}]", "[a]"},
        ReplaceCase{"(a)|b", 0, "b", "[$1]", "[]"}, ReplaceCase{"a", 0, "xyz", "b", "xyz"},
        ReplaceCase{"a", 0, "a", "$", "$"},
        ReplaceCase{"a", RightToLeft, "xaya", "[$&$`]", "x[ax]y[axay]"},
        ReplaceCase{"(?=b)", 0, "ab", "-", "a-b"}));

// The third argument is the start position and the fourth the count, with -1 for either meaning
// the default. Start 1 leaves the first "a" alone. Count 2 stops after two matches. Right to left,
// start 2 searches leftward from index 2, and count 1 takes only the rightmost match.
TEST(ReplaceTest, CountAndStartLimitTheReplacements) {
    const PatternMatcher matcher("a", 0);
    EXPECT_EQ(matcher.Replace("aaa", "b", -1, 2), "bba");
    EXPECT_EQ(matcher.Replace("aaa", "b", 1), "abb");
    EXPECT_EQ(matcher.Replace("aaa", "b", -1, 0), "aaa");
    const PatternMatcher backwards("a", RightToLeft);
    EXPECT_EQ(backwards.Replace("xaya", "b", -1, 1), "xayb");
    EXPECT_EQ(backwards.Replace("aaa", "b", 2), "bba");
}

// The last two values are the last expansion's span. In "a<b>c<b>", forward, that is the second
// "<b>" at 5..8.
TEST(ReplaceTest, RecordReceivesTheResultsAndTotals) {
    const PatternMatcher matcher("b", 0);
    MatchRecord record;
    EXPECT_EQ(matcher.Replace("abcb", "<$&>", -1, -1, &record), "a<b>c<b>");
    // The last search found nothing; then: result length, replacements, last expansion.
    EXPECT_EQ(record.Values(), (std::vector<int>{8, 2, 5, 8}));

    // Right to left, the leftmost match is replaced last, so its expansion at 1..4 is the one
    // recorded. The same record is reused and overwritten.
    const PatternMatcher backwards("b", RightToLeft);
    EXPECT_EQ(backwards.Replace("abcb", "<$&>", -1, -1, &record), "a<b>c<b>");
    EXPECT_EQ(record.Values(), (std::vector<int>{8, 2, 1, 4}));
}

// Passing a context lets the caller read its state after Replace returns.
TEST(ReplaceTest, GivenContextIsUsedAndKept) {
    const PatternMatcher matcher("a", 0);
    SearchContext context;
    EXPECT_EQ(matcher.Replace("aXa", "", -1, -1, nullptr, &context), "X");
    EXPECT_FALSE(matcher.NextMatch(context).IsMatched());  // that search ran to its end
}

}  // namespace
}  // namespace kelvo
