// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli's commands as a user runs them: help on stdout, every usage mistake named, `parse`
// refuses what is not a regular file of a download's size with a clear error and reads "-" from
// standard input, a page or a history without rows is an error, a full disk is noticed, the row
// table never hands page text's control characters to the terminal, the JSON's own numbers are
// numbers, only the commands that go on the network load libcurl, and the settings file and the
// trace speak plainly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "search/PaidPrice.h"
#include "search/PriceSeries.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::ProcessResult;
using test_support::RunProcess;

ProcessResult Cli(std::vector<std::string> arguments, std::vector<std::string> env = {}) {
    arguments.insert(arguments.begin(), KELVO_CLI_PATH);
    return RunProcess(arguments, env, 60s);
}

// kelvo-cli through the shell, for redirections ("< page", "> /dev/full").
ProcessResult Shell(const std::string& cliArguments, std::vector<std::string> env = {}) {
    return RunProcess({"/bin/sh", "-c", std::string(KELVO_CLI_PATH) + " " + cliArguments}, env,
                      60s);
}

std::size_t Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// ---- Help and usage ----

struct UsageCase {
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // a part of stdout; nullptr: stdout is empty
    const char* err;  // a part of stderr; nullptr: stderr is empty
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {
protected:
    test_support::TempDir m_temp;
};

TEST_P(UsageTest, HelpOnStdoutAndEveryMistakeNamed) {
    const UsageCase& c = GetParam();
    const ProcessResult r = Cli(c.args, {"KELVO_DATA_DIR=" + m_temp.Path().string()});
    std::string shown;
    for (const std::string& a : c.args) shown += "'" + a + "' ";
    EXPECT_EQ(r.exitCode, c.exitCode) << shown << "\n" << r.err;
    if (c.out) {
        EXPECT_NE(r.out.find(c.out), std::string::npos) << shown << "\n" << r.out;
    } else {
        EXPECT_EQ(r.out, "") << shown;
    }
    if (c.err) {
        EXPECT_NE(r.err.find(c.err), std::string::npos) << shown << "\n" << r.err;
        // A mistake: the reason, then the hint to --help.
        EXPECT_TRUE(r.err.starts_with("kelvo-cli: ")) << r.err;
        EXPECT_EQ(Lines(r.err), 2u) << r.err;
        EXPECT_NE(r.err.find("--help' for more information."), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "") << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageTest,
    ::testing::Values(
        // 1. Help: on stdout, exit 0, for the program and every command.
        UsageCase{{"--help"}, 0, "usage: kelvo-cli COMMAND", nullptr},
        UsageCase{{"-h"}, 0, "Commands:", nullptr},
        UsageCase{{"help"}, 0, "usage: kelvo-cli COMMAND", nullptr},
        UsageCase{{"help", "parse"}, 0, "usage: kelvo-cli parse", nullptr},
        UsageCase{{"search", "--help"}, 0, "4  the marketplace could not be searched", nullptr},
        UsageCase{{"search", "-h"}, 0, "usage: kelvo-cli search", nullptr},
        UsageCase{{"search", "dress", "--help"}, 0, "Exit status:", nullptr},
        UsageCase{{"parse", "--help"}, 0, "usage: kelvo-cli parse", nullptr},
        UsageCase{{"history", "--help"}, 0, "usage: kelvo-cli history", nullptr},
        UsageCase{{"keyword", "--help"}, 0, "usage: kelvo-cli keyword", nullptr},  // no title
        UsageCase{{"match", "--help"}, 0, "usage: kelvo-cli match", nullptr},
        UsageCase{{"--version"}, 0, "kelvo-cli ", nullptr},
        // 2. Usage mistakes: exit 2, the offending argument named on stderr.
        UsageCase{{}, 2, nullptr, "kelvo-cli: missing command"},
        UsageCase{{"--bogus"}, 2, nullptr, "kelvo-cli: unknown option '--bogus'"},
        UsageCase{{"bogus"}, 2, nullptr, "unknown command 'bogus'"},
        UsageCase{{"help", "bogus"}, 2, nullptr, "unknown command 'bogus'"},
        UsageCase{{"search", "--bogus", "x"}, 2, nullptr, "unknown option '--bogus'"},
        UsageCase{{"search", "x", "--sort"}, 2, nullptr, "option '--sort' needs a value"},
        UsageCase{
            {"search", "--sort", "bogus", "x"}, 2, nullptr, "invalid value 'bogus' for --sort"},
        UsageCase{{"search", "--sort=bogus", "x"}, 2, nullptr, "invalid value 'bogus' for --sort"},
        UsageCase{{"search", "--json", "--csv", "x"},
                  2,
                  nullptr,
                  "--json and --csv cannot be used together"},
        UsageCase{{"search", "two", "words"},
                  2,
                  nullptr,
                  "unexpected argument 'words' (quote a keyword of several words)"},
        UsageCase{{"search"}, 2, nullptr, "missing KEYWORD"},
        UsageCase{{"search", ""}, 2, nullptr, "KEYWORD is empty"},
        UsageCase{{"search", "-5%"}, 2, nullptr, "unknown option '-5%' (put '--' before"},
        UsageCase{{"search", "--json=1", "x"}, 2, nullptr, "option '--json' takes no value"},
        UsageCase{{"keyword", "two", "words"}, 2, nullptr, "unexpected argument 'words'"},
        UsageCase{{"keyword", ""}, 2, nullptr, "TITLE is empty"},
        UsageCase{{"keyword"}, 2, nullptr, "missing TITLE"},
        UsageCase{{"parse"}, 2, nullptr, "missing PAGE"},
        UsageCase{{"parse", "a.html", "b.html"}, 2, nullptr, "unexpected argument 'b.html'"},
        UsageCase{{"parse", "--item-id"}, 2, nullptr, "option '--item-id' needs a value"},
        UsageCase{{"history"}, 2, nullptr, "missing ITEM-ID"},
        UsageCase{{"history", "--clear", "12345678"}, 2, nullptr, "--clear takes no ITEM-ID"},
        UsageCase{{"history", "--clear", "--json"}, 2, nullptr, "--clear cannot be used with"},
        UsageCase{{"match"}, 2, nullptr, "missing --pattern"},
        UsageCase{{"match", "--pattern"}, 2, nullptr, "option '--pattern' needs a value"},
        UsageCase{{"match", "--pattern", "a", "extra"}, 2, nullptr, "unexpected argument 'extra'"},
        UsageCase{{"match", "--options", "zz", "--pattern", "a"},
                  2,
                  nullptr,
                  "invalid value 'zz' for --options"}));

TEST(KeywordCommandTest, EndOfOptionsLetsATitleStartWithADash) {
    test_support::TempDir temp;
    const ProcessResult r =
        Cli({"keyword", "--", "--help"}, {"KELVO_DATA_DIR=" + temp.Path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.find("usage"), std::string::npos) << r.out;  // a title, not the help
    EXPECT_EQ(Lines(r.out), 1u) << r.out;
}

TEST(MatchCommandTest, OptionsTakeTheirValueAfterAnEqualsSign) {
    const ProcessResult r = Shell("match --pattern=b --options=0 < /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Every pattern compiles: an unclosed group ends at the end of the pattern.
    EXPECT_EQ(Shell("match --pattern '(a[b' < /dev/null").exitCode, 0);
}

class ParseInputTest : public ::testing::Test {
protected:
    test_support::TempDir m_temp;
    const std::filesystem::path& m_dir = m_temp.Path();
};

TEST_F(ParseInputTest, WhatIsNotARegularFileOfADownloadsSizeIsAClearError) {
    const std::filesystem::path fifo = m_dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path large = m_dir / "large.html";
    std::ofstream(large).close();
    std::filesystem::resize_file(large, (64u << 20) + 1);  // sparse: costs no disk
    const std::pair<std::string, const char*> cases[] = {
        {m_dir.string(), "is a directory"},
        {"/dev/zero", "not a regular file"},    // would be read until memory runs out
        {fifo.string(), "not a regular file"},  // would wait for a writer
        {large.string(), "larger than 64 MiB"},
        {(m_dir / "missing.html").string(), "No such file"},
    };
    for (const auto& [path, reason] : cases) {
        const ProcessResult r = Cli({"parse", path});
        EXPECT_EQ(r.exitCode, 1) << path << "\n" << r.err;
        // One line: what could not be read, and why.
        EXPECT_TRUE(r.err.starts_with("kelvo-cli: cannot read " + path + ": " + reason)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "") << path;
    }
}

TEST_F(ParseInputTest, AFileOfExactlyTheBoundIsRead) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page).close();
    std::filesystem::resize_file(page, 64u << 20);
    const ProcessResult r = Cli({"parse", page.string(), "--json"});
    // Read whole, and it holds no listing: an error with the reason, nothing on stdout.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "kelvo-cli: " + page.string() +
                         " holds no listing (no \"<h3 class=\\\"summary\\\">\" block with an "
                         "item id)\n");
    EXPECT_EQ(r.out, "");
}

// Two listings whose paid prices sort differently as text and as numbers.
std::string TwoListingPage() {
    std::string page = "<html>";
    for (const char* idAndPrice : {"12345678\">100.64", "87654321\">69.99"}) {
        const std::string text(idAndPrice);
        const std::string id = text.substr(0, 8);
        const std::string price = text.substr(10);
        page += "<h3 class=\"summary\"><a href=\"http://item/item.htm?id=" + id +
                "\" target=\"_blank\"><div class=\"price\"><em>" + price + "</em></div> data-icon";
    }
    return page + "</html>";
}

TEST_F(ParseInputTest, DashReadsStandardInputAndRowsPrintOnce) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page, std::ios::binary) << TwoListingPage();
    const ProcessResult fromFile = Cli({"parse", "--json", page.string()});
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const ProcessResult fromStdin = Shell("parse --json - < '" + page.string() + "'");
    ASSERT_EQ(fromStdin.exitCode, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, fromFile.out);
    // --item-id=ID marks that listing as the same item.
    const ProcessResult marked = Cli({"parse", "--item-id=87654321", "--json", page.string()});
    ASSERT_EQ(marked.exitCode, 0) << marked.err;
    EXPECT_NE(marked.out.find("\"sameItem\": \"1\""), std::string::npos) << marked.out;

    // A standard input without listings is an error like a file without them.
    const ProcessResult empty = Shell("parse - < /dev/null");
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.err.starts_with("kelvo-cli: standard input holds no listing")) << empty.err;
}

