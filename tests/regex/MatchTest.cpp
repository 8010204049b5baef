// SPDX-License-Identifier: GPL-3.0-or-later
// Searching: the leftmost match in backtracking order, captures, anchors, directions, and the
// shortcuts that must not change any result.
#include <gtest/gtest.h>

#include <clocale>
#include <initializer_list>
#include <locale>
#include <string>

#include "RegexTestSupport.h"
#include "regex/PatternMatcher.h"

namespace kelvo {
namespace {

struct MatchCase {
    const char* pattern;
    unsigned options;
    std::string text;
    const char* matches;  // every match: "start,end" per group, matches joined by "; "
};

class MatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchTest, FindsEveryMatchInOrder) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(test_support::AllMatches(c.pattern, c.text, c.options), c.matches)
        << "pattern: " << c.pattern << "  text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Literals, MatchTest,
    testing::Values(MatchCase{"id=([0-9]{8,12})", 0, "item.htm?id=123456789012345", "9,24 12,24"},
                    MatchCase{"id=([0-9]{8,12})", 0, "id=1234567", ""},
                    MatchCase{"\xB0\xA1", 0, "\xC4\xB0\xA1\xB0",
                              "1,3"},  // matches at a second byte too
                    MatchCase{"ab", IgnoreCase, "xAbaB", "1,3; 3,5"},
                    // Case folding is ASCII only: the prefilter of a folded first byte must
                    // let through both cases and nothing the matcher would not fold.
                    MatchCase{"iD", IgnoreCase, "Id iD ID id", "0,2; 3,5; 6,8; 9,11"},
                    MatchCase{"Zq|x", IgnoreCase, "zQ X", "0,2; 3,4"},
                    MatchCase{"\xDD", IgnoreCase, "iI\xDD\xFD", "2,3"},
                    MatchCase{"\r\n|\n|x0D", 0, "a\r\nb\nx0D", "1,3; 4,5; 5,8"},
                    MatchCase{"(?i)AB", 0, "xaB", "1,3"}, MatchCase{"a|ab", 0, "ab", "0,1"},
                    MatchCase{"(a|ab)c", 0, "abc", "0,3 0,2"}, MatchCase{"a)b", 0, "ab", "0,1"},
                    MatchCase{"a{}", 0, "ab", "0,0; 1,1; 2,2"},
                    MatchCase{"\\Q.*\\E", 0, "a.*", "1,3"},
                    MatchCase{"a b", FreeSpacing, "ab", "0,2"}));

INSTANTIATE_TEST_SUITE_P(
    Classes, MatchTest,
    testing::Values(MatchCase{".", 0, "\r\n\x80", "0,1; 2,3"}, MatchCase{".", DotAll, "\n", "0,1"},
                    MatchCase{"[a-f]", IgnoreCase, "xD", "1,2"},
                    MatchCase{"[[:upper:]]", IgnoreCase, "dD", "1,2"},
                    MatchCase{"[\\x80-\\xFF]+", 0,
                              "a\xB0\xA1"
                              "b",
                              "1,3"},
                    MatchCase{"[\\x01-\\xFF]", 0, "a\xB0", ""},
                    MatchCase{"[[:digit:]_]+", 0, "a1_2b", "1,4"},
                    MatchCase{"[:^digit:]", 0, "1a", "1,2"}, MatchCase{"[:foo:]", 0, "foo:", ""},
                    MatchCase{"[]a]", 0, "a]", ""}, MatchCase{"[^]", 0, "\n", "0,1"},
                    MatchCase{"(?<=\\s)x", 0, "\fx", "1,2"}, MatchCase{"\\sx", 0, "\fx", ""},
                    MatchCase{"\\w+\\W\\d\\D", 0, "ab_9-7x", "0,7"}));

