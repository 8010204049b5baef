// SPDX-License-Identifier: GPL-3.0-or-later
// The watch list as a user meets it: kelvo-market plays the marketplace, kelvo-cli adds items,
// checks them after a price changed, tells a notification service on a private session bus of
// each drop, honours a target, stops at a blocked page, and says what is wrong with bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "data/WatchList.h"
#include "e2e/CliMarketTest.h"
#include "market/Catalog.h"
#include "search/PaidPrice.h"
#include "support/ChildProcess.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::JsonField;
using test_support::JsonRows;
using test_support::ProcessResult;
using test_support::ReadFile;
using test_support::RunProcess;

// A session bus of its own for a test: no service is activated on it, nothing of the desktop's.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

std::string RowOf(const std::string& json, const std::string& itemId) {
    for (const std::string& row : JsonRows(json))
        if (JsonField(row, "itemId") == itemId) return row;
    return {};
}

// The Notify calls the fake service recorded, each as its JSON object's text.
std::vector<std::string> NotifyCalls(const std::string& json) {
    std::vector<std::string> calls;
    for (std::size_t at = 0; (at = json.find("{\"appName\"", at)) != std::string::npos;) {
        const std::size_t end = json.find("\"timeout\"", at);
        calls.push_back(json.substr(at, end - at));
        at = end;
    }
    return calls;
}

class WatchEndToEndTest : public test_support::CliMarketTest {
protected:
    void SetUp() override {
        CliMarketTest::SetUp();
        std::ofstream(m_root / "bus.conf") << kBusConfig;
    }

    // (Re)starts the marketplace with `options`, checks not waiting between items.
    void StartMarket(std::vector<std::string> options = {}) {
        CliMarketTest::StartMarket(std::move(options), {"KELVO_WATCH_SPACING_MS=0"});
    }

    // kelvo-cli under a notification service on a private session bus; the calls it got.
    ProcessResult CliNotified(std::vector<std::string> arguments, std::vector<std::string>& calls) {
        const std::filesystem::path out = m_root / "calls.json";
        std::filesystem::remove(out);
        std::vector<std::string> argv = {"/usr/bin/dbus-run-session",
                                         "--config-file=" + (m_root / "bus.conf").string(),
                                         "--",
                                         "/usr/bin/python3",
                                         KELVO_FAKE_NOTIFICATIONS_PATH,
                                         out.string(),
                                         "--"};
        for (std::string& a : Command(std::move(arguments))) argv.push_back(std::move(a));
        const ProcessResult r = RunProcess(argv, m_env, 120s);
        calls = NotifyCalls(ReadFile(out));
        EXPECT_TRUE(std::filesystem::exists(out))
            << "the notification service wrote nothing; " << r.err;
        return r;
    }