TEST_F(ParseInputTest, JsonGivesKelvosNumbersAsNumbers) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page, std::ios::binary) << TwoListingPage();
    const ProcessResult r = Cli({"parse", "--json", page.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"paidPrice\": 100.64"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"priceNumber\": \"100.64\""), std::string::npos);  // a page cell
    EXPECT_TRUE(r.out.ends_with("\n], \"warnings\": []}\n")) << r.out;
    // Sorted as numbers, 69.99 comes first (as text, "100.64" would).
    std::ofstream(m_dir / "rows.json", std::ios::binary) << r.out;
    const ProcessResult python = RunProcess(
        {"/usr/bin/python3", "-c",
         "import json, sys\n"
         "rows = json.load(open(sys.argv[1]))['rows']\n"
         "assert all(isinstance(r['paidPrice'], float) for r in rows), rows\n"
         "assert all(isinstance(r[k], str) for r in rows for k in list(r)[:19])\n"
         "print(' '.join(str(r['paidPrice']) for r in sorted(rows, key=lambda r: r['paidPrice'])))",
         (m_dir / "rows.json").string()},
        {}, 60s);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(python.out, "69.99 100.64\n");
}

TEST_F(ParseInputTest, AFullDiskIsAnError) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page, std::ios::binary) << TwoListingPage();
    for (const std::string& arguments :
         {"parse '" + page.string() + "'", "parse --json '" + page.string() + "'",
          std::string("--help"), std::string("search --help")}) {
        const ProcessResult r = Shell(arguments + " > /dev/full");
        EXPECT_EQ(r.exitCode, 1) << arguments;
        EXPECT_EQ(r.err, "kelvo-cli: cannot write the output: No space left on device\n")
            << arguments;
    }
}