INSTANTIATE_TEST_SUITE_P(
    Anchors, MatchTest,
    testing::Values(
        MatchCase{"\\bab\\b", 0, "ab cab ab_", "0,2"}, MatchCase{"\\Bb", 0, "ab b", "1,2"},
        MatchCase{"^b", MultiLine, "a\nb\r\nb", "2,3; 5,6"}, MatchCase{"^b", 0, "a\nb", ""},
        MatchCase{"a$", MultiLine, "a\r\na", "0,1; 3,4"}, MatchCase{"a$", 0, "a\na", "2,3"},
        MatchCase{"a\\Z", 0, "a\r\n", "0,1"}, MatchCase{"a\\Z", 0, "a\n", "0,1"},
        MatchCase{"a\\Z", 0, "a\nb", ""}, MatchCase{"\\Aa", 0, "aa", "0,1"},
        MatchCase{"\\Gab", GlobalAnchor, "abab", "0,2; 2,4"},
        MatchCase{"\\Gab", GlobalAnchor, "xab", ""}, MatchCase{"\\Gab", 0, "xab", "1,3"}));

INSTANTIATE_TEST_SUITE_P(
    Repeats, MatchTest,
    testing::Values(
        MatchCase{"a.*?b", 0, "axbxb", "0,3"}, MatchCase{"a.*b", 0, "axbxb", "0,5"},
        MatchCase{"a(.*?)b", 0, "a\nb", ""}, MatchCase{"a.*?b", DotAll, "a\nb", "0,3"},
        MatchCase{"a[xy]*?b", 0, "axyzb", ""}, MatchCase{"a[xy]*?b", 0, "axyb", "0,4"},
        MatchCase{"a.{0,2}?b", 0, "axxxb", ""}, MatchCase{"a.{0,2}?b", 0, "axxb", "0,4"},
        MatchCase{"a.{0,2}b", 0, "axbxb", "0,3"},
        MatchCase{"x(.*)\"  y", 0, "x\"a\"  y\"  yz", "0,11 1,7"},
        MatchCase{"x(.*?)\"  y", 0, "x\"a\"  y\"  yz", "0,7 1,3"},
        MatchCase{"<h3>(.*?)icon", DotAll, "<h3>a\nidicon<h3>b icon", "0,12 4,8; 12,22 16,18"},
        MatchCase{"a{2,3}?a", 0, "aaaa", "0,3"}, MatchCase{"(a|ab){2}c", 0, "ababc", "0,5 2,4"},
        MatchCase{"(a|ab)+c", 0, "abc", "0,3 0,2"}, MatchCase{"(a|ab)*?c", 0, "abac", "0,4 2,3"},
        MatchCase{"(a|)*b", 0, "aab", "0,3 1,2"}, MatchCase{"(?:a|)+?b", 0, "aab", "0,3"},
        MatchCase{"a++a", 0, "aaa", ""}, MatchCase{"(?>a+)a", 0, "aaa", ""},
        MatchCase{"(?>a|ab)c", 0, "abc", ""}, MatchCase{"(?:(a)|(b))+", 0, "ab", "0,2 0,1 1,2"},
        MatchCase{"(a|b)*", 0, "ab", "0,2 1,2; 2,2 -1,-1"},
        MatchCase{"(?:(a)|b)*", 0, "ab", "0,2 0,1; 2,2 -1,-1"},
        MatchCase{"x{1000}", 0, std::string(100, 'x'), "0,100"}));

// Cases at the edges of the matcher's shortcuts: follow literals whose first byte repeats or
// belongs to the repeated class, bounded repeats, prefilters of a few bytes and of many.
INSTANTIATE_TEST_SUITE_P(Shortcuts, MatchTest,
                         testing::Values(MatchCase{"a.*?bc", 0, "abbbcbc", "0,5"},
                                         MatchCase{"a.*bb", 0, "abbb", "0,4"},
                                         MatchCase{"a.*bc", 0, "abcbbcb", "0,6"},
                                         MatchCase{"a[b]*?bb", 0, "abbbb", "0,3"},
                                         MatchCase{"a[^x]{2,5}?c", 0, "abbbbbbc", ""},
                                         MatchCase{"a.{0,2}?bc", 0, "axxbc axxxbc", "0,5"},
                                         MatchCase{"a\\d{2,}?5", 0, "a12555", "0,4"},
                                         MatchCase{"a\\d*5x", 0, "a1525x5", "0,6"},
                                         MatchCase{"a\\d*?5x", 0, "a1525x5", "0,6"},
                                         MatchCase{".{3}b", 0, "aaaab", "1,5"},
                                         MatchCase{"(ab|cd)e", 0, "xcde", "1,4 1,3"},
                                         MatchCase{"[a-f]x", 0, "gfx", "1,3"},
                                         MatchCase{"x*+y", 0, "xxy", "0,3"}));

