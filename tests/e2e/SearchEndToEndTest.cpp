// SPDX-License-Identifier: GPL-3.0-or-later
// Whole searches, as a user runs them: kelvo-market plays the marketplace and the Kelvo web
// service on loopback, and kelvo-cli search runs the road from the update check to the ordered,
// enriched rows. Every fault the marketplace can make ends in a clear exit status, never a hang:
// 0 with rows (and a warning for each service that did not answer), 1 found nothing, 2 input
// that cannot be searched, 4 the marketplace could not be searched.
#include <gtest/gtest.h>

#include <utime.h>
#include <algorithm>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "data/DataFile.h"
#include "market/Catalog.h"
#include "support/ChildProcess.h"
#include "support/MarketProcess.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::JsonField;
using test_support::JsonRows;
using test_support::MarketProcess;
using test_support::ProcessResult;
using test_support::ReadFile;
using test_support::RunProcess;

// Removing every dot before std::atoi turns a money or score cell into a whole number, so "12.50"
// becomes 1250 and compares as 1250; atoi stops at the first non-digit and gives 0 when the text
// starts with none.
int Key(std::string text) {  // the list's sort key: the leading number once "." is gone
    std::erase(text, '.');
    return std::atoi(text.c_str());
}

// Each test starts its own kelvo-market through StartMarket, which must run before Search or
// ItemLink, because both read the settings and environment it leaves behind.
class SearchEndToEndTest : public ::testing::Test {
protected:
    // The data directory must exist before StartMarket, since the environment handed to kelvo-cli
    // points it at m_root / "data".
    void SetUp() override { std::filesystem::create_directories(m_root / "data"); }

    // Starts the marketplace and reads the settings it prints.
    void StartMarket(std::vector<std::string> options = {}) {
        // The market's state lives under m_root / "state", beside the data directory, so both are
        // removed together with m_temp.
        m_market = std::make_unique<MarketProcess>(KELVO_MARKET_PATH, m_root / "state",
                                                   std::move(options));
        ASSERT_TRUE(m_market->Ready()) << "kelvo-market printed no settings";
        // Every later Search runs with this environment, which is how kelvo-cli finds the loopback
        // marketplace and its data directory.
        m_env = m_market->Environment(m_root / "data");
    }

    // Each search asks for --json and appends `options` after the query; a run that takes longer
    // than 120 seconds ends the process instead of hanging the test.
    ProcessResult Search(const std::string& query, std::vector<std::string> options = {}) {
        std::vector<std::string> argv = {KELVO_CLI_PATH, "search", query, "--json"};
        argv.insert(argv.end(), options.begin(), options.end());
        return RunProcess(argv, m_env, 120s);
    }

    // The host is whatever the marketplace printed under `hostSetting`, so an ordinary and a mall
    // item each get a link on their own host.
    std::string ItemLink(const market::CatalogItem& item, const char* hostSetting) {
        return "http://" + m_market->Setting(hostSetting) + "/item.htm?id=" + item.id;
    }

    test_support::TempDir m_temp;  // declared first: it goes after the marketplace has stopped
    // A reference into m_temp, valid only while m_temp lives; being declared after it, it is set
    // up after the directory exists.
    const std::filesystem::path& m_root = m_temp.Path();
    const market::Catalog& catalog = market::DefaultCatalog();
    std::vector<std::string> m_env;
    std::unique_ptr<MarketProcess> m_market;
};

// Besides the order, every returned id must exist in the bundled catalog. Some rows but not all
// must be online, which shows the status service really answered per seller.
TEST_F(SearchEndToEndTest, KeywordSearchGivesEnrichedRowsInSmartOrder) {
    StartMarket();
    const std::string keyword = catalog.Categories()[0].wordUtf8;
    const ProcessResult r = Search(keyword);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> rows = JsonRows(r.out);
    ASSERT_GE(rows.size(), 30u);
    int rebates = 0, online = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_NE(catalog.FindItem(JsonField(rows[i], "itemId")), nullptr) << rows[i];
        rebates += !JsonField(rows[i], "rebateText").empty();
        online += JsonField(rows[i], "onlineFlag") == "1";
        if (i) {
            EXPECT_GE(Key(JsonField(rows[i - 1], "score")), Key(JsonField(rows[i], "score")));
        }
    }
    EXPECT_GT(rebates, 0);
    EXPECT_GT(online, 0);
    EXPECT_LT(online, static_cast<int>(rows.size()));
}