TEST(HistoryCommandTest, AnItemWithoutRecordsIsAnError) {
    test_support::TempDir temp;
    const std::vector<std::string> env = {"KELVO_DATA_DIR=" + temp.Path().string()};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history", "12345678"}, {"history", "--json", "12345678"}}) {
        const ProcessResult r = Cli(args, env);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "kelvo-cli: the price history holds no record of item 12345678\n");
    }
}

TEST(HistoryCommandTest, PrintsThePriceSeriesTheChartDraws) {
    test_support::TempDir temp;
    auto seen = [](std::int64_t price, std::optional<std::int64_t> shipping,
                   std::optional<std::int64_t> rebate) {
        return PriceSighting{"12345678", price, shipping, rebate, std::nullopt};
    };
    PriceHistory history(temp.Path() / kPriceHistoryFileName);
    ASSERT_TRUE(history.RecordDays({{"2026-03-01", {seen(19900, 1000, 250)}},
                                    {"2026-03-05", {seen(18900, std::nullopt, std::nullopt)}},
                                    {"2026-03-06", {seen(18900, 500, std::nullopt)}}}));
    const std::optional<PriceSeries> series = LoadPriceSeries(history, "12345678");
    ASSERT_TRUE(series && series->points.size() == 3);

    const std::vector<std::string> env = {"KELVO_DATA_DIR=" + temp.Path().string()};
    const ProcessResult json = Cli({"history", "12345678", "--json"}, env);
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"lowestPrice\": 189.00, \"lowestDay\": \"2026-03-06\""),
              std::string::npos)
        << json.out;
    std::size_t at = 0;
    for (const PricePoint& p : series->points) {  // the same paid price, day by day
        at = json.out.find("\"day\": \"" + p.record.day + "\"", at);
        ASSERT_NE(at, std::string::npos) << p.record.day;
        EXPECT_EQ(json.out.substr(json.out.find("\"paid\": ", at) + 8,
                                  FormatCents(p.paidCents).size() + 1),
                  FormatCents(p.paidCents) + "}");
    }
    const ProcessResult table = Cli({"history", "12345678"}, env);
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("2.50      -         206.50\n"), std::string::npos) << table.out;
    EXPECT_TRUE(table.out.ends_with("lowest ever: 189.00 on 2026-03-06\n")) << table.out;
}