INSTANTIATE_TEST_SUITE_P(
    Groups, MatchTest,
    testing::Values(
        MatchCase{"(a)|b", 0, "b", "0,1 -1,-1"}, MatchCase{"(a)\\1", 0, "aa", "0,2 0,1"},
        MatchCase{"(a)?\\1", 0, "b", ""}, MatchCase{"(a)\\9", 0, "aa", ""},
        MatchCase{"(?<x>a)\\k<x>", 0, "aa", "0,2 0,1"}, MatchCase{"(?<x>a)\\k<y>", 0, "aa", ""},
        MatchCase{"(?i)(a)\\1", 0, "aA", "0,2 0,1"}, MatchCase{"(a\\1)", 0, "aa", "0,2 0,2"},
        MatchCase{"a\\0", 0, "aa", "0,2"}, MatchCase{"(?=(a))a", 0, "a", "0,1 0,1"},
        MatchCase{"(?!a).", 0, "ab", "1,2"}, MatchCase{"(?<=a+)b", 0, "aaab", "3,4"},
        MatchCase{"(?<!a)b", 0, "abcb", "3,4"}, MatchCase{"(?<=(a)b)c", 0, "abc", "2,3 0,1"},
        MatchCase{"(a)?(?(1)b|c)", 0, "ab c", "0,2 0,1; 3,4 -1,-1"},
        MatchCase{"(?(?=a)ab|cd)", 0, "abcd", "0,2; 2,4"},
        MatchCase{"(?(x)xy|z)", 0, "xyz", "0,2; 2,3"},
        MatchCase{"\\((?:[^()]|(?R))*\\)", 0, "(a(b)c)", "0,7"},
        MatchCase{"a(?R)?b", 0, "aaabbb", "0,6"}, MatchCase{"(?5)a", 0, "a", "0,1"},
        MatchCase{"(?=b)", 0, "ab", "1,1"}, MatchCase{"(?<n>a)(b)", 0, "ab", "0,2 1,2 0,1"},
        // A numeric name is a number; a cleared name is the empty name later lookups find.
        MatchCase{"(?(12345)1|b)", 0, "12345", ""},
        MatchCase{"(?<2>a)(?<>b)\\k<>", 0, "abb", "0,3 -1,-1 1,2"},
        MatchCase{"x(?R+1)", 0, "x", "0,1"}));

// A negative look-around whose body matches the empty string everywhere never succeeds; a
// pattern that must pass one never matches. Bodies that test the text or consume stay as they are.
INSTANTIATE_TEST_SUITE_P(
    FailingLookarounds, MatchTest,
    testing::Values(
        MatchCase{"(.)*(?!())", 0, "abc", ""}, MatchCase{"a(?!)", 0, "aa", ""},
        MatchCase{"(?<!)b", 0, "ab", ""}, MatchCase{"a(?!)", RightToLeft, "aa", ""},
        MatchCase{"(?!(?:a|))x", 0, "x", ""}, MatchCase{"(?!a*+)x", 0, "x", ""},
        MatchCase{"(?!(?>a?))x", 0, "x", ""}, MatchCase{"(?:(?!()))+a", 0, "a", ""},
        MatchCase{"(?=(?!()))a", 0, "a", ""}, MatchCase{"x|(?!())", 0, "axb", "1,2 -1,-1"},
        MatchCase{"(?!())?a", 0, "ba", "1,2 -1,-1"}, MatchCase{"(?!())*a", 0, "a", "0,1 -1,-1"},
        MatchCase{"(?:a(?!)|b)", 0, "ab", "1,2"}, MatchCase{"(?(?!())a|b)", 0, "ab", "1,2 -1,-1"},
        MatchCase{"(?!(?=a))", 0, "ab", "1,1; 2,2"}, MatchCase{"(?!\\b)", 0, "ab", "1,1"},
        MatchCase{"(?!a+)b", 0, "b", "0,1"}, MatchCase{"(.)*(?!x)", 0, "ax", "0,2 1,2; 2,2 -1,-1"},
        MatchCase{"a(?!b)", 0, "abac", "2,3"}));

