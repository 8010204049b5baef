// SPDX-License-Identifier: GPL-3.0-or-later
// Rounds over the watch list in-process against kelvo-market: how many items a round takes and
// in which order, the spacing between checks, one round at a time, stopping, the pause after a
// blocked round on a clock of the test's, and memory and descriptors over a thousand checks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "data/PriceHistory.h"
#include "data/WatchList.h"
#include "market/Catalog.h"
#include "search/CheckRound.h"
#include "search/SearchQuery.h"
#include "support/Descriptors.h"
#include "support/MarketProcess.h"
#include "support/RawHttpServer.h"
#include "support/Sanitizers.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using test_support::OpenDescriptors;

using namespace std::chrono_literals;
using test_support::MarketProcess;

// The ids of the first `count` catalog items that a search of their item link shows as their
// own row (checked once here, so that the tests below stand on items that are found).
std::vector<std::string> FoundItems(const Endpoints& endpoints,
                                    const std::filesystem::path& dataDirectory, std::size_t count) {
    const std::filesystem::path probe = dataDirectory / "probe";
    std::filesystem::create_directories(probe);
    std::vector<std::string> ids;
    WatchList list(probe);
    for (const market::CatalogItem& item : market::DefaultCatalog().Items()) {
        if (ids.size() == count) break;
        list.Add(item.id, "", "2026-01-01", std::nullopt);
        CheckRound round(endpoints, probe, RoundSettings::ForDataDirectory(probe, endpoints));
        const RoundReport report = round.Run();
        if (report.checks.size() == 1 && report.checks[0].outcome == WatchOutcome::Ok)
            ids.push_back(item.id);
        list.Remove(item.id);
    }
    return ids;
}

class WatchRoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::ClearProxyEnvironment();
        std::filesystem::create_directories(m_data);
    }

    MarketProcess& Market(std::vector<std::string> options = {}) {
        auto market = std::make_unique<MarketProcess>(
            KELVO_MARKET_PATH, m_temp.Path() / ("state" + std::to_string(m_markets.size())),
            std::move(options));
        EXPECT_TRUE(market->Ready()) << "kelvo-market printed no settings";
        m_markets.push_back(std::move(market));
        return *m_markets.back();
    }

    RoundSettings Settings(const Endpoints& endpoints) const {
        RoundSettings settings = RoundSettings::ForDataDirectory(m_data, endpoints);
        settings.spacing = 0ms;
        settings.search.history = nullptr;  // the history has tests of its own
        return settings;
    }

    // Adds `count` ids the marketplace does not know (their checks find the item gone).
    void AddUnknownItems(WatchList& list, int count) {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(list.Add(std::to_string(9000000000LL + i), "", "2026-01-01", std::nullopt),
                      WatchAddResult::Added);
    }

    test_support::TempDir m_temp;  // declared first: it goes after the marketplaces stopped
    const std::filesystem::path m_data = m_temp.Path() / "data";
    std::vector<std::unique_ptr<MarketProcess>> m_markets;
};

std::vector<std::string> IdsOf(const std::vector<WatchCheck>& checks) {
    std::vector<std::string> ids;
    for (const WatchCheck& c : checks) ids.push_back(c.itemId);
    return ids;
}

TEST_F(WatchRoundTest, ALongListIsCheckedFiftyAtATimeOldestFirst) {
    const Endpoints endpoints = Market().GetEndpoints();
    WatchList list(m_data);
    AddUnknownItems(list, 10000);

    std::vector<std::string> expected;
    for (int i = 0; i < 50; ++i) expected.push_back(std::to_string(9000000000LL + i));
    const RoundReport first = CheckRound(endpoints, m_data, Settings(endpoints)).Run();
    EXPECT_EQ(first.end, RoundEnd::Done);
    EXPECT_EQ(IdsOf(first.checks), expected);
    for (const WatchCheck& c : first.checks) EXPECT_EQ(c.outcome, WatchOutcome::Gone);

    // The next round takes the next fifty: those were never checked.
    const RoundReport second = CheckRound(endpoints, m_data, Settings(endpoints)).Run();
    ASSERT_EQ(second.checks.size(), 50u);
    EXPECT_EQ(second.checks.front().itemId, "9000000050");
    EXPECT_EQ(second.checks.back().itemId, "9000000099");
    const std::optional<std::vector<WatchEntry>> entries = list.Entries();
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 10000u);  // gone items are kept
    EXPECT_EQ((*entries)[0].outcome, WatchOutcome::Gone);
    EXPECT_FALSE((*entries)[0].checkedDay.empty());
    EXPECT_FALSE((*entries)[100].outcome);
}

TEST_F(WatchRoundTest, ChecksAreSpacedAndStopCutsTheWaitShort) {
    const Endpoints endpoints = Market().GetEndpoints();
    WatchList list(m_data);
    AddUnknownItems(list, 3);

    RoundSettings spaced = Settings(endpoints);
    spaced.spacing = 400ms;
    std::vector<std::chrono::steady_clock::time_point> ends;
    const RoundReport report = CheckRound(endpoints, m_data, spaced).Run([&](const WatchCheck&) {
        ends.push_back(std::chrono::steady_clock::now());
    });
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_GE(ends[1] - ends[0], 400ms);
    EXPECT_GE(ends[2] - ends[1], 400ms);

    // An hour between checks: Stop() after the first ends the round at once.
    spaced.spacing = 1h;
    CheckRound round(endpoints, m_data, spaced);
    const RoundReport stopped = round.Run([&](const WatchCheck&) { round.Stop(); });
    EXPECT_EQ(stopped.end, RoundEnd::Stopped);
    EXPECT_EQ(stopped.checks.size(), 1u);
}

