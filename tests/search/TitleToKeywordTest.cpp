// SPDX-License-Identifier: GPL-3.0-or-later
// Titles to keywords: the fixed cleaning, the data file's rules, the repeat walk, and the data
// file itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "data/DataFile.h"
#include "search/TitleToKeyword.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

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

const std::vector<std::string>& NoRules() {
    static const std::vector<std::string> none;
    return none;
}

struct KeywordCase {
    const char* title;
    const char* keyword;
};

class TitleToKeywordTest : public ::testing::TestWithParam<KeywordCase> {};

TEST_P(TitleToKeywordTest, WithoutRules) {
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk(GetParam().title), NoRules())), GetParam().keyword);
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

// A data directory of its own, while the current directory is another empty one that must stay
// untouched: the rules are read where the caller says.
class DataDirectory : public ::testing::Test {
protected:
    bool CurrentDirectoryIsEmpty() const {
        return std::filesystem::is_empty(std::filesystem::current_path());
    }

    kelvo::test_support::TempWorkingDirectory m_elsewhere;
    kelvo::test_support::TempDir m_dataDir;
    const std::filesystem::path& m_dir = m_dataDir.Path();
};

TEST_F(DataDirectory, MissingDataFileIsWrittenFromTheBuiltInCopy) {
    EXPECT_EQ(TitleToKeyword(Gbk("包邮连衣裙"), m_dir), Gbk("连衣裙"));
    std::ifstream in(m_dir / kDataFileName, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, BuiltInDataFile());
    EXPECT_TRUE(CurrentDirectoryIsEmpty());
}

TEST_F(DataDirectory, RulesComeFromTheFileOnDisk) {
    std::ofstream(m_dir / kDataFileName, std::ios::binary) << RuleLine('0', "连衣") << "\n";
    // A rule file in the current directory is not the data directory's.
    std::ofstream(kDataFileName, std::ios::binary) << RuleLine('0', "包邮") << "\n";
    EXPECT_EQ(GbkToUtf8(TitleToKeyword(Gbk("包邮连衣裙"), m_dir)), "包邮裙");
}

// The repeat walk's index must give exactly what searching the rest of the title at every
// position gives: random titles over a few characters, so that runs recur, overlap, hold
// spaces and meet the spaces that earlier replacements left.
TEST(RepeatWalkTest, IndexedWalkAgreesWithTheScan) {
    const std::vector<std::string> pieces = {Gbk("韩"), Gbk("版"), Gbk("裙"), Gbk("长"),
                                             " ",       "a",       "b",       Gbk("，")};
    std::mt19937 random(12345);
    for (int round = 0; round < 20000; ++round) {
        const int length = static_cast<int>(random() % 40);
        const std::size_t alphabet = 2 + random() % (pieces.size() - 1);
        std::string s;
        for (int i = 0; i < length; ++i) s += pieces[random() % alphabet];
        ASSERT_EQ(detail::RemoveRepeats(s), detail::RemoveRepeatsByScan(s)) << GbkToUtf8(s);
    }
    // A euro sign is one byte to the search and the start of two to the walk: still the same.
    const std::string euro = "\x80" + Gbk("韩版") + "\x80" + Gbk("韩版");
    EXPECT_EQ(detail::RemoveRepeats(euro), detail::RemoveRepeatsByScan(euro));
}

// A title of `count` different Chinese characters after one ASCII letter: nothing in it recurs,
// and no two neighbours hold the bytes of a bracket between them.
std::string DistinctCharacters(int count) {
    std::string s = "a";
    for (int i = 0; i < count; ++i) {
        s += static_cast<char>(0xB0 + i / 93);
        s += static_cast<char>(0xA2 + i % 93);
    }
    return s;
}

TEST(LongTitleTest, IsCutAtACharacterBoundaryBeforeTheRules) {
    const std::string title = DistinctCharacters(3000);  // 6,001 bytes
    const std::string keyword = TitleToKeyword(title, NoRules());
    // The character that would straddle the bound is left out whole.
    EXPECT_EQ(keyword.size(), kMaxTitleBytes - 1);
    EXPECT_TRUE(keyword == title.substr(0, kMaxTitleBytes - 1));
    EXPECT_EQ(AcpRoundTrip(keyword), keyword);
    // A title within the bound is whole, and the bound itself is a boundary.
    const std::string fits = "a" + DistinctCharacters(2047).substr(1) + "b";
    ASSERT_EQ(fits.size(), kMaxTitleBytes);
    EXPECT_TRUE(TitleToKeyword(fits, NoRules()) == fits);
    EXPECT_TRUE(CutLongTitle(fits + "cd") == fits);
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