// ---- Start-up ----

// libcurl and the TLS libraries it brings cost a process milliseconds to load: only a command
// that goes on the network loads it (the loader's own trace says what it loads).
TEST(StartUpTest, OnlyACommandThatGoesOnTheNetworkLoadsLibcurl) {
    test_support::TempDir temp;
    // Loopback only: the search is refused at once, and no data-file check goes out.
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + temp.Path().string(),
                                          "KELVO_DATA_DIR=" + temp.Path().string(),
                                          "KELVO_SEARCH_HOST=127.0.0.1:1",
                                          "KELVO_SERVICE_HOST=",
                                          "http_proxy=",
                                          "all_proxy=",
                                          "HTTP_PROXY=",
                                          "ALL_PROXY=",
                                          "LD_DEBUG=files"};
    const struct {
        std::vector<std::string> args;
        bool loads;
    } cases[] = {
        {{"history", "12345678"}, false},
        {{"keyword", "连衣裙 女"}, false},
        {{"search", "dress"}, true},
    };
    for (const auto& c : cases) {
        const ProcessResult r = Cli(c.args, env);
        std::istringstream lines(r.err);
        bool loaded = false;
        for (std::string line; std::getline(lines, line);)
            loaded = loaded || (line.find("file=libcurl") != std::string::npos &&
                                line.find("dynamically loaded by") != std::string::npos);
        EXPECT_EQ(loaded, c.loads) << c.args[0] << "\n" << r.err.substr(0, 2000);
    }
}

// ---- Settings and trace ----

