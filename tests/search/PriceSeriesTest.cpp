// SPDX-License-Identifier: GPL-3.0-or-later
// The price series of an item against a real store: the day's band, last and paid price, the
// days' places on the axis with their gaps, and the lowest price ever with its day.
#include <gtest/gtest.h>

#include <filesystem>

#include "search/PriceSeries.h"
#include "support/PriceDays.h"
#include "support/TempDir.h"

namespace kelvo {
namespace {

using namespace std::chrono_literals;

PriceSighting Seen(const std::string& id, std::int64_t price,
                   std::optional<std::int64_t> shipping = std::nullopt,
                   std::optional<std::int64_t> rebate = std::nullopt) {
    PriceSighting s;
    s.itemId = id;
    s.priceCents = price;
    s.shippingCents = shipping;
    s.rebateCents = rebate;
    return s;
}

class PriceSeriesTest : public ::testing::Test {
protected:
    PriceSeries Load(const std::string& id) {
        const std::optional<PriceSeries> series = LoadPriceSeries(history, id);
        EXPECT_TRUE(series);
        return series.value_or(PriceSeries{});
    }

    test_support::TempDir dir;
    PriceHistory history{dir.Path() / kPriceHistoryFileName};
};

TEST(DayNumberTest, OnlyRealDatesInTheStoresForm) {
    const struct {
        const char* text;
        std::optional<std::int32_t> day;
    } cases[] = {
        {"1970-01-01", 0},   {"1970-01-02", 1},  {"1969-12-31", -1}, {"2012-02-29", 15399},
        {"2013-02-29", {}},  {"2012-13-01", {}}, {"2012-00-10", {}}, {"2012-3-01", {}},
        {"2012-03-01 ", {}}, {"2012/03/01", {}}, {"20a2-03-01", {}}, {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(DayNumber(c.text), c.day) << c.text;
}

TEST_F(PriceSeriesTest, OneDayIsOnePointWithItsPaidPrice) {
    // Two searches on one day: the band spans both, the last one's price, shipping and cash-back
    // make the paid price.
    ASSERT_FALSE(history.Record({Seen("111", 19900, 1000, 250)}, "2026-12-13").empty());
    ASSERT_FALSE(history.Record({Seen("111", 18900, 500, 300)}, "2026-12-13").empty());
    const PriceSeries series = Load("111");
    ASSERT_EQ(series.points.size(), 1u);
    const PricePoint& p = series.points[0];
    EXPECT_EQ(p.record.day, "2026-12-13");
    EXPECT_EQ(p.record.lowestCents, 18900);
    EXPECT_EQ(p.record.highestCents, 19900);
    EXPECT_EQ(p.record.lastCents, 18900);
    EXPECT_EQ(p.paidCents, 18900 + 500 - 300);
    EXPECT_EQ(p.dayNumber, *DayNumber("2026-12-13"));
    EXPECT_EQ(series.lowestCents, 18900);
    EXPECT_EQ(series.lowestDay, "2026-12-13");
}

TEST_F(PriceSeriesTest, NoShippingOrCashBackCountsNothing) {
    ASSERT_TRUE(history.RecordDays({{"2026-01-01", {Seen("1", 5000)}},
                                    {"2026-01-02", {Seen("1", 5000, 800)}},
                                    {"2026-01-03", {Seen("1", 5000, std::nullopt, 700)}},
                                    {"2026-01-04", {Seen("1", 5000, 0, 0)}}}));
    const PriceSeries series = Load("1");
    ASSERT_EQ(series.points.size(), 4u);
    const std::int64_t paid[] = {5000, 5800, 4300, 5000};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(series.points[i].paidCents, paid[i]) << i;
}

TEST_F(PriceSeriesTest, GapsStayGapsAndTheLatestLowestDayCounts) {
    ASSERT_TRUE(history.RecordDays({{"2026-02-27", {Seen("1", 3000), Seen("2", 10)}},
                                    {"2026-02-28", {Seen("1", 2500)}},
                                    {"2026-03-09", {Seen("1", 2600)}},
                                    {"2026-03-10", {Seen("1", 2500)}}}));
    const PriceSeries series = Load("1");
    ASSERT_EQ(series.points.size(), 4u);
    EXPECT_EQ(series.points[1].dayNumber - series.points[0].dayNumber, 1);
    EXPECT_EQ(series.points[2].dayNumber - series.points[1].dayNumber, 9);  // March 1 to 8 unseen
    // The lowest price twice: the later day is named, as the list's price tip names it.
    EXPECT_EQ(series.lowestCents, 2500);
    EXPECT_EQ(series.lowestDay, "2026-03-10");
    EXPECT_EQ(Load("2").points.size(), 1u);  // the other item's day stays its own
}

TEST_F(PriceSeriesTest, TenYearsOfDays) {
    constexpr int kDays = 3650;
    ASSERT_TRUE(
        history.RecordDays(test_support::DailySightings("42", 2016y / 12 / 14, kDays, [](int i) {
            // The lowest price on day 2000 only.
            return Seen("", i == 2000 ? 999 : 20000 + i % 97, i % 3 ? 1000 : 0, i % 5 ? 0 : 500);
        })));
    const PriceSeries series = Load("42");
    ASSERT_EQ(series.points.size(), std::size_t{kDays});
    for (std::size_t i = 1; i < series.points.size(); ++i)
        ASSERT_EQ(series.points[i].dayNumber, series.points[i - 1].dayNumber + 1) << i;
    EXPECT_EQ(series.points.front().record.day, "2016-12-14");
    EXPECT_EQ(series.points.back().record.day, "2026-12-11");  // 2020-02-29 and 2024-02-29 between
    EXPECT_EQ(series.points[3].paidCents, 20003 + 0 - 0);
    EXPECT_EQ(series.points[5].paidCents, 20005 + 1000 - 500);
    EXPECT_EQ(series.lowestCents, 999);
    EXPECT_EQ(series.lowestDay, series.points[2000].record.day);
}

TEST_F(PriceSeriesTest, NothingRecordedAndAStoreThatCannotBeRead) {
    // No store yet: nothing recorded (and none is created by reading).
    EXPECT_TRUE(Load("1").points.empty());
    EXPECT_FALSE(std::filesystem::exists(history.File()));
    // A store name that is a link is refused: the series cannot be read.
    std::filesystem::create_symlink(dir.Path() / "elsewhere.db", history.File());
    EXPECT_FALSE(LoadPriceSeries(history, "1"));
}

TEST(BuildPriceSeriesTest, ARecordWithoutADateHasNoPlace) {
    std::vector<PriceRecord> records(3);
    records[0].day = "2026-01-01";
    records[0].lowestCents = records[0].lastCents = 500;
    records[1].day = "someday";
    records[1].lowestCents = 1;  // would be the lowest
    records[2].day = "2026-01-02";
    records[2].lowestCents = records[2].lastCents = 700;
    const PriceSeries series = BuildPriceSeries(records);
    ASSERT_EQ(series.points.size(), 2u);
    EXPECT_EQ(series.points[1].record.day, "2026-01-02");
    EXPECT_EQ(series.lowestCents, 500);
    EXPECT_EQ(series.lowestDay, "2026-01-01");
}

}  // namespace
}  // namespace kelvo
