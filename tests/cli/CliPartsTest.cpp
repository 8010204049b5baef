// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli's pieces: the one argument parser, the display width of UTF-8 text, the row table's
// layout at a given width, JSON numbers, the exit status of each way a search can fail, and the
// search's filter options over the core's table of filters.
#include <gtest/gtest.h>

#include <algorithm>

#include "Arguments.h"
#include "Commands.h"
#include "RowPrinter.h"
#include "SearchFilter.h"
#include "TextWidth.h"
#include "support/FilterTable.h"
#include "text/TextCodec.h"

namespace kelvo::cli {
namespace {

// ---- Arguments ----

constexpr OptionSpec kOptions[] = {{"--sort", "ORDER"}, {"--json", ""}};
constexpr Syntax kSearchLike{"search", kOptions, "KEYWORD", 1, 1, "quote a keyword"};

struct ArgumentCase {
    std::vector<std::string_view> args;
    const char* mistake;  // nullptr: parses
    std::vector<std::string> operands = {};
    const char* sort = nullptr;
    bool json = false;
    bool help = false;
};

class ArgumentsTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentsTest, ParsesOrNamesTheMistake) {
    const ArgumentCase& c = GetParam();
    Arguments parsed;
    const std::optional<std::string> mistake = ParseArguments(kSearchLike, c.args, parsed);
    if (c.mistake) {
        ASSERT_TRUE(mistake.has_value());
        EXPECT_EQ(*mistake, c.mistake);
        return;
    }
    ASSERT_FALSE(mistake.has_value()) << *mistake;
    EXPECT_EQ(parsed.help, c.help);
    if (c.help) return;
    EXPECT_EQ(parsed.operands, c.operands);
    EXPECT_EQ(parsed.Value("--sort"), c.sort ? std::optional<std::string>(c.sort) : std::nullopt);
    EXPECT_EQ(parsed.Has("--json"), c.json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsTest,
    ::testing::Values(
        ArgumentCase{{"dress"}, nullptr, {"dress"}},
        ArgumentCase{{"--sort", "price", "dress"}, nullptr, {"dress"}, "price"},
        ArgumentCase{{"dress", "--sort=price"}, nullptr, {"dress"}, "price"},
        ArgumentCase{{"--sort=", "dress"}, nullptr, {"dress"}, ""},
        ArgumentCase{{"--sort", "a", "--sort", "b", "x"}, nullptr, {"x"}, "b"},  // the last one
        ArgumentCase{{"--json", "x"}, nullptr, {"x"}, nullptr, true},
        ArgumentCase{{"--", "-5%"}, nullptr, {"-5%"}},
        ArgumentCase{{"--", "--json"}, nullptr, {"--json"}}, ArgumentCase{{"-"}, nullptr, {"-"}},
        ArgumentCase{{"--help"}, nullptr, {}, nullptr, false, true},
        ArgumentCase{{"x", "-h"}, nullptr, {}, nullptr, false, true},
        ArgumentCase{{"--bogus", "--help"}, nullptr, {}, nullptr, false, true},  // help wins
        ArgumentCase{{"--", "--help"}, nullptr, {"--help"}},
        ArgumentCase{{"--bogus", "x"}, "unknown option '--bogus'"},
        ArgumentCase{{"--bogus=1", "x"}, "unknown option '--bogus'"},
        ArgumentCase{{"-x"},
                     "unknown option '-x' (put '--' before an argument that starts with '-')"},
        ArgumentCase{{"x", "--sort"}, "option '--sort' needs a value (ORDER)"},
        ArgumentCase{{"--json=yes", "x"}, "option '--json' takes no value"},
        ArgumentCase{{"two", "words"}, "unexpected argument 'words' (quote a keyword)"},
        ArgumentCase{{}, "missing KEYWORD"}, ArgumentCase{{"--json"}, "missing KEYWORD"},
        ArgumentCase{{""}, "KEYWORD is empty"}));

// ---- Filter options ----

constexpr Syntax kFilterSyntax{"search", kFilterOptions, "KEYWORD", 1, 1, {}};

// Reads the options of `args` (and a keyword) into a filter choice, or gives the mistake.
std::optional<std::string> ReadFilter(std::vector<std::string> args, FilterChoice& choice) {
    args.push_back("dress");
    const std::vector<std::string_view> views(args.begin(), args.end());
    Arguments parsed;
    if (std::optional<std::string> mistake = ParseArguments(kFilterSyntax, views, parsed))
        return mistake;
    return ReadFilterChoice(parsed, choice);
}

TEST(SearchFilterTest, OptionsShowTheRowsOfTheSameFilters) {
    for (const test_support::FilterCase& c : test_support::FilterCases()) {
        FilterChoice choice;
        const std::optional<std::string> mistake = ReadFilter(c.args, choice);
        ASSERT_FALSE(mistake.has_value()) << c.name << ": " << *mistake;
        EXPECT_EQ(choice, c.choice) << c.name;
        std::vector<ItemRecord> rows = test_support::FilterRows();
        std::vector<RowHistory> history(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) history[i].previousPrice = rows[i][kItemId];
        KeepMatchingRows(ResultFilter(choice), rows, history);
        std::vector<std::string> ids;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ids.push_back(rows[i][kItemId]);
            EXPECT_EQ(history[i].previousPrice, ids.back()) << c.name << ": history follows";
        }
        EXPECT_EQ(ids, c.ids) << c.name;
    }
}

TEST(SearchFilterTest, MalformedValuesAreNamed) {
    const struct {
        std::vector<std::string> args;
        const char* mistake;
    } cases[] = {
        {{"--min-paid", "cheap"},
         "invalid value 'cheap' for --min-paid (an amount in yuan, like 25.50)"},
        {{"--max-paid=1.005"},
         "invalid value '1.005' for --max-paid (an amount in yuan, like 25.50)"},
        {{"--max-paid", " 5"}, "invalid value ' 5' for --max-paid (an amount in yuan, like 25.50)"},
        {{"--contains="}, "invalid value '' for --contains (a text to find)"},
        {{"--min-paid", "60", "--max-paid", "59.99"}, "--min-paid 60 is above --max-paid 59.99"},
        {{"--mall=yes"}, "option '--mall' takes no value"},
    };
    for (const auto& c : cases) {
        FilterChoice choice;
        choice.online = true;  // untouched by a mistake
        EXPECT_EQ(ReadFilter(c.args, choice), std::optional<std::string>(c.mistake));
        EXPECT_TRUE(choice.online);
    }
}

// ---- Display width ----

TEST(TextWidthTest, CountsDisplayColumns) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},
        {"abc", 3},
        {"连衣裙", 6},            // CJK ideographs: wide
        {"ｆｕｌｌ", 8},          // fullwidth forms
        {"カナ한글", 8},          // kana and Hangul
        {"￥19.90", 7},           // the fullwidth yen sign
        {"e\xCC\x81", 1},         // e + combining acute
        {"\xE2\x80\xA6", 1},      // "…"
        {"\xF0\x9F\x98\x80", 2},  // an emoji
        {"a\xFF"
         "b",
         3},              // a stray byte counts one
        {"\xE4\xB8", 2},  // a cut sequence: two stray bytes
        {"\xC0\xAF", 2},  // an overlong form: two stray bytes
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(DisplayWidth(text), width) << text;
    EXPECT_EQ(CodePointWidth(U'A'), 1);
    EXPECT_EQ(CodePointWidth(U'中'), 2);
    EXPECT_EQ(CodePointWidth(0x3000), 2);  // ideographic space
    EXPECT_EQ(CodePointWidth(0x200B), 0);  // zero width space
    EXPECT_EQ(CodePointWidth(0x20000), 2);
}