TEST(SettingsFileTest, SkippedLinesAreReportedAndShellStyleLinesRead) {
    test_support::TempDir temp;
    const std::filesystem::path conf = temp.Path() / "kelvo" / "kelvo.conf";
    std::filesystem::create_directories(conf.parent_path());
    std::ofstream(conf) << "# Kelvo\n"
                           "export KELVO_SEARCH_HOST=\"127.0.0.1:1\"\n"
                           "KELVO_STATUS_HOST=http://status.test\n"
                           "KELVO_SERCH_HOST=typo\n"
                           "nonsense\n";
    const ProcessResult r =
        Cli({"search", "dress"},
            {"XDG_CONFIG_HOME=" + temp.Path().string(),
             "KELVO_DATA_DIR=" + (temp.Path() / "data").string(),
             "KELVO_SERVICE_HOST=", "http_proxy=", "all_proxy=", "HTTP_PROXY=", "ALL_PROXY="});
    const std::string where = "kelvo-cli: " + conf.string() + ":";
    EXPECT_NE(r.err.find(where + "3: KELVO_STATUS_HOST: 'http://status.test' has a scheme; write "
                                 "the host alone (like 'status.test'); the setting is not used\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(where + "4: unknown setting 'KELVO_SERCH_HOST'; skipped\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(where + "5: not a NAME=value line; skipped\n"), std::string::npos)
        << r.err;
    // The exported, quoted host was used: nothing listens on port 1.
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("unreachable: the marketplace could not be reached: http://127.0.0.1:1/"),
              std::string::npos)
        << r.err;
}

TEST(TraceTest, IsUtf8) {
    test_support::TempDir temp;
    const ProcessResult r =
        Cli({"search", "连衣裙"},
            {"KELVO_TRACE=1", "XDG_CONFIG_HOME=" + temp.Path().string(),
             "KELVO_DATA_DIR=" + temp.Path().string(), "KELVO_SEARCH_HOST=127.0.0.1:1",
             "KELVO_SERVICE_HOST=", "http_proxy=", "all_proxy=", "HTTP_PROXY=", "ALL_PROXY="});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("kelvo/net: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("q=连衣裙"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(Utf8ToGbk("连衣裙")), std::string::npos) << "GBK bytes in the trace";
}

// A listing whose title holds an escape sequence, a lone carriage return, a tab and a DEL, whose
// seller's nick decodes to line breaks (a fake row), and whose sales text has two lines.
std::string HostilePage() {
    return "<h3 class=\"summary\"><a href=\"http://item/item.htm?id=12345678\" target=\"_blank\">"
           "<a target=\"_blank\" class=\"EventCanSelect\" title=\"a\x1b[2Jb\rc\td\x7f\">x</a>"
           "<li class=\"sale\">" +
           Utf8ToGbk("最近成交25笔 <a href=\"r\">12条评价</a>") +
           "</li><span class=\"J_WangWang\" data-encode=\"true\" "
           "data-nick=\"nick%0A999%0D%1B[31m\" data-display=\"inline\"></span>"
           "<i data-icon=\"x\"></i>";
}

TEST_F(ParseInputTest, TableShowsControlCharactersAsPlaceholders) {
    const std::filesystem::path page = m_dir / "page.html";
    std::ofstream(page, std::ios::binary) << HostilePage();

    const ProcessResult table = Cli({"parse", page.string()});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(Lines(table.out), 2u) << table.out;  // one row, no marks to explain
    for (const char c : table.out) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "control byte " << int(b);
    }
    EXPECT_NE(table.out.find("a?[2Jb?c?d?"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("nick?999??[31m"), std::string::npos) << table.out;
    // A cell's own two lines still read side by side.
    EXPECT_NE(table.out.find("25笔 / 12"), std::string::npos) << table.out;

    // The JSON output keeps every character, escaped.
    const ProcessResult json = Cli({"parse", page.string(), "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_NE(json.out.find("\"a\\u001b[2Jb\\rc\\td\x7f\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"nick\\n999\\r\\u001b[31m\""), std::string::npos) << json.out;
}

}  // namespace
}  // namespace kelvo
