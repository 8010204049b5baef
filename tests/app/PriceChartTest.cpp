// SPDX-License-Identifier: GPL-3.0-or-later
// The price chart on a screen of device pixel ratio 2: the axes' steps and marks, the series
// drawn at the device's pixels in the program's colours, a long history reduced to the screen
// without losing a day that stands out, the pointer's day, and the window as it reads a store
// (one day and no day say so; Esc closes it).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <filesystem>

#include "app/ChartAxes.h"
#include "app/PriceChart.h"
#include "app/PriceChartDlg.h"
#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "support/OffscreenApplication.h"
#include "support/PriceDays.h"
#include "support/TempDir.h"

namespace kelvo::app {
namespace {

using namespace std::chrono_literals;

[[maybe_unused]] const bool kApplication =
    test_support::UseOffscreenApplication(test_support::OffscreenScreen{3200, 2000, 2});

constexpr int kRatio = 2;

// Saves `image` as NAME.png under KELVO_TEST_GRABS, when it is set, for a person to look at.
void Keep(const QImage& image, const char* name) {
    if (const char* dir = std::getenv("KELVO_TEST_GRABS"))
        image.save(QString::fromStdString((std::filesystem::path(dir) / name).string() + ".png"));
}

// The series of `count` days from 2016-12-14: the last price and the paid price of day i.
PriceSeries Series(int count, const std::function<std::int64_t(int)>& last,
                   const std::function<std::int64_t(int)>& paid) {
    std::vector<PriceRecord> records;
    for (int i = 0; i < count; ++i) {
        PriceRecord& r = records.emplace_back();
        r.day = test_support::DayAfter(2016y / 12 / 14, i);
        r.lastCents = last(i);
        r.lowestCents = r.lastCents - 500;
        r.highestCents = r.lastCents + 500;
        r.rebateCents = r.lastCents - paid(i);  // the cash-back that makes the paid price
    }
    return BuildPriceSeries(records);
}

// The device pixels of exactly `colour` in rows y0 to y1 (logical, clipped to the image).
int CountColour(const QImage& image, const QColor& colour, qreal y0 = 0, qreal y1 = 1e9) {
    const int from = std::max(0, static_cast<int>(y0 * kRatio));
    const int to = std::min(image.height(), static_cast<int>(y1 * kRatio) + 1);
    int count = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF);
    return count;
}

QImage Shot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ChartAxesTest, MoneyStepsAReaderCounts) {
    const struct {
        std::int64_t min, max;
        int maxSteps;
        MoneyAxis expected;
    } cases[] = {
        {13204, 27000, 8, {12000, 28000, 2000}},  // 120 to 280 yuan in steps of 20
        {19900, 19900, 6, {18500, 21000, 500}},   // one price: widened by a tenth around it
        {1234, 1250, 5, {1150, 1350, 50}},        // narrower than a yuan: widened to one
        {0, 99, 4, {0, 100, 50}},
        {-300, 700, 5, {-500, 1000, 500}},  // a cash-back above the price
        {5, 5, 2, {-100, 100, 100}},
    };
    for (const auto& c : cases) {
        const MoneyAxis axis = MoneyAxisFor(c.min, c.max, c.maxSteps);
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        EXPECT_EQ(axis.lowCents, c.expected.lowCents);
        EXPECT_EQ(axis.highCents, c.expected.highCents);
        EXPECT_EQ(axis.stepCents, c.expected.stepCents);
        EXPECT_LE(axis.lowCents, c.min);
        EXPECT_GE(axis.highCents, c.max);
        EXPECT_LE((axis.highCents - axis.lowCents) / axis.stepCents, c.maxSteps);
    }
    // Fewer than two steps cannot hold a range around zero.
    EXPECT_EQ(MoneyAxisFor(5, 5, 1).stepCents, MoneyAxisFor(5, 5, 2).stepCents);
    EXPECT_EQ(MoneyLabel(12000, 2000), "120");
    EXPECT_EQ(MoneyLabel(1150, 50), "11.50");
    EXPECT_EQ(MoneyLabel(-250, 50), "-2.50");
    EXPECT_EQ(MoneyLabel(-400, 200), "-4");
}