TEST(TextWidthTest, CutsAtCharactersAndWords) {
    EXPECT_EQ(CutToWidth("连衣裙子", 8), "连衣裙子");  // fits
    EXPECT_EQ(CutToWidth("连衣裙子", 7), "连衣裙…");
    EXPECT_EQ(CutToWidth("连衣裙子", 6), "连衣…");  // never half a wide character
    EXPECT_EQ(CutToWidth("abc def", 5), "abc…");    // no space before the mark
    EXPECT_EQ(CutToWidth("abc", 0), "");
    EXPECT_EQ(PrefixOfWidth("a连b", 2), "a");

    EXPECT_EQ(CutAtWord("最近成交25笔 / 12条评价", 30), "最近成交25笔 / 12条评价");
    EXPECT_EQ(CutAtWord("最近成交25笔 / 12条评价", 20), "最近成交25笔 / …");
    EXPECT_EQ(CutAtWord("最近成交25笔 / 12条评价", 15), "最近成交25笔 …");
    EXPECT_EQ(CutAtWord("最近成交25笔 / 12条评价", 5), "最近成交25笔 / 12条评价");  // no cut
    EXPECT_EQ(ShortestWordCut("最近成交25笔 / 12条评价"), "最近成交25笔 …");
    EXPECT_EQ(ShortestWordCut("oneword"), "oneword");
    EXPECT_EQ(ShortestWordCut("trailing "), "trailing ");
    for (int columns = 0; columns < 30; ++columns) {
        const std::string cut = CutAtWord("one two three", columns);
        EXPECT_TRUE(cut == "one two three" || cut == "one …" || cut == "one two …") << cut;
    }
}

