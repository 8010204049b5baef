// SPDX-License-Identifier: GPL-3.0-or-later
// The report list with 100,000 rows from the page generator, offscreen, in three measures:
//  (a) sort: a header click on a text column (返还) and the owner's integer order on cell 12,
//      from the call until the shown view has processed the change, keys built inside the timed
//      region; beside std::stable_sort of (key, row) pairs with the same comparison, keys built
//      from the same texts inside the timed region. The larger of the two ratios is reported.
//  (b) paint: one repaint of the owner-drawn list (pictures included) beside a stock QTreeView
//      over a QStandardItemModel showing the same texts with the default delegate; both
//      1200x800, device pixel ratio 1, the result view's column widths, 37-pixel rows, the same
//      top row, medians of 31 after one untimed paint.
//  (c) memory: bytes the list's model holds for the rows (on the heap and in the blocks malloc
//      maps on their own, as the row array) beside the GBK bytes of their 19 cells.
//  (d) scale: the header click's sort of 1,000,000 rows per row beside the same sort of the
//      100,000 rows per row (a sort that costs n log n per row grows by about 1.2 between them),
//      interleaved in random order, medians of 7.
//  (e) filter: the result window's filter (a title text and a paid price range, through the
//      result view's predicate) applied to the 100,000 rows until the shown view has processed
//      the change, beside the owner's price order of the same rows in the same list (goal 0.5),
//      interleaved, medians of 11.
// Last lines, three decimals:  list-sort/floor=R  list-paint/stock=R  list-memory/text=R
// list-scale/linear=R  list-filter/sort=R
#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string_view>
#include <vector>

#include "Median.h"
#include "app/ResultRow.h"
#include "app/ResultRowFilter.h"
#include "art/QtText.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "listview/GfxSortKeys.h"
#include "listview/ResultListFixture.h"
#include "search/PaidPrice.h"
#include "search/ResultFilter.h"

namespace {

using namespace kelvo;
using bench::Median;
using Clock = std::chrono::steady_clock;
using test_support::ResultRow;

constexpr int kRows = 100000;
constexpr int kLargeRows = 1000000;
constexpr int kRebateColumn = 3;
constexpr int kPriceNumberCell = 12;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The floor: keys built from the texts, then a stable sort of (key, row) pairs.
double TextFloor(const std::vector<std::string_view>& texts, bool ascending) {
    const Clock::time_point start = Clock::now();
    struct Pair {
        std::string_view key;
        int row;
    };
    std::vector<Pair> pairs(texts.size());
    for (std::size_t r = 0; r < texts.size(); ++r) {
        std::string_view t = texts[r];
        pairs[r] = {t.substr(0, std::min(t.find('\0'), t.size())), static_cast<int>(r)};
    }
    if (ascending)
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return CompareNoCase(a.key, b.key) < 0;
        });
    else
        std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) {
            return CompareNoCase(b.key, a.key) < 0;
        });
    const double s = Seconds(start);
    if (pairs.empty() || pairs.front().row < 0) std::puts("");
    return s;
}

double IntFloor(const std::vector<std::string_view>& texts, bool ascending) {
    const Clock::time_point start = Clock::now();
    struct Pair {
        std::int32_t key;
        int row;
    };
    std::vector<Pair> pairs(texts.size());
    for (std::size_t r = 0; r < texts.size(); ++r)
        pairs[r] = {ReadDotNumeric(texts[r]), static_cast<int>(r)};
    if (ascending)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Pair& a, const Pair& b) { return a.key < b.key; });
    else
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Pair& a, const Pair& b) { return a.key > b.key; });
    const double s = Seconds(start);
    if (pairs.empty() || pairs.front().row < 0) std::puts("");
    return s;
}

std::vector<std::string_view> ColumnTexts(const CGfxListView& list, int position) {
    std::vector<std::string_view> texts(static_cast<std::size_t>(list.GetItemCount()));
    for (std::size_t r = 0; r < texts.size(); ++r)
        texts[r] = list.GetItemText(static_cast<int>(r), position);
    return texts;
}

