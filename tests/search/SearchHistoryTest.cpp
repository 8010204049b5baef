// SPDX-License-Identifier: GPL-3.0-or-later
// A result view's search against a loopback marketplace, twice: the rows arrive with their paid
// price (after the rebates), and with what the price history knew about them before, without
// waiting for their records to be written.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <mutex>

#include "data/StoreNames.h"
#include "search/PaidPrice.h"
#include "search/ResultSearch.h"
#include "search/SearchHistory.h"
#include "support/Descriptors.h"
#include "support/RawHttpServer.h"
#include "support/TempDir.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;
using test_support::RawHttpServer;
using test_support::RawReply;
using test_support::RawRequest;

struct Shown final : ResultViewHooks {
    void AddView(const std::string&) override {}
    void ShowResults(const ParseOutcome& o, const std::string&) override {
        outcome = o;
        ++shown;
    }
    ParseOutcome outcome;
    int shown = 0;
};

// A search page of two listings: item 12345678 at a price the test changes, with a service
// rebate of 1.50, and item 87654321 at 5.00 with 10.00 shipping. Every role on one port.
class SearchHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ClearProxyEnvironment();
        m_server = std::make_unique<RawHttpServer>([this](const RawRequest& r) {
            const std::lock_guard lock(m_mutex);
            if (r.target.starts_with("/search?")) return RawReply::Http(200, Page());
            if (r.target == "/app/searchg.php")
                return RawReply::Http(200, "12345678*L1*" + m_price + "*1.50");
            return RawReply::Http(200, "err");
        });
        endpoints.searchHost = endpoints.statusHost = endpoints.serviceHost = m_server->HostPort();
        endpoints.itemHost = "item.test";
        endpoints.mallItemHost = "mall.test";
    }

    std::string Page() const {
        auto listing = [](const std::string& id, const std::string& price,
                          const std::string& shipping) {
            return "<h3 class=\"summary\"><a href=\"item.htm?id=" + id + "\" target=\"_blank\">" +
                   "<div class=\"price\"><em>" + price + "</em></div>" +
                   (shipping.empty()
                        ? ""
                        : Utf8ToGbk("<span class=\"shipping\">运费：") + shipping + "</span>") +
                   " data-icon";
        };
        return "<html>" + std::string(200, ' ') + listing("12345678", m_price, "") +
               listing("87654321", "5.00", "10.00") + "</html>";
    }

    void SetPrice(std::string price) {
        const std::lock_guard lock(m_mutex);
        m_price = std::move(price);
    }

    // A new view's search for "dress".
    struct View {
        explicit View(SearchHistoryTest& test, std::shared_ptr<PriceHistory> history)
            : search(channel, test.endpoints, open, hooks, Settings(test, std::move(history))) {
            open.Navigate(ClassifyQuery("dress"));
            search.OnInitialUpdate("dress");
        }
        static SearchSettings Settings(SearchHistoryTest& test,
                                       std::shared_ptr<PriceHistory> history) {
            SearchSettings settings;
            settings.downloads = DownloadOptions::FromEndpoints(test.endpoints);
            settings.dataDirectory = test.m_dir.Path();
            settings.history = std::move(history);
            return settings;
        }

        Shown hooks;
        OpenQueryList open;
        std::shared_ptr<MessageLoopChannel> channel = std::make_shared<MessageLoopChannel>();
        ResultSearch search;
    };

    // One search in a new view; the outcome it delivered.
    ParseOutcome Search(std::shared_ptr<PriceHistory> history) {
        View view(*this, std::move(history));
        EXPECT_TRUE(view.channel->PumpUntil([&] { return !view.search.IsBusy(); }, 30s));
        EXPECT_EQ(view.hooks.shown, 1);
        return view.hooks.outcome;
    }

    Endpoints endpoints;
    test_support::TempDir m_dir;
    std::mutex m_mutex;
    std::string m_price = "9.90";
    std::unique_ptr<RawHttpServer> m_server;
};

TEST_F(SearchHistoryTest, RowsArriveWithPaidPriceTrendAndExtremes) {
    const auto history = std::make_shared<PriceHistory>(m_dir.Path() / kPriceHistoryFileName);
    const std::string before = HistoryDay(std::time(nullptr));

    const ParseOutcome first = Search(history);
    // The search's use of the store ends with it: its files are not held open.
    for (const std::string& file : {history->File().string(), StoreLogName(history->File()),
                                    StoreIndexName(history->File())}) {
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(test_support::HasOpen(file)) << file;
    }
    ASSERT_EQ(first.results.rows.size(), 2u);
    EXPECT_EQ(first.results.rows[0][kRebateText], "1.50");
    EXPECT_EQ(first.results.rows[0][kPaidPrice], "8.40");   // 9.90 - 1.50
    EXPECT_EQ(first.results.rows[1][kPaidPrice], "15.00");  // 5.00 + 10.00
    ASSERT_EQ(first.results.history.size(), 2u);
    for (const RowHistory& h : first.results.history) {
        EXPECT_EQ(h.trend, 0);
        EXPECT_EQ(h.previousPrice, "");  // never seen before
        EXPECT_EQ(h.lowestPrice, h.highestPrice);
    }
    EXPECT_EQ(first.results.history[0].lowestPrice, "9.90");
    const std::string day = first.results.history[0].lowestDay;
    EXPECT_TRUE(day == before || day == HistoryDay(std::time(nullptr))) << day;

    const struct {
        const char* price;
        int trend;
        const char* previous;
        const char* lowest;
        const char* highest;
    } steps[] = {
        {"8.50", -1, "9.90", "8.50", "9.90"},
        {"12.00", +1, "8.50", "8.50", "12.00"},
        {"12.00", 0, "12.00", "8.50", "12.00"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.price);
        SetPrice(step.price);
        const ParseOutcome next = Search(history);
        ASSERT_EQ(next.results.history.size(), 2u);
        const RowHistory& changed = next.results.history[0];
        EXPECT_EQ(changed.trend, step.trend);
        EXPECT_EQ(changed.previousPrice, step.previous);
        EXPECT_EQ(changed.lowestPrice, step.lowest);
        EXPECT_EQ(changed.highestPrice, step.highest);
        EXPECT_FALSE(changed.lowestDay.empty());
        const RowHistory& same = next.results.history[1];
        EXPECT_EQ(same.trend, 0);
        EXPECT_EQ(same.previousPrice, "5.00");
    }
    // One record per item and day, whatever the number of searches.
    EXPECT_EQ(history->Records("12345678")->size(), 1u);
    EXPECT_EQ(history->Records("12345678")->at(0).rebateCents, 150);
}