INSTANTIATE_TEST_SUITE_P(RightToLeft, MatchTest,
                         testing::Values(MatchCase{"a+", RightToLeft, "aab", "0,2"},
                                         MatchCase{"\\d", RightToLeft, "12", "1,2; 0,1"},
                                         MatchCase{"(a)(b)", RightToLeft, "abab",
                                                   "2,4 2,3 3,4; 0,2 0,1 1,2"},
                                         MatchCase{"\\s", RightToLeft, "\f", "0,1"},
                                         MatchCase{"a", RightToLeft, "", ""}));

TEST(MatchTest, ZeroBytesAreOrdinaryBytes) {
    const std::string text("x\0a\0", 4);
    PatternMatcher matcher(std::string_view("\0a", 2), 0);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    const MatchRecord m = matcher.NextMatch(*context);
    EXPECT_EQ(m.MatchStart(), 1);
    EXPECT_EQ(m.MatchEnd(), 3);
}

TEST(MatchTest, UnmatchedRecordAnswersMinusOne) {
    MatchRecord none;
    EXPECT_FALSE(none.IsMatched());
    EXPECT_EQ(none.MaxGroupNumber(), 0);
    EXPECT_EQ(none.GroupStart(0), -1);
    EXPECT_EQ(none.GroupEnd(1), -1);
    EXPECT_EQ(none.Group("abc", 0), "");
}

TEST(MatchTest, SearchEndsAndStaysEnded) {
    PatternMatcher matcher("a", 0);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch("xa");
    ASSERT_TRUE(context);
    EXPECT_TRUE(matcher.NextMatch(*context).IsMatched());
    EXPECT_FALSE(matcher.NextMatch(*context).IsMatched());
    EXPECT_FALSE(matcher.NextMatch(*context).IsMatched());
    // Preparing again restarts the search; a start beyond the text finds nothing.
    ASSERT_TRUE(matcher.PrepareSearch(*context, "xa", 1));
    EXPECT_EQ(matcher.NextMatch(*context).MatchStart(), 1);
    ASSERT_TRUE(matcher.PrepareSearch(*context, "xa", 5));
    EXPECT_FALSE(matcher.NextMatch(*context).IsMatched());
}

TEST(MatchTest, RecordHoldsEveryGroup) {
    PatternMatcher matcher("(a)(x)?(b)", 0);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch("zab");
    const MatchRecord m = matcher.NextMatch(*context);
    EXPECT_EQ(m.Values(), (std::vector<int>{1, 3, 1, 3, 1, 2, -1, -1, 2, 3}));
    EXPECT_EQ(m.Group("zab", 3), "b");
    EXPECT_EQ(m.GroupStart(4), -1);
}

// A pattern that can never match says so at once: a definite no-match, not a search cut short by
// its budget, so Replace gives the text back and a search ends without reaching a bound.
TEST(MatchTest, PatternThatCannotMatchEndsAtOnce) {
    PatternMatcher matcher("(.)*(?!())", 0);
    matcher.SetStepLimit(1000);
    const std::string text(5000, 'a');
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    ASSERT_TRUE(context);
    const MatchRecord m = matcher.NextMatch(*context);
    EXPECT_FALSE(m.IsMatched());
    EXPECT_FALSE(m.BoundReached());
    EXPECT_EQ(matcher.Replace(text, "x"), text);
    EXPECT_EQ(ExtractLastCapture(text, "(a)(?!)", 1000), "");
    // The same search through a look-ahead that can succeed still reaches the bound.
    PatternMatcher open("(.)*(?!a)", 0);
    open.SetStepLimit(1000);
    context = open.PrepareSearch(text);
    EXPECT_TRUE(open.NextMatch(*context).BoundReached());
}