// (a) Interleaved: the floor on the list's current order, then the list's own sort.
double SortRatio(CGfxListView& list) {
    constexpr int kRuns = 11;
    std::vector<double> textOurs, textFloor, intOurs, intFloor;
    bool ascending = false;  // the first header click on a sortable column sorts descending
    for (int i = 0; i < kRuns; ++i) {
        textFloor.push_back(TextFloor(ColumnTexts(list, kRebateColumn), ascending));
        const Clock::time_point start = Clock::now();
        list.OnColumnClick(kRebateColumn);
        QApplication::processEvents();
        textOurs.push_back(Seconds(start));
        ascending = !ascending;
    }
    for (int i = 0; i < kRuns; ++i) {
        const bool up = i % 2 == 0;
        intFloor.push_back(IntFloor(ColumnTexts(list, kPriceNumberCell), up));
        const Clock::time_point start = Clock::now();
        list.SortRowsByNumber(kPriceNumberCell, true, up);  // the owner's price order
        QApplication::processEvents();
        intOurs.push_back(Seconds(start));
    }
    const double text = Median(textOurs) / Median(textFloor);
    const double integer = Median(intOurs) / Median(intFloor);
    std::printf("sort text (返还): list %.2f ms, floor %.2f ms, ratio %.3f\n",
                Median(textOurs) * 1e3, Median(textFloor) * 1e3, text);
    std::printf("sort integer (cell 12): list %.2f ms, floor %.2f ms, ratio %.3f\n",
                Median(intOurs) * 1e3, Median(intFloor) * 1e3, integer);
    return std::max(text, integer);
}

// (d) The header click's sort per row on the large list beside the same on the small one.
double ScaleRatio(CGfxListView& small, CGfxListView& large) {
    constexpr int kRuns = 7;
    auto perRow = [](CGfxListView& list) {
        const Clock::time_point start = Clock::now();
        list.OnColumnClick(kRebateColumn);
        QApplication::processEvents();
        return Seconds(start) / list.GetItemCount();
    };
    std::mt19937 random(3);
    std::vector<double> smallTimes, largeTimes;
    for (int i = 0; i < kRuns; ++i) {
        if (random() % 2) {
            smallTimes.push_back(perRow(small));
            largeTimes.push_back(perRow(large));
        } else {
            largeTimes.push_back(perRow(large));
            smallTimes.push_back(perRow(small));
        }
    }
    std::printf("scale: %d rows %.1f ns a row, %d rows %.1f ns a row\n", small.GetItemCount(),
                Median(smallTimes) * 1e9, large.GetItemCount(), Median(largeTimes) * 1e9);
    return Median(largeTimes) / Median(smallTimes);
}

double RepaintMedian(QAbstractItemView& view) {
    constexpr int kRuns = 31;
    view.viewport()->repaint();  // untimed: caches warm
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const Clock::time_point start = Clock::now();
        view.viewport()->repaint();
        times.push_back(Seconds(start));
    }
    return Median(times);
}