TEST_F(SearchHistoryTest, WithoutAHistoryNothingIsRecordedAndThePaidPriceStays) {
    const ParseOutcome outcome = Search(nullptr);
    ASSERT_EQ(outcome.results.rows.size(), 2u);
    EXPECT_EQ(outcome.results.rows[0][kPaidPrice], "8.40");
    EXPECT_TRUE(outcome.results.history.empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / kPriceHistoryFileName));
}

TEST_F(SearchHistoryTest, TheRowsDoNotWaitForTheirRecordsToBeWritten) {
    const auto history = std::make_shared<PriceHistory>(m_dir.Path() / kPriceHistoryFileName);
    Search(history);  // 9.90 is known
    SetPrice("8.50");
    // Another writer holds the store (as another Kelvo recording at the same moment would).
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(history->File().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    View view(*this, history);
    ASSERT_TRUE(view.channel->PumpUntil([&] { return view.hooks.shown == 1; }, 30s));
    ASSERT_EQ(view.hooks.outcome.results.history.size(), 2u);
    const RowHistory& changed = view.hooks.outcome.results.history[0];
    EXPECT_EQ(changed.trend, -1);
    EXPECT_EQ(changed.previousPrice, "9.90");
    EXPECT_EQ(changed.lowestPrice, "8.50");
    EXPECT_TRUE(view.search.IsBusy());  // the records wait for the other writer

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    ASSERT_TRUE(view.channel->PumpUntil([&] { return !view.search.IsBusy(); }, 30s));
    EXPECT_EQ(history->Records("12345678")->at(0).lowestCents, 850);
}

// A row of item `id` at `price` yuan.
ItemRecord Row(const std::string& id, const std::string& price) {
    ItemRecord row;
    row[kItemId] = id;
    row[kPriceNumber] = price;
    return row;
}

// The recorder on its own: it answers what the store knew with this search's prices taken in,
// its records are written by the time it is gone, and nothing is written without a Record.
TEST(RowHistoryRecorderTest, AnswersAsRecordDoesAndWritesBeforeItGoes) {
    test_support::TempDir dir;
    const auto history = std::make_shared<PriceHistory>(dir.Path() / kPriceHistoryFileName);
    history->Record({{"111", 900, std::nullopt, std::nullopt, std::nullopt}}, "2012-03-01");
    const std::vector<ItemRecord> rows = {Row("111", "8.50"), Row("", "1.00"), Row("222", "3.00")};
    { RowHistoryRecorder abandoned(history, rows, "2012-03-02", {}); }
    EXPECT_EQ(history->RecordCount(), 1);

    std::vector<RowHistory> shown;
    {
        RowHistoryRecorder recorder(history, rows, "2012-03-02", {});
        shown = recorder.Record(rows);
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].trend, -1);
    EXPECT_EQ(shown[0].previousPrice, "9.00");
    EXPECT_EQ(shown[0].lowestPrice, "8.50");
    EXPECT_EQ(shown[0].highestPrice, "9.00");
    EXPECT_EQ(shown[1].lowestPrice, "");  // no item id: not recorded
    EXPECT_EQ(shown[2].previousPrice, "");
    EXPECT_EQ(shown[2].lowestPrice, "3.00");
    EXPECT_EQ(history->RecordCount(), 3);
    EXPECT_EQ(history->Records("111")->back().lastCents, 850);

    // Rows that changed since they were scraped (another item, another price) show nothing,
    // and are recorded as they are.
    for (const ItemRecord& changed : {Row("333", "4.00"), Row("111", "7.00")}) {
        {
            RowHistoryRecorder recorder(history, {Row("111", "8.00")}, "2012-03-03", {});
            EXPECT_TRUE(recorder.Record({changed}).empty());
        }
        EXPECT_EQ(history->Records(changed[kItemId])->back().day, "2012-03-03");
        EXPECT_EQ(FormatCents(history->Records(changed[kItemId])->back().lastCents),
                  changed[kPriceNumber]);
    }
}

}  // namespace
}  // namespace kelvo