TEST_F(SearchEndToEndTest, EachSortOrder) {
    StartMarket();
    const std::string keyword = catalog.Categories()[1].wordUtf8;
    // Each sort name maps to the JSON field it orders by and whether that field rises; ties pass,
    // because the check uses <= and >=.
    const std::pair<std::string, std::pair<const char*, bool>> orders[] = {
        {"price", {"priceNumber", true}},
        {"sales", {"salesCount", false}},
        {"smart", {"score", false}}};
    for (const auto& [order, keyAndAscending] : orders) {
        const ProcessResult r = Search(keyword, {"--sort=" + order});
        ASSERT_EQ(r.exitCode, 0) << order << r.err;
        const std::vector<std::string> rows = JsonRows(r.out);
        ASSERT_GT(rows.size(), 1u);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const int before = Key(JsonField(rows[i - 1], keyAndAscending.first));
            const int after = Key(JsonField(rows[i], keyAndAscending.first));
            EXPECT_TRUE(keyAndAscending.second ? before <= after : before >= after) << order;
        }
    }
    // The option and its value are given as two arguments here, unlike the "--sort=" form above,
    // so both spellings reach the same validation.
    const ProcessResult nonsense = Search(keyword, {"--sort", "nonsense"});
    EXPECT_EQ(nonsense.exitCode, 2);
    EXPECT_NE(nonsense.err.find("invalid value 'nonsense' for --sort"), std::string::npos)
        << nonsense.err;
}

TEST_F(SearchEndToEndTest, ItemLinksFindTheirItemMarkedAsTheSame) {
    StartMarket();
    // Items marked missing are skipped, so each pointer is the first listable item of its seller
    // kind.
    const market::CatalogItem* ordinary = nullptr;
    const market::CatalogItem* mall = nullptr;
    for (const market::CatalogItem& item : catalog.Items()) {
        if (item.missing) continue;
        const bool isMall = catalog.SellerOf(item).mall;
        if (isMall && !mall) mall = &item;
        if (!isMall && !ordinary) ordinary = &item;
    }
    ASSERT_TRUE(ordinary && mall);
    for (const auto& [item, host] :
         {std::pair{ordinary, "KELVO_ITEM_HOST"}, std::pair{mall, "KELVO_MALL_ITEM_HOST"}}) {
        // Page order keeps the rows as the marketplace returned them; every row flagged sameItem
        // must carry the linked item's id, and at least one must exist.
        const ProcessResult r = Search(ItemLink(*item, host), {"--sort", "page"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int same = 0;
        for (const std::string& row : JsonRows(r.out)) {
            if (JsonField(row, "sameItem") == "1") {
                ++same;
                EXPECT_EQ(JsonField(row, "itemId"), item->id);
            }
        }
        EXPECT_GE(same, 1) << item->titleUtf8;
    }
}

TEST_F(SearchEndToEndTest, NothingToShowExitsWithOneAndSaysWhy) {
    StartMarket();
    // A well-formed link whose id the catalog lacks is searchable input, so it ends with 1, not 2.
    const ProcessResult unknown =
        Search("http://" + m_market->Setting("KELVO_ITEM_HOST") + "/item.htm?id=99999999999");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("no such item"), std::string::npos) << unknown.err;

    const ProcessResult none = Search("zzqqxx");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no listings"), std::string::npos) << none.err;

    // Nothing requested at all still says why, in one line.
    // Input that cannot be searched: exit 2, like a usage mistake.
    const ProcessResult noId =
        Search("http://" + m_market->Setting("KELVO_ITEM_HOST") + "/item.htm?x=1");
    // A link without an id cannot be searched at all, so it gets the usage status 2.
    EXPECT_EQ(noId.exitCode, 2);
    EXPECT_NE(noId.err.find("no item id"), std::string::npos) << noId.err;
    const ProcessResult prompt = Search("abc-\xe8\xaf\xb7\xe5\xa4\x8d\xe5\x88\xb6");  // "-请复制"
    EXPECT_EQ(prompt.exitCode, 2);
    EXPECT_NE(prompt.err.find("prompt"), std::string::npos) << prompt.err;

    // No query at all is also a usage mistake.
    EXPECT_EQ(RunProcess({KELVO_CLI_PATH, "search"}, m_env, 30s).exitCode, 2);
    // None of the failed searches may write anything to standard output, not even an empty JSON
    // document.
    for (const ProcessResult& r : {unknown, none, noId, prompt}) EXPECT_EQ(r.out, "");
}

// A keyword that starts with '-' is searched after "--"; a full disk is an error.
TEST_F(SearchEndToEndTest, EndOfOptionsAndAFullDisk) {
    StartMarket();
    // "--" ends the options, so "-zzqqxx" is taken as the keyword rather than an unknown option;
    // exit 1 with its name in the message proves it was searched.
    const ProcessResult dash =
        RunProcess({KELVO_CLI_PATH, "search", "--json", "--", "-zzqqxx"}, m_env, 120s);
    EXPECT_EQ(dash.exitCode, 1) << dash.err;  // searched, and found nothing
    EXPECT_NE(dash.err.find("no listings for \"-zzqqxx\""), std::string::npos) << dash.err;

    const std::string keyword = catalog.Categories()[0].wordUtf8;
    // The shell sends standard output to /dev/full, where every write fails with ENOSPC; the
    // keyword is single-quoted so the shell passes it as one word.
    const ProcessResult full = RunProcess(
        {"/bin/sh", "-c", std::string(KELVO_CLI_PATH) + " search '" + keyword + "' > /dev/full"},
        m_env, 120s);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("kelvo-cli: cannot write the output: No space left on device"),
              std::string::npos)
        << full.err;
}