// (b) The owner-drawn list beside Qt's stock list over the same texts.
double PaintRatio(CGfxListView& list, const std::vector<ResultRow>& rows) {
    const int top = kRows / 2;
    list.resize(1200, 800);
    QApplication::processEvents();
    list.scrollTo(list.GetListModel()->index(top, 0), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();

    QStandardItemModel model(kRows, test_support::kResultColumns);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 1; c <= 7; ++c)  // the shown columns; the data columns are hidden
            model.setItem(r, c,
                          new QStandardItem(toQString(
                              rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
    }
    auto* first = new QStandardItem();
    first->setSizeHint(QSize(0, 37));
    model.setItem(0, 0, first);
    QTreeView stock;
    stock.setModel(&model);
    stock.setUniformRowHeights(true);
    stock.setRootIsDecorated(false);
    stock.resize(1200, 800);
    stock.show();
    QApplication::processEvents();
    for (int c = 0; c < test_support::kResultColumns; ++c)
        stock.setColumnHidden(c, c == 0 || c > 7);
    const std::array<int, 7> widths = app::ResultColumnWidths(stock.viewport()->width(), true);
    for (int c = 1; c <= 7; ++c) stock.setColumnWidth(c, widths[static_cast<std::size_t>(c - 1)]);
    stock.scrollTo(model.index(top, 1), QAbstractItemView::PositionAtTop);
    QApplication::processEvents();

    if (list.viewport()->devicePixelRatioF() != 1.0 || stock.viewport()->devicePixelRatioF() != 1.0)
        std::fputs("bench_list: the screen's device pixel ratio is not 1\n", stderr);
    const int ourTop = list.indexAt(QPoint(5, 5)).row();
    const int stockTop = stock.indexAt(QPoint(5, 5)).row();
    const int ourHeight = list.visualRect(list.GetListModel()->index(top, 1)).height();
    const int stockHeight = stock.visualRect(model.index(top, 1)).height();
    std::printf("paint setup: top rows %d and %d, row heights %d and %d\n", ourTop, stockTop,
                ourHeight, stockHeight);

    std::vector<double> ours, theirs;
    for (int round = 0; round < 3; ++round) {  // interleaved rounds of 31
        ours.push_back(RepaintMedian(list));
        theirs.push_back(RepaintMedian(stock));
    }
    const double a = Median(ours), b = Median(theirs);
    std::printf("paint: list %.3f ms, stock %.3f ms\n", a * 1e3, b * 1e3);
    return a / b;
}

// (c) Heap bytes of the model's rows beside the bytes of their texts.
double MemoryRatio(const std::vector<ResultRow>& rows) {
    std::size_t textBytes = 0;
    for (const ResultRow& row : rows)
        for (const std::string& cell : row) textBytes += cell.size();
    // In use on the heap and in the blocks malloc maps on their own (the row array is one).
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const std::size_t before = inUse();
    auto* model = new CGfxListModel;
    model->AppendRows(rows.size(), test_support::kResultColumns,
                      [&](std::size_t r, int c) -> std::string_view {
                          return rows[r][static_cast<std::size_t>(c)];
                      });
    const std::size_t after = inUse();
    delete model;
    const double ratio = static_cast<double>(after - before) / static_cast<double>(textBytes);
    std::printf("memory: model %.1f MB for %.1f MB of text (%d rows)\n", (after - before) / 1e6,
                textBytes / 1e6, static_cast<int>(rows.size()));
    return ratio;
}

// (e) Applying a text and paid price filter beside the price order of the same list, whose rows
// carry their paid price in sub-item 19 as the result view's do.
double FilterRatio(const std::vector<ResultRow>& rows) {
    CGfxListView list;
    list.resize(1200, 800);
    test_support::SetUpResultColumns(list);
    std::vector<std::string> paid(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ItemRecord record;
        std::copy(rows[r].begin(), rows[r].end(), record.cells.begin());
        const std::optional<std::int64_t> cents = PaidPriceCents(record);
        paid[r] = cents ? FormatCents(*cents) : std::string();
    }
    list.AppendRows(rows.size(), kCellCount, [&](std::size_t r, int c) -> std::string_view {
        return c == kPaidPrice ? std::string_view(paid[r]) : rows[r][static_cast<std::size_t>(c)];
    });
    list.show();
    QApplication::processEvents();

    FilterChoice choice;
    choice.contains = test_support::Gbk("连衣裙");
    choice.minPaidCents = 5000;
    choice.maxPaidCents = 30000;
    const ResultFilter filter(choice);
    constexpr int kRuns = 11;
    std::vector<double> filterTimes, sortTimes;
    int shown = 0;
    for (int i = 0; i < kRuns; ++i) {
        list.SetRowFilter(nullptr);  // untimed: the whole list again
        QApplication::processEvents();
        Clock::time_point start = Clock::now();
        list.SortRowsByNumber(kPriceNumberCell, true, i % 2 == 0);
        QApplication::processEvents();
        sortTimes.push_back(Seconds(start));
        start = Clock::now();
        list.SetRowFilter(app::ListRowFilter(list, filter));
        QApplication::processEvents();
        filterTimes.push_back(Seconds(start));
        shown = list.GetItemCount();
    }
    std::printf("filter: %d of %d rows shown, filter %.2f ms, sort %.2f ms\n", shown,
                list.GetKeptItemCount(), Median(filterTimes) * 1e3, Median(sortTimes) * 1e3);
    return Median(filterTimes) / Median(sortTimes);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::vector<ResultRow> rows = test_support::GeneratedRows(kRows);
    const double memory = MemoryRatio(rows);

    CGfxListView list;
    list.resize(1200, 800);
    test_support::SetUpResultColumns(list);
    test_support::AppendRows(list, rows);
    list.show();
    QApplication::processEvents();
    const double sort = SortRatio(list);
    const double paint = PaintRatio(list, rows);

    CGfxListView large;
    large.resize(1200, 800);
    test_support::SetUpResultColumns(large);
    test_support::AppendRows(large, test_support::GeneratedRows(kLargeRows));
    large.show();
    QApplication::processEvents();
    const double scale = ScaleRatio(list, large);
    const double filter = FilterRatio(rows);

    std::printf("list-sort/floor=%.3f\n", sort);
    std::printf("list-paint/stock=%.3f\n", paint);
    std::printf("list-memory/text=%.3f\n", memory);
    std::printf("list-scale/linear=%.3f\n", scale);
    std::printf("list-filter/sort=%.3f\n", filter);
    return 0;
}