// ExtractLastCapture is how the rest of the program reads single values.
TEST(MatchTest, ExtractLastCapture) {
    EXPECT_EQ(ExtractLastCapture("item.htm?id=123456789012345", "id=([0-9]{8,12})"),
              "123456789012");
    EXPECT_EQ(ExtractLastCapture("id=1234567", "id=([0-9]{8,12})"), "");
    EXPECT_EQ(ExtractLastCapture("?id=12345678&x=1&id=87654321", "id=([0-9]{8,10})"), "87654321");
    EXPECT_EQ(ExtractLastCapture("nothing here", "id=([0-9]{8,10})"), "");
    EXPECT_EQ(ExtractLastCapture("id=12345678", "id=[0-9]+"), "");
    EXPECT_EQ(ExtractLastCapture("<title>a\n</title>", "<title>(.*)</title>"), "");
    EXPECT_EQ(ExtractLastCapture("<title>Shoe</title>", "<title>(.*)</title>"), "Shoe");
    // A later match without group 1 gives the empty string: the last match counts.
    EXPECT_EQ(ExtractLastCapture("ab", "(a)|b"), "");
}

// Sets LC_CTYPE to the first of `names` the system has and puts the old one back at the end.
class CtypeLocale {
public:
    explicit CtypeLocale(std::initializer_list<const char*> names)
        : m_old(std::setlocale(LC_CTYPE, nullptr)) {
        for (const char* name : names) {
            if (std::setlocale(LC_CTYPE, name)) {
                m_set = true;
                break;
            }
        }
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, m_old.c_str()); }
    CtypeLocale(const CtypeLocale&) = delete;
    CtypeLocale& operator=(const CtypeLocale&) = delete;
    bool IsSet() const { return m_set; }

private:
    std::string m_old;
    bool m_set = false;
};

// The named classes hold the bytes the "C" locale gives them, and case folding is ASCII only,
// whatever locale the program runs in: a Turkish locale, whose C library upper-cases 'i' to byte
// DD, changes neither a match nor what the prefilter lets through.
TEST(MatchTest, NamedClassesAndCaseFoldingIgnoreTheLocale) {
    struct NamedClass {
        const char* pattern;
        std::ctype_base::mask mask;
    };
    const NamedClass classes[] = {
        {"[[:alnum:]]", std::ctype_base::alnum},   {"[[:alpha:]]", std::ctype_base::alpha},
        {"[[:cntrl:]]", std::ctype_base::cntrl},   {"[[:digit:]]", std::ctype_base::digit},
        {"[[:graph:]]", std::ctype_base::graph},   {"[[:lower:]]", std::ctype_base::lower},
        {"[[:print:]]", std::ctype_base::print},   {"[[:punct:]]", std::ctype_base::punct},
        {"[[:space:]]", std::ctype_base::space},   {"[[:upper:]]", std::ctype_base::upper},
        {"[[:xdigit:]]", std::ctype_base::xdigit}, {"[[:blank:]]", std::ctype_base::blank},
    };
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    const auto& classic = std::use_facet<std::ctype<char>>(std::locale::classic());
    const auto check = [&](const char* where) {
        for (const NamedClass& c : classes) {
            std::string expected;
            for (int b = 0; b < 256; ++b) {
                if (!classic.is(c.mask, static_cast<char>(b))) continue;
                if (!expected.empty()) expected += "; ";
                expected += std::to_string(b) + "," + std::to_string(b + 1);
            }
            EXPECT_EQ(test_support::AllMatches(c.pattern, allBytes), expected)
                << c.pattern << " in " << where;
        }
        EXPECT_EQ(test_support::AllMatches("i", "I\xDDi", IgnoreCase), "0,1; 2,3") << where;
        EXPECT_EQ(test_support::AllMatches("\xDD", "iI\xDD", IgnoreCase), "2,3") << where;
        EXPECT_EQ(test_support::AllMatches("(?i)id|x",
                                           "ID\xDD"
                                           "d",
                                           0),
                  "0,2")
            << where;
    };
    check("the start locale");
    CtypeLocale turkish({"tr_TR.ISO-8859-9", "tr_TR.iso88599", "tr_TR.ISO8859-9"});
    if (!turkish.IsSet()) GTEST_SKIP() << "no Turkish ISO-8859-9 locale on this system";
    check("a Turkish locale");
}

TEST(MatchTest, DotAllTakesTheLastClosingTag) {
    const std::string page = "<title>a</title>x</title>";
    EXPECT_EQ(test_support::AllMatches("<title>(.*)</title>", page, DotAll), "0,25 7,17");
}

}  // namespace
}  // namespace kelvo