    // The first `count` item ids of a keyword search, and their paid prices.
    std::vector<std::pair<std::string, std::string>> SomeItems(std::size_t count) {
        const ProcessResult r = Cli({"search", m_keyword, "--json", "--sort", "page"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::pair<std::string, std::string>> items;
        for (const std::string& row : JsonRows(r.out))
            if (items.size() < count)
                items.emplace_back(JsonField(row, "itemId"), JsonField(row, "paidPrice"));
        EXPECT_EQ(items.size(), count);
        return items;
    }

    std::string ItemLink(const std::string& itemId) const {
        return "http://" + m_market->Setting("KELVO_ITEM_HOST") + "/item.htm?id=" + itemId;
    }
};

TEST_F(WatchEndToEndTest, ADropIsReportedAndNotifiedOnceAndAnUnchangedPriceIsNot) {
    StartMarket();
    const auto items = SomeItems(2);
    ASSERT_EQ(items.size(), 2u);
    const std::string& cheaper = items[0].first;
    const std::string& steady = items[1].first;
    ASSERT_EQ(Cli({"watch", "add", cheaper}).exitCode, 0);
    ASSERT_EQ(Cli({"watch", "add", ItemLink(steady)}).exitCode, 0);  // a link works as well

    // The first check knows no earlier price: nothing dropped.
    const ProcessResult first = Cli({"watch", "check", "--json"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(JsonRows(first.out).size(), 2u) << first.out;
    const std::string paidBefore = JsonField(RowOf(first.out, cheaper), "paidPrice");
    EXPECT_EQ(paidBefore, items[0].second);
    for (const std::string& row : JsonRows(first.out)) {
        EXPECT_EQ(JsonField(row, "outcome"), "ok") << row;
        EXPECT_EQ(JsonField(row, "previousPaidPrice"), "") << row;
        EXPECT_NE(row.find("\"drop\": false"), std::string::npos) << row;
    }

    // The price goes down by 30 yuan: the paid price follows (less what the cash-back loses),
    // and the user hears of it.
    const market::CatalogItem* item = market::DefaultCatalog().FindItem(cheaper);
    ASSERT_NE(item, nullptr);
    const std::int64_t priceNow = ParseCents(item->price).value_or(0) - 3000;
    ASSERT_GT(priceNow, 0);
    StartMarket({"--price", cheaper + "=" + FormatCents(priceNow)});
    std::vector<std::string> calls;
    const ProcessResult second = CliNotified({"watch", "check", "--json", "--notify"}, calls);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string down = RowOf(second.out, cheaper);
    const std::string paidNow = JsonField(down, "paidPrice");
    EXPECT_LT(ParseCents(paidNow).value_or(0), ParseCents(paidBefore).value_or(0)) << down;
    EXPECT_EQ(JsonField(down, "previousPaidPrice"), paidBefore);
    EXPECT_NE(down.find("\"drop\": true"), std::string::npos) << down;
    EXPECT_NE(RowOf(second.out, steady).find("\"drop\": false"), std::string::npos);

    ASSERT_EQ(calls.size(), 1u) << ReadFile(m_root / "calls.json");
    const std::string title = [&] {
        const ProcessResult list = Cli({"watch", "list", "--json"});
        return JsonField(RowOf(list.out, cheaper), "title");
    }();
    ASSERT_FALSE(title.empty());
    const std::string& call = calls[0];
    EXPECT_NE(call.find("\"summary\": \"降价提醒\""), std::string::npos) << call;
    EXPECT_NE(call.find("\"body\": \"" + title + "\\n到手价 ￥" + paidNow + "（原 ￥" + paidBefore +
                        "）\""),
              std::string::npos)
        << call;
    EXPECT_NE(call.find("\"appIcon\": \"org.kelvo.Kelvo\""), std::string::npos) << call;
    EXPECT_NE(call.find("\"hints\": {\"desktop-entry\": \"org.kelvo.Kelvo\"}"), std::string::npos)
        << call;
    EXPECT_NE(call.find("\"actions\": []"), std::string::npos) << call;

    // The same price again: no drop, no notification.
    const ProcessResult third = CliNotified({"watch", "check", "--json", "--notify"}, calls);
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(JsonField(RowOf(third.out, cheaper), "previousPaidPrice"), paidNow);
    EXPECT_EQ(third.out.find("\"drop\": true"), std::string::npos) << third.out;
    EXPECT_TRUE(calls.empty());

    // Each check was a search of the price history's; forgetting the history keeps the list.
    const ProcessResult history = Cli({"history", cheaper, "--json"});
    ASSERT_EQ(history.exitCode, 0) << history.err;
    EXPECT_NE(history.out.find("\"last\": " + FormatCents(priceNow)), std::string::npos);
    ASSERT_EQ(Cli({"history", "--clear"}).exitCode, 0);
    const ProcessResult list = Cli({"watch", "list", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(JsonField(RowOf(list.out, cheaper), "lastPaidPrice"), paidNow) << list.out;
    EXPECT_EQ(JsonField(RowOf(list.out, cheaper), "lastOutcome"), "ok");
}

TEST_F(WatchEndToEndTest, ATargetIsToldWhenFirstReachedAndNotAgainWhileItHolds) {
    StartMarket();
    const auto items = SomeItems(2);
    ASSERT_EQ(items.size(), 2u);
    const std::int64_t paid0 = ParseCents(items[0].second).value_or(0);
    const std::int64_t paid1 = ParseCents(items[1].second).value_or(0);
    // Reached at once, and out of reach.
    ASSERT_EQ(Cli({"watch", "add", items[0].first, "--below", FormatCents(paid0 + 100)}).exitCode,
              0);
    ASSERT_EQ(Cli({"watch", "add", items[1].first, "--below=" + FormatCents(paid1 - 100)}).exitCode,
              0);
    std::vector<std::string> calls;
    const ProcessResult first = CliNotified({"watch", "check", "--json", "--notify"}, calls);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_NE(RowOf(first.out, items[0].first).find("\"drop\": true"), std::string::npos);
    EXPECT_NE(RowOf(first.out, items[1].first).find("\"drop\": false"), std::string::npos);
    ASSERT_EQ(calls.size(), 1u);
    // No check saw a price before: the notification says the price alone.
    EXPECT_NE(calls[0].find("\\n到手价 ￥" + items[0].second + "\""), std::string::npos)
        << calls[0];

    const ProcessResult second = CliNotified({"watch", "check", "--json", "--notify"}, calls);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.out.find("\"drop\": true"), std::string::npos) << second.out;
    EXPECT_TRUE(calls.empty());
}

// A verification page for the item page or the search page ends the round at its first item,
// says so, and pauses the rounds; the marketplace could not be searched at all: exit 4.
TEST_F(WatchEndToEndTest, ABlockedPageEndsTheRoundAndPausesTheNext) {
    for (const char* fault : {"item=captcha", "search=captcha"}) {
        SCOPED_TRACE(fault);
        std::filesystem::remove_all(m_root / "data");
        std::filesystem::create_directories(m_root / "data");
        StartMarket();
        const auto items = SomeItems(2);
        ASSERT_EQ(items.size(), 2u);
        for (const auto& [id, paid] : items) ASSERT_EQ(Cli({"watch", "add", id}).exitCode, 0);

        StartMarket({"--fault", fault});
        const ProcessResult blocked = Cli({"watch", "check", "--json"});
        EXPECT_EQ(blocked.exitCode, 4) << blocked.err;
        const std::vector<std::string> rows = JsonRows(blocked.out);
        ASSERT_EQ(rows.size(), 1u) << blocked.out;  // the second item was never asked for
        EXPECT_EQ(JsonField(rows[0], "outcome"), "blocked");
        EXPECT_EQ(JsonField(rows[0], "paidPrice"), "");
        EXPECT_NE(blocked.err.find("blocked"), std::string::npos) << blocked.err;
        EXPECT_NE(blocked.err.find("rounds pause for 12 h"), std::string::npos) << blocked.err;

        // Even with the marketplace well again, the next round waits for the pause.
        StartMarket();
        const ProcessResult paused = Cli({"watch", "check", "--json"});
        EXPECT_EQ(paused.exitCode, 0) << paused.err;
        EXPECT_EQ(paused.out, "{\"checked\": []}\n");
        EXPECT_NE(paused.err.find("rounds pause for 12 h"), std::string::npos) << paused.err;
        const ProcessResult list = Cli({"watch", "list", "--json"});
        EXPECT_EQ(JsonField(RowOf(list.out, items[0].first), "lastOutcome"), "blocked");
        EXPECT_EQ(JsonField(RowOf(list.out, items[1].first), "lastOutcome"), "");
    }
}

TEST_F(WatchEndToEndTest, BadInputIsRefusedWholeAndAddingTwiceKeepsOneEntry) {
    StartMarket();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char* message;  // a part of stderr
    };
    const Case cases[] = {
        {{"watch", "add", "http://x.test/item.htm?name=shoes"}, 2, "holds no item id"},
        {{"watch", "add", "1234567"}, 2, "holds no item id"},
        {{"watch", "add", "12345678", "--below", "-1"}, 2, "invalid value '-1' for --below"},
        {{"watch", "add", "12345678", "--below=cheap"}, 2, "invalid value 'cheap' for --below"},
        {{"watch", "add", "12345678", "--below", "1.234"}, 2, "for --below"},
        {{"watch", "add"}, 2, "missing ITEM-LINK|ITEM-ID"},
        {{"watch", "remove", "87654321"}, 1, "item 87654321 is not on the watch list"},
        {{"watch", "check", "extra"}, 2, "unexpected argument 'extra'"},
        {{"watch", "list", "--notify"}, 2, "unknown option '--notify'"},
        {{"watch", "peek"}, 2, "unknown watch command 'peek'"},
        {{"watch"}, 2, "missing what to do"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = Cli(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments.back() << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Nothing of them was stored.
    ProcessResult list = Cli({"watch", "list", "--json"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out, "{\"watches\": []}\n");

    // Twice: one entry, the second target wins; again without one clears it.
    ASSERT_EQ(Cli({"watch", "add", "12345678", "--below", "30"}).exitCode, 0);
    const ProcessResult again =
        Cli({"watch", "add", "http://x.test/item.htm?id=12345678", "--below", "25.5"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("updated item 12345678"), std::string::npos) << again.out;
    list = Cli({"watch", "list", "--json"});
    ASSERT_EQ(JsonRows(list.out).size(), 1u) << list.out;
    EXPECT_EQ(JsonField(JsonRows(list.out)[0], "targetPrice"), "25.50");
    EXPECT_EQ(JsonField(JsonRows(list.out)[0], "lastCheckedDay"), "");
    ASSERT_EQ(Cli({"watch", "add", "12345678"}).exitCode, 0);
    list = Cli({"watch", "list", "--json"});
    EXPECT_EQ(JsonField(JsonRows(list.out)[0], "targetPrice"), "");

    const ProcessResult removed = Cli({"watch", "remove", "12345678"});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(Cli({"watch", "list", "--json"}).out, "{\"watches\": []}\n");
}

TEST_F(WatchEndToEndTest, WithoutANotificationServiceADropIsALineOnStderr) {
    StartMarket();
    const auto items = SomeItems(1);
    ASSERT_EQ(items.size(), 1u);
    const std::int64_t paid = ParseCents(items[0].second).value_or(0);
    ASSERT_EQ(Cli({"watch", "add", items[0].first, "--below", FormatCents(paid)}).exitCode, 0);
    const ProcessResult r =
        RunProcess({"/usr/bin/dbus-run-session", "--config-file=" + (m_root / "bus.conf").string(),
                    "--", KELVO_CLI_PATH, "watch", "check", "--notify"},
                   m_env, 120s);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(items[0].first), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("kelvo-cli: watch: drops not shown on the desktop: no notification "
                         "service"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace kelvo
