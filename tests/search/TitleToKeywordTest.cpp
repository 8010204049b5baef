// Titles to keywords: the fixed cleaning, the data file's rules, the repeat walk, and the data
// file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/DataFile.h"
#include "net/TextCodec.h"
#include "search/TitleToKeyword.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// A data-file line for a rule given in UTF-8: the kind, the scrambled rule and a carriage return.
std::string RuleLine(char kind, std::string_view utf8) {
    const int constant = static_cast<unsigned char>(DescrambleWord(std::string(1, '\0'))[0]);
    std::string line(1, kind);
    for (unsigned char b : Gbk(utf8)) line += static_cast<char>(b - constant);
    return line + "\r";
}

struct KeywordCase {
    const char* title;
    const char* keyword;
};

class TitleToKeywordTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(TitleToKeywordTest, WithoutRules) {
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk(GetParam().title), {})), GetParam().keyword);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TitleToKeywordTest,
    ::testing::Values(
        // Both bracketed parts go, brackets included, and the ASCII comma; "，" stays.
        KeywordCase{"【包邮】韩版,连衣裙【热卖】，女", "韩版连衣裙，女"},
        // A recurring two-character phrase: each later occurrence becomes one space.
        KeywordCase{"韩版连衣裙韩版长裙", "韩版连衣裙 长裙"},
        // A space counts as a character: "裙 " recurs, and a one-byte run never does.
        KeywordCase{"韩版连衣裙韩版长裙韩版", "韩版连衣裙 长 "},
        // A recurring run of plain ASCII letters stays.
        KeywordCase{"abc dress abc", "abc dress abc"},
        KeywordCase{"【未闭合 裙子", "【未闭合 裙子"}, KeywordCase{"", ""}));

TEST(TitleRulesTest, WordsAndPatternsOfTheDataFile) {
    const std::vector<std::string> rules = {
        RuleLine('0', "包邮"),
        RuleLine('1', "20[0-9][0-9](?:年)?新款"),
        RuleLine('7', "裙"),  // an unknown kind is skipped
        RuleLine('0', ""),    // an empty word removes nothing
        "",
    };
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk("包邮2012年新款连衣裙 包邮"), rules)), "连衣裙 ");
}

TEST(TitleRulesTest, BuiltInRulesMakeGoodKeywords) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in{std::string(BuiltInDataFile())};
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_GT(lines.size(), 20u);
    EXPECT_EQ(
        GbkToUtf8(TitleToKeyword(Gbk("【包邮】2012新款 韩版修身连衣裙 正品保证 顺丰包邮"), lines)),
        " 韩版修身连衣裙  ");
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk("满99包邮 5G手机！"), lines)), " 5G手机");
    // No rule cuts a character: full-width marks after a character whose second byte could
    // start one stay whole.
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk("家常“小炒”锅 正常　连衣裙"), lines)),
              "家常“小炒”锅 正常　连衣裙");
}

// Runs in a fresh directory, as the program runs in its data directory.
class DataDirectory : public ::testing::Test {
protected:
    kelvo::testing::TempWorkingDirectory m_directory;
};

TEST_F(DataDirectory, MissingDataFileIsWrittenFromTheBuiltInCopy) {
    EXPECT_EQ(TitleToKeyword(Gbk("包邮连衣裙")), Gbk("连衣裙"));
    std::ifstream in(kDataFileName, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, BuiltInDataFile());
}

TEST_F(DataDirectory, RulesComeFromTheFileOnDisk) {
    std::ofstream(kDataFileName, std::ios::binary) << RuleLine('0', "连衣") << "\n";
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk("包邮连衣裙"))), "包邮裙");
}

TEST(DataFileTest, BuiltInCopyIsScrambledRuleLines) {
    const std::string_view data = BuiltInDataFile();
    ASSERT_FALSE(data.empty());
    EXPECT_TRUE(data.ends_with("\r\n"));
    EXPECT_EQ(data.find(std::string_view("\0", 1)), std::string_view::npos);
    // Every rule is readable once descrambled.
    std::vector<std::string> rules;
    std::istringstream in{std::string(data)};
    for (std::string line; std::getline(in, line);)
        rules.push_back(line.substr(0, 1) +
                        GbkToUtf8(DescrambleWord(line.substr(1, line.size() - 2))));
    EXPECT_NE(std::find(rules.begin(), rules.end(), "0全国包邮"), rules.end());
    EXPECT_NE(std::find(rules.begin(), rules.end(), "1[!*#]+"), rules.end());
}

}  // namespace
}  // namespace kelvo