TEST(ChartAxesTest, DayMarksOnCalendarDays) {
    const std::int32_t first = *DayNumber("2016-12-14");
    const struct {
        std::int32_t first, last;
        int maxMarks;
        std::vector<std::string> labels;
        DayMarks::Label label;
    } cases[] = {
        {first - 1, first + 1, 10, {"12-13", "12-14", "12-15"}, DayMarks::kMonthDay},
        {first, first + 9, 4, {"12-19"}, DayMarks::kMonthDay},  // Mondays
        {first,
         first + 364,
         8,
         {"2017-01", "2017-03", "2017-05", "2017-07", "2017-09", "2017-11"},
         DayMarks::kYearMonth},
        {first,
         first + 3649,
         10,
         {"2017", "2018", "2019", "2020", "2021", "2022", "2023", "2024", "2025", "2026"},
         DayMarks::kYear},
        {first, first + 3649, 4, {"2020", "2025"}, DayMarks::kYear},
    };
    for (const auto& c : cases) {
        const DayMarks marks = DayMarksFor(c.first, c.last, c.maxMarks);
        std::vector<std::string> labels;
        for (const std::int32_t day : marks.days) labels.push_back(DayLabel(day, marks.label));
        EXPECT_EQ(labels, c.labels) << c.last - c.first;
        EXPECT_EQ(marks.label, c.label);
    }
    EXPECT_EQ(DayText(0), "1970-01-01");
    EXPECT_EQ(DayText(first), "2016-12-14");
}

TEST(PriceChartTest, LinesAreDrawnAtTheDevicesPixelsInTheProgramsColours) {
    CPriceChart chart;
    chart.resize(600, 360);
    // The last price flat at 200.00, the paid price a little lower.
    chart.SetSeries(Series(
        60, [](int) { return 20000; }, [](int i) { return 19000 + 10 * i; }));
    const QImage shot = Shot(chart);
    Keep(shot, "chart-lines-dpr2");
    ASSERT_EQ(shot.size(), QSize(600 * kRatio, 360 * kRatio));
    const qreal y = chart.PositionOf(0, 20000).y();
    // A 1.5-pixel line is three device pixels: its middle row is the colour itself, across the
    // plot, where a picture drawn at 1x and scaled up would have blurred or stepped edges.
    EXPECT_GE(CountColour(shot, CPriceChart::kLastColour, y - 1, y + 1),
              static_cast<int>(chart.PlotRect().width() * kRatio * 0.9));
    EXPECT_GE(CountColour(shot, CPriceChart::kPaidColour), 200);
    EXPECT_GE(CountColour(shot, CPriceChart::kLowestColour), 50);  // the dashed lowest price
}

TEST(PriceChartTest, ALongHistoryKeepsEveryDayThatStandsOut) {
    CPriceChart chart;
    chart.resize(500, 300);  // 3650 days on about 900 device pixels
    chart.SetSeries(Series(
        3650, [](int i) { return i == 1234 ? 40000 : 20000; },
        [](int i) { return i == 2345 ? 5000 : 19000; }));
    const QImage shot = Shot(chart);
    Keep(shot, "chart-3650-dpr2");
    const qreal spike = chart.PositionOf(1234, 40000).y();
    const qreal dip = chart.PositionOf(2345, 5000).y();
    EXPECT_GE(CountColour(shot, CPriceChart::kLastColour, spike - 1, spike + 1), 2);
    EXPECT_GE(CountColour(shot, CPriceChart::kPaidColour, dip - 1, dip + 1), 2);
}