// Without a terminal the table cuts nothing and ends with the legend of its marks.
TEST_F(SearchEndToEndTest, TableOutsideATerminalCutsNothing) {
    StartMarket();
    const std::string keyword = catalog.Categories()[0].wordUtf8;
    const ProcessResult json = Search(keyword, {"--sort", "page"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const ProcessResult table =
        RunProcess({KELVO_CLI_PATH, "search", keyword, "--sort", "page"}, m_env, 120s);
    ASSERT_EQ(table.exitCode, 0) << table.err;
    // The searched bytes are the mark a cut title would carry, so their absence means no cell was
    // shortened.
    EXPECT_EQ(table.out.find("\xE2\x80\xA6"), std::string::npos) << "a cut in:\n" << table.out;
    for (const std::string& row : JsonRows(json.out)) {
        const std::string title = JsonField(row, "title");
        EXPECT_NE(table.out.find(title), std::string::npos) << title;
    }
    // Searching back from size() - 2 skips the final newline and finds the one before the last
    // line; with a single line rfind gives npos and npos + 1 wraps to 0, so the whole output is
    // checked.
    const std::size_t last = table.out.rfind('\n', table.out.size() - 2);
    EXPECT_TRUE(table.out.substr(last + 1).starts_with("legend: * seller online"))
        << table.out.substr(last + 1);
}

TEST_F(SearchEndToEndTest, UpdateCheckDownloadsOnlyANewerDataFile) {
    const std::filesystem::path published = m_root / "published.dat";
    // The published file is the built-in one with one more line, so a download is visible as a
    // change of content.
    const std::string newer = std::string(BuiltInDataFile()) + "0zz\r\n";
    std::ofstream(published, std::ios::binary) << newer;
    // The local file's version: 2012-03-15 00:00 local time.
    const std::filesystem::path local = m_root / "data" / kDataFileName;
    std::ofstream(local, std::ios::binary) << BuiltInDataFile();
    // tm_year counts from 1900 and tm_mon from 0; tm_isdst -1 lets mktime decide daylight saving
    // for that local time.
    std::tm when{};
    when.tm_year = 112;
    when.tm_mon = 2;
    when.tm_mday = 15;
    when.tm_isdst = -1;
    const utimbuf times{std::mktime(&when), std::mktime(&when)};
    // The file's modification time is what the update check compares with the marketplace's
    // --data-stamp.
    ASSERT_EQ(utime(local.c_str(), &times), 0);

    // A stamp equal to the local file's time is not newer, so the local file must stay the
    // built-in one.
    StartMarket({"--data-file", published.string(), "--data-stamp", "201203150000"});
    // The search only triggers the update check; its exit status is not the point and is not
    // checked.
    Search("zzqqxx");
    EXPECT_EQ(ReadFile(local), BuiltInDataFile());
    // The first marketplace is stopped before the second starts with a later stamp.
    m_market.reset();

    StartMarket({"--data-file", published.string(), "--data-stamp", "209912312359"});
    Search("zzqqxx");
    // With a later stamp the published file replaces the local one byte for byte.
    EXPECT_EQ(ReadFile(local), newer);
}

struct FaultCase {
    const char* fault;
    bool itemLink;  // search for an item link instead of a keyword
    int exitCode;
    int enriched;                  // 1: rebates and online flags arrive; 0: they do not; -1: either
    // Left null, stderr is not checked for a reason.
    const char* reason = nullptr;  // what stderr says when there are no rows
    // Left null with enriched 1, stderr must be empty and the JSON warnings array must be empty
    // too.
    const char* warning = nullptr;  // the one warning when rows come without a service's cells
};

class FaultTest : public SearchEndToEndTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, EndsWithAClearStatus) {
    const FaultCase& c = GetParam();
    StartMarket({"--fault", c.fault});
    const market::CatalogItem& item = catalog.Items()[0];
    // Item faults need an item link so the item page is fetched; the other roles use a keyword
    // search on the third category.
    const ProcessResult r = c.itemLink ? Search(ItemLink(item, "KELVO_ITEM_HOST"))
                                       : Search(catalog.Categories()[2].wordUtf8);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.fault << "\n" << r.err;
    if (c.reason) {
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.fault << "\n" << r.err;
        // The reason must be the only line on stderr.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;  // one line
    }
    // A failed search prints no JSON, so only successful ones are checked for warnings and
    // enrichment.
    if (r.exitCode != 0) return;
    // A service that did not answer: one warning line on stderr, and the same in the JSON.
    const std::size_t warningsAt = r.out.rfind("\"warnings\": [");
    ASSERT_NE(warningsAt, std::string::npos) << r.out;
    const std::string warnings = r.out.substr(warningsAt);
    if (c.warning) {
        EXPECT_TRUE(r.err.starts_with(std::string("kelvo-cli: warning: ") + c.warning))
            << c.fault << "\n"
            << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        // The JSON's first warning must begin with the same text as the stderr line.
        EXPECT_TRUE(warnings.starts_with(std::string("\"warnings\": [\"") + c.warning)) << warnings;
    } else if (c.enriched == 1) {
        EXPECT_EQ(r.err, "") << c.fault;
        // An empty array closing the object and the output shows no service was reported missing.
        EXPECT_EQ(warnings, "\"warnings\": []}\n") << c.fault;
    }
    int rebates = 0, online = 0;
    for (const std::string& row : JsonRows(r.out)) {
        rebates += !JsonField(row, "rebateText").empty();
        online += JsonField(row, "onlineFlag") == "1";
    }
    // With enriched 1 both rebates and online flags must appear; with 0 at least one kind must be
    // absent; -1 checks neither.
    if (c.enriched >= 0) {
        EXPECT_EQ(rebates > 0 && online > 0, c.enriched == 1) << c.fault;
    }
}

// Only these prefixes are compared, through starts_with, so the rest of each message may vary with
// the fault.
constexpr const char* kNoStatus = "no seller status: the status service ";
constexpr const char* kNoCashBack = "no cash-back: the Kelvo web service ";

// Each role the marketplace plays is faulted in turn: failures of the search or item page end with
// 4, or with 1 for item=err, while status and cash-back failures still give rows with a warning.
INSTANTIATE_TEST_SUITE_P(
    EveryRole, FaultTest,
    ::testing::Values(
        FaultCase{"search=slow", false, 0, 1}, FaultCase{"search=drop", false, 4, 0, "unreachable"},
        FaultCase{"search=chunked", false, 0, 1},
        FaultCase{"search=404", false, 4, 0, "unreadable"},
        FaultCase{"search=err", false, 4, 0, "unreadable"}, FaultCase{"search=gzip", false, 0, 1},
        FaultCase{"search=captcha", false, 4, 0, "blocked"}, FaultCase{"item=slow", true, 0, 1},
        FaultCase{"item=drop", true, 4, 0, "unreachable"}, FaultCase{"item=chunked", true, 0, 1},
        FaultCase{"item=404", true, 4, 0, "unreadable"}, FaultCase{"item=err", true, 1, 0},
        FaultCase{"item=captcha", true, 4, 0, "blocked"}, FaultCase{"item=gzip", true, 0, 1},
        FaultCase{"status=slow", false, 0, 1}, FaultCase{"status=drop", false, 0, 0, {}, kNoStatus},
        FaultCase{"status=404", false, 0, 0, {}, kNoStatus},
        FaultCase{"status=gzip", false, 0, -1},  // compressed bytes may end in "1"
        FaultCase{"status=err", false, 0, 0, {}, kNoStatus},
        FaultCase{"status=captcha", false, 0, 0, {}, kNoStatus},
        FaultCase{"service=drop", false, 0, 0, {}, kNoCashBack},
        FaultCase{"service=404", false, 0, 0, {}, kNoCashBack},
        FaultCase{"service=err", false, 0, 0, {}, kNoCashBack},
        FaultCase{"service=captcha", false, 0, 0, {}, kNoCashBack},
        FaultCase{"service=gzip", false, 0, 0, {}, kNoCashBack},
        FaultCase{"service=chunked", false, 0, 1}));

}  // namespace
}  // namespace kelvo