TEST_F(WatchRoundTest, OneRoundAtATimePerDataDirectory) {
    const Endpoints endpoints = Market().GetEndpoints();
    WatchList list(m_data);
    AddUnknownItems(list, 1);
    {
        const WatchRoundLock other(m_data);
        ASSERT_EQ(other.GetState(), WatchRoundLock::State::Held);
        const RoundReport busy = CheckRound(endpoints, m_data, Settings(endpoints)).Run();
        EXPECT_EQ(busy.end, RoundEnd::Busy);
        EXPECT_TRUE(busy.checks.empty());
    }
    EXPECT_EQ(CheckRound(endpoints, m_data, Settings(endpoints)).Run().checks.size(), 1u);
}

// A blocked round pauses the rounds for twice the interval, a blocked round after the pause for
// twice that, up to a day; a round that gets answers lifts the pause.
TEST_F(WatchRoundTest, ABlockedRoundPausesTheRoundsUntilOneGetsThrough) {
    const Endpoints plain = Market().GetEndpoints();
    const Endpoints blocked = Market({"--fault", "item=captcha"}).GetEndpoints();
    WatchList list(m_data);
    AddUnknownItems(list, 2);

    std::int64_t now = 1'700'000'000;
    auto run = [&](const Endpoints& endpoints) {
        RoundSettings settings = Settings(endpoints);
        settings.interval = 6h;
        settings.clock = [&] { return now; };
        return CheckRound(endpoints, m_data, settings).Run();
    };
    struct Step {
        const Endpoints* market;
        std::int64_t advance;  // seconds since the step before
        RoundEnd end;
        std::int64_t pause;      // the pause after the round, in hours (0: none)
        std::int64_t nextRound;  // seconds until the next round is due
    };
    const Step steps[] = {
        {&blocked, 0, RoundEnd::Blocked, 12, 12 * 3600},
        {&plain, 12 * 3600 - 1, RoundEnd::Paused, 12, 1},
        {&blocked, 1, RoundEnd::Blocked, 24, 24 * 3600},
        {&blocked, 24 * 3600, RoundEnd::Blocked, 24, 24 * 3600},  // never more than a day
        {&plain, 24 * 3600, RoundEnd::Done, 0, 6 * 3600},
        {&plain, 1, RoundEnd::Done, 0, 6 * 3600},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        now += step.advance;
        const RoundReport report = run(*step.market);
        EXPECT_EQ(report.end, step.end);
        EXPECT_EQ(report.pause.intervalSeconds, step.pause * 3600);
        EXPECT_EQ(report.nextRound.count(), step.nextRound);
        if (step.end == RoundEnd::Blocked) {
            ASSERT_EQ(report.checks.size(), 1u);  // the round ends at its first item
            EXPECT_EQ(report.checks[0].outcome, WatchOutcome::Blocked);
            EXPECT_EQ(report.pause.blockedAt, now);
        }
        if (step.end == RoundEnd::Paused) {
            EXPECT_TRUE(report.checks.empty());
        }
        const std::optional<WatchPause> stored = list.Pause();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->intervalSeconds, step.pause * 3600);
    }
}

// What one number of the process says in /proc/self/status ("VmRSS:" in kB).
long StatusNumber(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name)) return std::stol(line.substr(name.size()));
    return -1;
}

TEST_F(WatchRoundTest, MemoryAndDescriptorsStayFlatOverAThousandChecks) {
    const Endpoints endpoints = Market().GetEndpoints();
    const std::vector<std::string> ids = FoundItems(endpoints, m_temp.Path(), 5);
    ASSERT_EQ(ids.size(), 5u);
    WatchList list(m_data);
    for (const std::string& id : ids)
        ASSERT_EQ(list.Add(id, "", "2026-01-01", std::nullopt), WatchAddResult::Added);
    RoundSettings settings = Settings(endpoints);
    settings.search.history = PriceHistory::ForDataDirectory(m_data);  // the whole road

    int checks = 0;
    auto rounds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const RoundReport report = CheckRound(endpoints, m_data, settings).Run();
            ASSERT_EQ(report.end, RoundEnd::Done);
            for (const WatchCheck& c : report.checks) ASSERT_EQ(c.outcome, WatchOutcome::Ok);
            checks += static_cast<int>(report.checks.size());
        }
    };
    rounds(10);  // the caches, the history's store and libcurl's first use settle
    const std::size_t descriptors = OpenDescriptors();
    const long rss = StatusNumber("VmRSS:");
    rounds(190);
    EXPECT_EQ(checks, 1000);
    EXPECT_LE(OpenDescriptors(), descriptors + 2);
    // The sanitizers keep freed memory a while.
    const long boundKb = test_support::kSanitized ? 512 << 10 : 32 << 10;
    EXPECT_LE(StatusNumber("VmRSS:") - rss, boundKb);
}

}  // namespace
}  // namespace kelvo
