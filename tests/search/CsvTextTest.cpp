// SPDX-License-Identifier: GPL-3.0-or-later
// CSV fields and tab-separated cells for spreadsheets: RFC 4180 quoting, control characters, and
// page text that a spreadsheet would run as a formula.
#include <gtest/gtest.h>

#include "search/CsvText.h"

namespace kelvo {
namespace {

TEST(CsvTextTest, Fields) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain 文字", "plain 文字"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"￥9.90\r\n运费:0.00", "\"￥9.90\r\n运费:0.00\""},
        {"lone\nfeed", "\"lone\nfeed\""},
        {"tab\there", "tab\there"},
        {"esc\x1b[31m del\x7f c1\xc2\x9b", "esc?[31m del? c1?"},
        // Formulas stay text; numbers stay numbers.
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+1+1", "'+1+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-2+3", "'-2+3"},
        {"\tx", "'\tx"},
        {"-2.01", "-2.01"},
        {"+5", "+5"},
        {"-", "'-"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(CsvField(in), out) << in;
}

TEST(CsvTextTest, TabSeparatedCells) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"a,b \"q\"", "a,b \"q\""},  // no quoting in a tab-separated line
        {"￥9.90\r\n运费:0.00", "￥9.90 运费:0.00"},
        {"tab\there\nand\rthere", "tab here and there"},
        {"esc\x1b[31m", "esc?[31m"},
        {"=HYPERLINK(\"http://x\")", "'=HYPERLINK(\"http://x\")"},
        {"\tx", "' x"},
        {"-2.01", "-2.01"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TabField(in), out) << in;
}

// The control-character rule alone, as the command line's table uses it: C0, DEL and C1 go, the
// bytes asked for stay, and a lead byte C2 that does not start a C1 character is left as it is.
TEST(CsvTextTest, ControlCharactersBecomePlaceholders) {
    const struct {
        std::string in;
        std::string keep;
        std::string out;
    } cases[] = {
        {"a\tb\r\nc\x1b\x7f", "", "a?b??c??"},
        {"a\tb\r\nc\x1b\x7f", "\t\r\n", "a\tb\r\nc??"},
        {"c1\xc2\x80\xc2\x9f nbsp\xc2\xa0", "", "c1?? nbsp\xc2\xa0"},
        {"cut\xc2", "", "cut\xc2"},
        {std::string("nul\0", 4), "", "nul?"},
        {"文字", "", "文字"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutControls(c.in, c.keep), c.out) << c.in;
}

TEST(CsvTextTest, RecordsEndWithCrLf) {
    EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
    EXPECT_EQ(CsvRecord({}), "\r\n");
}

}  // namespace
}  // namespace kelvo
