// SPDX-License-Identifier: GPL-3.0-or-later
// One round's checks against loopback pages of the test's own: the item's own row and its paid
// price, an item the search page does not list, and a marketplace that cannot be reached.
#include <gtest/gtest.h>

#include "search/CheckRound.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;

// A search page with one listing, of item 12345678 at 9.90 plus 10.00 shipping.
std::string ListingPage() {
    return Utf8ToGbk("<html>" + std::string(200, ' ') +
                     "<h3 class=\"summary\"><a href=\"item.htm?id=12345678\" target=\"_blank\">"
                     "<div class=\"price\"><em>9.90</em></div>"
                     "<div class=\"shipping\">运费：10.00</span></div> data-icon</html>");
}

class CheckRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ClearProxyEnvironment();
        m_items = std::make_unique<RawHttpServer>([](const RawRequest&) {
            return RawReply::Http(200, Utf8ToGbk("<html><title>韩版连衣裙</title></html>"));
        });
        m_search = std::make_unique<RawHttpServer>(
            [](const RawRequest&) { return RawReply::Http(200, ListingPage()); });
        m_endpoints.itemHost = m_items->HostPort();
        m_endpoints.searchHost = m_search->HostPort();
        m_endpoints.statusHost = m_endpoints.serviceHost = "";  // no enrichment
    }

    RoundReport Run(const std::string& onlyItemId = {}) {
        RoundSettings settings = RoundSettings::ForDataDirectory(m_data.Path(), m_endpoints);
        settings.spacing = 0ms;
        settings.onlyItemId = onlyItemId;
        return CheckRound(m_endpoints, m_data.Path(), settings).Run();
    }

    test_support::TempDir m_data;
    Endpoints m_endpoints;
    std::unique_ptr<RawHttpServer> m_items;
    std::unique_ptr<RawHttpServer> m_search;
};

TEST_F(CheckRoundTest, TheItemsOwnRowGivesThePaidPriceAndAnUnlistedItemIsMissing) {
    WatchList list(m_data.Path());
    ASSERT_EQ(list.Add("12345678", "", "2026-01-01", 2000), WatchAddResult::Added);
    ASSERT_EQ(list.Add("87654321", Utf8ToGbk("旧标题"), "2026-01-01", {}), WatchAddResult::Added);
    const RoundReport report = Run();
    EXPECT_EQ(report.end, RoundEnd::Done);
    ASSERT_EQ(report.checks.size(), 2u);
    EXPECT_EQ(report.checks[0].outcome, WatchOutcome::Ok);
    EXPECT_EQ(report.checks[0].paidCents, 1990);  // price and shipping
    EXPECT_TRUE(report.checks[0].drop);           // at its target on the first check
    EXPECT_EQ(report.checks[1].outcome, WatchOutcome::Missing);
    EXPECT_EQ(report.checks[1].paidCents, std::nullopt);
    EXPECT_EQ(GbkToUtf8(report.checks[1].title), "旧标题");
    EXPECT_EQ(m_items->RequestCount(), 2u);  // one item page and one search page each
    EXPECT_EQ(m_search->RequestCount(), 2u);

    const std::vector<WatchEntry> entries = *list.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].lastPaidCents, 1990);
    EXPECT_EQ(entries[1].outcome, WatchOutcome::Missing);
    EXPECT_FALSE(entries[1].checkedDay.empty());
}

TEST_F(CheckRoundTest, AMarketplaceThatCannotBeReachedEndsTheRoundAndStoresNothing) {
    WatchList list(m_data.Path());
    ASSERT_EQ(list.Add("12345678", "", "2026-01-01", {}), WatchAddResult::Added);
    ASSERT_EQ(list.Add("87654321", "", "2026-01-01", {}), WatchAddResult::Added);
    m_search->Stop();  // its port refuses connections now
    const RoundReport report = Run();
    EXPECT_EQ(report.end, RoundEnd::Unsearchable);
    EXPECT_EQ(report.failure, SearchFailure::Unreachable);
    EXPECT_NE(report.failedUrl.find(m_endpoints.searchHost), std::string::npos);
    EXPECT_TRUE(report.checks.empty());
    EXPECT_FALSE(report.Answered());
    EXPECT_EQ(m_items->RequestCount(), 1u);  // the round ended at its first item
    const std::optional<std::vector<WatchEntry>> entries = list.Entries();
    ASSERT_TRUE(entries);
    for (const WatchEntry& e : *entries) EXPECT_TRUE(e.checkedDay.empty()) << e.itemId;
}

// "Check now": a round of one item, whatever the others' turn; an item that is not (or no longer)
// on the list checks nothing.
TEST_F(CheckRoundTest, ARoundOfOneItemChecksThatItemAlone) {
    WatchList list(m_data.Path());
    ASSERT_EQ(list.Add("87654321", "", "2026-01-01", {}), WatchAddResult::Added);
    ASSERT_EQ(list.Add("12345678", "", "2026-01-01", {}), WatchAddResult::Added);
    RoundReport report = Run("12345678");
    EXPECT_EQ(report.end, RoundEnd::Done);
    ASSERT_EQ(report.checks.size(), 1u);
    EXPECT_EQ(report.checks[0].itemId, "12345678");
    EXPECT_EQ(m_items->RequestCount(), 1u);
    report = Run("11112222");
    EXPECT_EQ(report.end, RoundEnd::Done);
    EXPECT_TRUE(report.checks.empty());
    EXPECT_EQ(m_items->RequestCount(), 1u);
}

// When the next round is due: at once for a list never checked, else the interval after its
// newest check.
TEST_F(CheckRoundTest, TheNextRoundIsDueAnIntervalAfterTheNewestCheck) {
    WatchList list(m_data.Path());
    constexpr std::chrono::seconds kInterval = std::chrono::hours(6);
    EXPECT_EQ(NextRoundIn(list, kInterval, 100000), 0s);  // no store yet
    ASSERT_EQ(list.Add("12345678", "", "2026-01-01", {}), WatchAddResult::Added);
    ASSERT_EQ(list.Add("87654321", "", "2026-01-01", {}), WatchAddResult::Added);
    EXPECT_EQ(NextRoundIn(list, kInterval, 100000), 0s);  // never checked
    WatchEntry entry = list.Entries()->front();
    entry.checkedAt = 100000;
    ASSERT_TRUE(list.RecordCheck(entry));
    struct Case {
        std::int64_t now;
        std::chrono::seconds due;
    };
    for (const Case& c : {Case{100000, kInterval}, Case{100000 + 3600, kInterval - 1h},
                          Case{100000 + 6 * 3600, 0s}, Case{100000 + 30 * 3600, 0s},
                          Case{100000 - 3600, kInterval}})  // a clock set back waits no longer
        EXPECT_EQ(NextRoundIn(list, kInterval, c.now), c.due) << c.now;
}

}  // namespace
}  // namespace kelvo
