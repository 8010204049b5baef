// SPDX-License-Identifier: GPL-3.0-or-later
// What the compiler builds: the compiled form of each construct and of each fallback reading.
#include <gtest/gtest.h>

#include "RegexTestSupport.h"
#include "regex/PatternMatcher.h"

namespace kelvo {
namespace {

// One row of the table: a pattern, the option bits it is compiled with, and the text
// test_support::Compiled is expected to give for it, compared as one whole string so any change in
// shape, order or grouping fails the row.
struct CompileCase {
    const char* pattern;
    // Option bits such as IgnoreCase, DotAll, MultiLine, FreeSpacing, GlobalAnchor and
    // RightToLeft, or 0 for none; the same pattern can compile differently under each, as "\G"
    // gives empty without GlobalAnchor and \G with it.
    unsigned options;
    // In the expected text seq and alt join parts, lit holds merged literal bytes with other bytes
    // written as \xNN, and greedy, lazy, poss and exact carry {min,max}; "ab*" gives seq(lit"a",
    // greedy{0,inf}(lit"b")) because the star takes only the b, splitting the literal. A /i mark
    // is a case-folding part, a < mark a part read right to left, and inside a look-behind the
    // parts appear reversed, as "(?<=(a))" gives close1 before open1.
    const char* compiled;
};

// An empty fixture; each CompileCase passed to INSTANTIATE_TEST_SUITE_P becomes its own test, so
// one failing row does not hide the others.
class CompileTest : public testing::TestWithParam<CompileCase> {};

TEST_P(CompileTest, BuildsTheExpectedGraph) {
    const CompileCase& c = GetParam();
    // The pattern goes into the failure message because many rows hold raw bytes and escapes that
    // are hard to tie to a row from the output alone.
    EXPECT_EQ(test_support::Compiled(c.pattern, c.options), c.compiled) << "pattern: " << c.pattern;
}

// Bytes A1 BE and A1 BF are the GBK brackets around promotions in item titles.
INSTANTIATE_TEST_SUITE_P(
    Constructs, CompileTest,
    testing::Values(
        CompileCase{"(\xA1\xBE.*?\xA1\xBF)", 0,
                    "seq(open1, seq(lit\"\\xA1\\xBE\", lazy{0,inf}(class(.)), lit\"\\xA1\\xBF\"), "
                    "close1)"},
        CompileCase{"id=([0-9]{8,12})", 0,
                    "seq(lit\"id=\", seq(open1, greedy{8,12}(class[0-9]), close1))"},
        CompileCase{"view_shop.htm\\?user_number_id=", 0,
                    "seq(lit\"view_shop\", class(.), lit\"htm?user_number_id=\")"},
        CompileCase{"ab*", 0, "seq(lit\"a\", greedy{0,inf}(lit\"b\"))"},
        CompileCase{"\xD6\xD0+", 0, "seq(lit\"\\xD6\", greedy{1,inf}(lit\"\\xD0\"))"},
        CompileCase{"\r\n|\n|x0D", 0, "alt(lit\"\\x0D\\x0A\" | lit\"\\x0A\" | lit\"x0D\")"},
        CompileCase{".", DotAll, "class(.s)"},
        CompileCase{"a**", 0, "seq(greedy{0,inf}(lit\"a\"), lit\"*\")"},
        CompileCase{"*a", 0, "lit\"*a\""}, CompileCase{"(+b)", 0, "seq(open1, lit\"+b\", close1)"},
        CompileCase{"a{2}?b{2,}c{,5}d{x}", 0,
                    "seq(exact{2}(lit\"a\"), greedy{2,inf}(lit\"b\"), empty, empty)"},
        CompileCase{"x{1000}", 0, "exact{100}(lit\"x\")"},
        CompileCase{"x{5,3}", 0, "exact{5}(lit\"x\")"},
        CompileCase{"x{ 1 , 3 }?y{1,3}+", 0, "seq(lazy{1,3}(lit\"x\"), poss{1,3}(lit\"y\"))"},
        CompileCase{"a)b", 0, "lit\"a\""}, CompileCase{"(ab", 0, "seq(open1, lit\"ab\", close1)"},
        CompileCase{"[ab", 0, "class[a-b]"}, CompileCase{"(?#never closed", 0, "empty"},
        CompileCase{"a(?#note)b", 0, "lit\"ab\""}, CompileCase{"\\c\\y\\]", 0, "lit\"cy]\""},
        CompileCase{"\\x41\\u0042\\x{43}\\u{10044}\\x\\u", 0, "lit\"ABCDxu\""},
        CompileCase{"\\a\\e\\f\\n\\r\\t\\v", 0, "lit\"\\x07\\x1B\\x0C\\x0A\\x0D\\x09\\x0B\""},
        CompileCase{"\\Qa.b\\E.", 0, "seq(lit\"a.b\", class(.))"},
        CompileCase{"\\Uab\\E\\LCd", 0, "lit\"ABcd\""}, CompileCase{"ab\\", 0, "lit\"ab\\x5C\""},
        CompileCase{"a b # note\n c", FreeSpacing, "lit\"abc\""},
        // Bracket classes.
        CompileCase{"[a-]", 0, "class[-a]"}, CompileCase{"[\\d_]", 0, "class[0-9_]"},
        CompileCase{"[\\1]", 0, "class[1\\x5C]"}, CompileCase{"[\\A\\b]", 0, "class[\\x08A]"},
        CompileCase{"[a\\-z]", 0, "class[-az]"}, CompileCase{"[]a]", 0, "seq(class[], lit\"a]\")"},
        CompileCase{"[^]", 0, "class[^]"}, CompileCase{"[^\\n]", 0, "class[^\\x0A]"},
        CompileCase{"[a-f]", IgnoreCase, "class[A-Fa-f]"},
        CompileCase{"[[:upper:]]", IgnoreCase, "class[A-Z]"},
        CompileCase{"[[:digit:]_]", 0, "class[0-9_]"}, CompileCase{"[\\x01-\\xFF]", 0, "class[]"},
        CompileCase{"[\\x80-\\xFF]", 0, "class[\\x80-\\xFF]"},
        CompileCase{"[\\xFF-\\x01]", 0, "class[\\x00-\\x01\\xFF]"},
        CompileCase{"[:digit:]", 0, "named(:digit:)"},
        CompileCase{"[:foo:]x", 0, "seq(named(:foo:), lit\"x\")"},
        // Groups, names and numbers.
        CompileCase{"(?<n>a)(b)", 0,
                    "seq(seq(open2<n>, lit\"a\", close2), seq(open1, lit\"b\", close1))"},
        CompileCase{"(?<x>a)|(?'X'b)", 0,
                    "alt(seq(open1<x>, lit\"a\", close1) | seq(open1<X>, lit\"b\", close1))"},
        CompileCase{"(?P<3>a)", 0, "seq(open3, lit\"a\", close3)"},
        CompileCase{"(a|(?i)b|c)d", 0,
                    "seq(seq(open1, alt(lit\"a\" | seq(empty, lit/i\"b\") | lit/i\"c\"), close1), "
                    "lit\"d\")"},
        CompileCase{"(?i:a)b(?-i)c", IgnoreCase, "seq(lit/i\"a\", lit/i\"b\", empty, lit\"c\")"},
        CompileCase{"(?x-y)a", 0, "seq(empty, lit\"a\")"},
        CompileCase{"(?<=\\s)x", 0, "seq(behind(class(\\s)<), lit\"x\")"},
        CompileCase{"(?!a)(?<!bc)", 0, "seq(!ahead(lit\"a\"), !behind(lit<\"bc\"))"},
        CompileCase{"(?<=(a))", 0, "behind(seq<(close1, lit<\"a\", open1))"},
        CompileCase{"(?>a+)a++", 0, "seq(atomic(greedy{1,inf}(lit\"a\")), poss{1,inf}(lit\"a\"))"},
        CompileCase{"(?R)(?0)(?1)(?2)(a)", 0,
                    "seq(recurse(0), recurse(0), recurse(1), recurse(?), "
                    "seq(open1, lit\"a\", close1))"},
        CompileCase{"(?R<n>)(?<n>a)", 0, "seq(recurse(1), seq(open1<n>, lit\"a\", close1))"},
        CompileCase{
            "(?(1)a|b|c)(x)", 0,
            "seq(cond(1, lit\"a\", alt(lit\"b\" | lit\"c\")), seq(open1, lit\"x\", close1))"},
        CompileCase{"(?(?=a)a|b)", 0, "cond(ahead(lit\"a\"), lit\"a\", lit\"b\")"},
        CompileCase{"(?(foo)a|b)", 0, "cond(ahead(lit\"foo\"), lit\"a\", lit\"b\")"},
        CompileCase{"(?<foo>x)(?(foo)a)", 0,
                    "seq(seq(open1<foo>, lit\"x\", close1), cond(1, lit\"a\"))"},
        CompileCase{"\\k<n>(?<n>a)\\k<zz>\\k\\g2\\12", IgnoreCase,
                    "seq(backref/i(1), seq(open1<n>, lit/i\"a\", close1), backref/i(-3), "
                    "backref/i(0), backref/i(2), backref/i(12))"},
        // Anchors.
        CompileCase{"^$\\A\\z\\Z\\b\\B", 0,
                    "seq(anchor(\\A), anchor(\\z), anchor(\\A), anchor(\\z), anchor(\\Z), "
                    "anchor(\\b), !anchor(\\b))"},
        CompileCase{"^$", MultiLine, "seq(anchor(^), anchor($))"}, CompileCase{"\\G", 0, "empty"},
        CompileCase{"\\G", GlobalAnchor, "\\G"}, CompileCase{"ab", RightToLeft, "lit<\"ab\""},
        CompileCase{"", 0, "empty"}));

// Compiling a null pattern over a compiled one leaves nothing compiled, and each later entry point
// reports failure rather than using the old graph: PrepareSearch returns null, NextMatch finds
// nothing, and Replace gives nullopt rather than the unchanged text.
TEST(CompileTest, NullPatternLeavesNothingCompiled) {
    PatternMatcher matcher("a", 0);
    matcher.Compile(nullptr, 0, 0);
    EXPECT_FALSE(matcher.IsCompiled());
    EXPECT_EQ(matcher.PrepareSearch("a"), nullptr);
    // A default-constructed context that no PrepareSearch has filled must still be accepted by
    // NextMatch and give no match.
    SearchContext context;
    EXPECT_FALSE(matcher.NextMatch(context).IsMatched());
    EXPECT_FALSE(matcher.Replace("a", "b").has_value());
}

// A second Compile discards everything from the first: the group count drops from 2 to 0 and Dump
// shows only the new literal, so nothing of "(a)(b)" survives into the new graph.
TEST(CompileTest, RecompilingReplacesThePattern) {
    PatternMatcher matcher("(a)(b)", 0);
    EXPECT_EQ(matcher.MaxGroupNumber(), 2);
    matcher.Compile("c", 0);
    EXPECT_EQ(matcher.MaxGroupNumber(), 0);
    EXPECT_EQ(matcher.Dump(), "lit\"c\"");
}

}  // namespace
}  // namespace kelvo