// ---- The row table ----

ItemRecord Row(const std::string& titleUtf8, bool online, const std::string& badgesUtf8) {
    ItemRecord row;
    row[kScore] = "95 ";
    row[kPriceNumber] = "129.00";
    row[kShippingFee] = "10.00";
    row[kRebateText] = Utf8ToGbk("约:6.10");
    row[kPaidPrice] = "132.90";
    row[kTitle] = Utf8ToGbk(titleUtf8);
    row[kSellerNick] = Utf8ToGbk("小店铺");
    row[kSalesText] = Utf8ToGbk("最近成交25笔\r\n12条评价");
    row[kProtectionCodes] = Utf8ToGbk(badgesUtf8);
    row[kOnlineFlag] = online ? "1" : "0";
    return row;
}

std::vector<ItemRecord> TableRows() {
    return {Row("2012新款 韩版修身显瘦 长袖 雪纺连衣裙 春装 女装 包邮 特价 正品 秋冬新品", true,
                "商消七"),
            Row("short", false, "正")};
}

TEST(RowTableTest, WithoutAWidthNothingIsCut) {
    const std::vector<std::string> lines = LayoutRowTable(TableRows(), std::nullopt);
    ASSERT_EQ(lines.size(), 4u);  // header, two rows, legend
    EXPECT_TRUE(lines[0].starts_with("score")) << lines[0];
    EXPECT_NE(lines[1].find("秋冬新品"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("最近成交25笔 / 12条评价"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("* 小店铺"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("…"), std::string::npos);
    // Columns line up in display columns: the seller starts at the same column on every line.
    auto columnOf = [](const std::string& line, const std::string& text) {
        return DisplayWidth(line.substr(0, line.find(text)));
    };
    EXPECT_EQ(columnOf(lines[1], "* 小店铺"), columnOf(lines[2], "  小店铺"));
    EXPECT_EQ(columnOf(lines[0], "seller"), columnOf(lines[2], "  小店铺"));
    // No line ends in white space.
    for (const std::string& line : lines) EXPECT_FALSE(line.ends_with(' ')) << line;
}

TEST(RowTableTest, LegendExplainsTheMarksTheRowsShow) {
    const std::vector<std::string> lines = LayoutRowTable(TableRows(), std::nullopt);
    const std::string& legend = lines.back();
    for (const char* mark : {"* seller online", "商 mall", "消 consumer", "七 7-day", "正 genuine"})
        EXPECT_NE(legend.find(mark), std::string::npos) << mark << " in " << legend;
    EXPECT_EQ(legend.find("修"), std::string::npos) << legend;  // no row has it
    // Rows without marks: no legend.
    ItemRecord plain = Row("x", false, "");
    EXPECT_EQ(LayoutRowTable({plain}, std::nullopt).size(), 2u);
}

TEST(RowTableTest, FitsTheWidthByCuttingTheTitleFirst) {
    const std::vector<std::string> wide = LayoutRowTable(TableRows(), std::nullopt);
    const int natural = DisplayWidth(wide[1]);
    for (const int width : {natural, natural - 10, 120, 100, 80}) {
        const std::vector<std::string> lines = LayoutRowTable(TableRows(), width);
        for (const std::string& line : lines)
            EXPECT_LE(DisplayWidth(line), width) << width << ": " << line;
        // The title is cut at a character with a mark; the short one is whole.
        if (width < natural) {
            EXPECT_NE(lines[1].find("…"), std::string::npos) << lines[1];
        }
        EXPECT_NE(lines[2].find(width >= 100 ? "short" : "sho"), std::string::npos) << lines[2];
        // The seller is never cut, and the sales text only after a whole word.
        EXPECT_NE(lines[1].find("* 小店铺"), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("最近成交25笔"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[1].find("12条评"), lines[1].find("12条评价")) << lines[1];
    }
    // Still the header's columns line up with the rows'.
    const std::vector<std::string> lines = LayoutRowTable(TableRows(), 80);
    EXPECT_EQ(DisplayWidth(lines[0].substr(0, lines[0].find("seller"))),
              DisplayWidth(lines[1].substr(0, lines[1].find("* 小店铺"))));
}

TEST(RowTableTest, AsALastResortColumnsGoWholeNeverCut) {
    const std::vector<ItemRecord> rows = TableRows();
    // Narrow: the shipping fee goes first, then the score, the badges and the sales; the seller
    // and the prices stay whole, and the legend loses the badges it no longer explains.
    const std::vector<std::string> narrow = LayoutRowTable(rows, 60);
    for (const std::string& line : narrow) EXPECT_LE(DisplayWidth(line), 60) << line;
    EXPECT_EQ(narrow[0].find("ship"), std::string::npos) << narrow[0];
    EXPECT_NE(narrow[1].find("* 小店铺"), std::string::npos) << narrow[1];
    EXPECT_NE(narrow[1].find("132.90"), std::string::npos) << narrow[1];
    EXPECT_NE(narrow[1].find("129.00"), std::string::npos) << narrow[1];

    const std::vector<std::string> tiny = LayoutRowTable(rows, 30);
    EXPECT_EQ(tiny[0], " price  rebate     paid  title  seller") << tiny[0];  // numbers right
    EXPECT_NE(tiny[1].find("* 小店铺"), std::string::npos) << tiny[1];
    EXPECT_NE(tiny[1].find("132.90"), std::string::npos) << tiny[1];
    EXPECT_EQ(tiny.back(), "legend: * seller online");  // no badge column: no badge legend
}

TEST(RowTableTest, LegendFitsAnEightyColumnTerminal) {
    ItemRecord all = Row("x", true, "商消七修正赔检");
    const std::vector<std::string> wide = LayoutRowTable({all}, std::nullopt);
    EXPECT_TRUE(wide.back().starts_with("legend: * seller online, 商 mall shop")) << wide.back();
    const std::vector<std::string> lines = LayoutRowTable({all}, 80);
    EXPECT_LE(DisplayWidth(lines.back()), 80) << lines.back();
    EXPECT_TRUE(lines.back().starts_with("*=online 商=mall")) << lines.back();
}

// ---- JSON numbers ----

TEST(JsonNumberTest, PlainDecimalsAreNumbersAndTheRestNull) {
    const std::pair<const char*, const char*> cases[] = {
        {"19.90", "19.90"}, {"-1", "-1"},    {"0", "0"},     {"0.5", "0.5"},
        {"", "null"},       {"abc", "null"}, {"1.", "null"}, {".5", "null"},
        {"01", "null"},     {"1e5", "null"}, {"-", "null"},  {"1,000", "null"},
    };
    for (const auto& [text, json] : cases) {
        std::string out;
        AppendJsonNumber(out, text);
        EXPECT_EQ(out, json) << text;
    }
}

// ---- Exit status of a search ----

TEST(SearchExitCodeTest, EveryFailureKindHasItsStatus) {
    EXPECT_EQ(SearchExitCode(SearchFailure::NoListings), 1);
    EXPECT_EQ(SearchExitCode(SearchFailure::NoSuchItem), 1);
    EXPECT_EQ(SearchExitCode(SearchFailure::NoItemId), 2);
    EXPECT_EQ(SearchExitCode(SearchFailure::PromptText), 2);
    EXPECT_EQ(SearchExitCode(SearchFailure::Blocked), 4);
    EXPECT_EQ(SearchExitCode(SearchFailure::Unreadable), 4);
    EXPECT_EQ(SearchExitCode(SearchFailure::Unreachable), 4);
    EXPECT_EQ(SearchExitCode(SearchFailure::TimedOut), 4);
}

}  // namespace
}  // namespace kelvo::cli