TEST(PriceChartTest, ThePointerShowsTheNearestDay) {
    CPriceChart chart;
    chart.resize(600, 360);
    chart.SetSeries(Series(
        30, [](int i) { return 20000 + i; }, [](int i) { return 19000 + i; }));
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // A little right of day 10, through the window as the pointer's moves arrive.
    const QPointF at = chart.PositionOf(10, 20010) + QPointF(3, 0);
    QTest::mouseMove(chart.windowHandle(), at.toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return chart.HoveredPoint() >= 0; }, 5000));
    EXPECT_EQ(chart.HoveredPoint(), 10);
    const QStringList lines = chart.HoverText().split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("2016-12-24"));
    EXPECT_EQ(lines[1], toQString(text::kPriceTipLowest) + QStringLiteral(" ") +
                            toQString(text::kYuanSign) + QStringLiteral("195.10  ") +
                            toQString(text::kPriceTipHighest) + QStringLiteral(" ") +
                            toQString(text::kYuanSign) + QStringLiteral("205.10"));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("190.10"))) << lines[3].toStdString();
    Keep(Shot(chart), "chart-hover-dpr2");
    // Past either end: the first or the last day.
    chart.HoverAt(-50);
    EXPECT_EQ(chart.HoveredPoint(), 0);
    chart.HoverAt(5000);
    EXPECT_EQ(chart.HoveredPoint(), 29);
}

class PriceChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(history.RecordDays({{"2026-12-01", {Seen("111", 20000), Seen("222", 9900)}},
                                        {"2026-12-02", {Seen("111", 19500)}},
                                        {"2026-12-09", {Seen("111", 21000)}}}));
    }
    static PriceSighting Seen(const std::string& id, std::int64_t price) {
        PriceSighting s;
        s.itemId = id;
        s.priceCents = price;
        return s;
    }

    test_support::TempDir dir;
    PriceHistory history{dir.Path() / kPriceHistoryFileName};
    QWidget owner;
};

TEST_F(PriceChartWindowTest, TheWindowSaysWhatTheStoreHolds) {
    test_support::TempDir refused;
    std::filesystem::create_symlink(refused.Path() / "x", refused.Path() / kPriceHistoryFileName);
    const struct {
        const char* item;
        std::filesystem::path dataDirectory;
        std::size_t points;
        QString note;
    } cases[] = {
        {"111", dir.Path(), 3, {}},
        {"222", dir.Path(), 1,
         toQString(text::kChartOneDayFormat).arg(QStringLiteral("2026-12-01"))},
        {"333", dir.Path(), 0, toQString(text::kChartNoRecords)},
        {"111", refused.Path(), 0, toQString(text::kChartUnreadable)},
        {"111", {}, 0, toQString(text::kChartUnreadable)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item + (" in " + c.dataDirectory.string()));
        CPriceChartDlg chart(c.item, QStringLiteral("title"), c.dataDirectory, &owner);
        EXPECT_EQ(chart.Chart()->Series().points.size(), c.points);
        EXPECT_EQ(chart.Note()->text(), c.note);
        EXPECT_EQ(chart.Note()->isVisibleTo(&chart), !c.note.isEmpty());
    }
}

TEST_F(PriceChartWindowTest, OneWindowPerItemTitledByItAndEscClosesIt) {
    const QString title = QStringLiteral("Dress \u8fde\u8863\u88d9");
    QPointer<CPriceChartDlg> chart = CPriceChartDlg::Open("111", title, dir.Path(), &owner);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    EXPECT_EQ(chart->windowTitle(), title);
    EXPECT_TRUE(chart->isWindow());
    EXPECT_EQ(CPriceChartDlg::Open("111", title, dir.Path(), &owner), chart.data());
    QPointer<CPriceChartDlg> one = CPriceChartDlg::Open("222", title, dir.Path(), &owner);
    EXPECT_NE(one.data(), chart.data());
    Keep(Shot(*one), "chart-one-day-dpr2");
    Keep(Shot(*chart), "chart-window-dpr2");

    QTest::keyClick(chart->windowHandle(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(chart);  // closed and gone
    EXPECT_TRUE(one);
    delete one;
}

}  // namespace
}  // namespace kelvo::app
