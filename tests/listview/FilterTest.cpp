// SPDX-License-Identifier: GPL-3.0-or-later
// The list's own filter: it shows the rows its owner's predicate accepts in their order, keeps the
// others for later, and selection, sorting, appending and printing all work on the shown rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "listview/GfxListDefs.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"

namespace kelvo {
namespace {

// Rows "r0", "r1", ... with their number in cell 1.
void AddRows(CGfxListView& list, int from, int count) {
    std::vector<std::string> names, numbers;
    for (int i = from; i < from + count; ++i) {
        names.push_back("r" + std::to_string(i));
        numbers.push_back(std::to_string(i));
    }
    list.AppendRows(names.size(), 2, [&](std::size_t row, int cell) -> std::string_view {
        return cell == 0 ? names[row] : numbers[row];
    });
}

std::string Shown(const CGfxListView& list) {
    std::string names;
    for (int row = 0; row < list.GetItemCount(); ++row)
        names += std::string(list.GetItemText(row, 0)) + " ";
    return names;
}

std::string Selected(const CGfxListView& list) {
    std::string names;
    for (const int row : list.GetSelectedItems())
        names += std::string(list.GetItemText(row, 0)) + " ";
    return names;
}

// The predicate of an owner: rows whose number is even.
auto EvenRows(const CGfxListView& list) {
    return [&list](int kept) {
        return std::stoi(std::string(list.GetKeptItemText(kept, 1))) % 2 == 0;
    };
}

class ListFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.InsertColumn(0, "name", 0, 50, ColumnId{0});
        list.InsertColumn(1, "number", 0, 50, ColumnId{1});
        AddRows(list, 0, 8);
    }
    CGfxListView list;
};

TEST_F(ListFilterTest, PassesTheModelCheckerThroughEveryChange) {
    QAbstractItemModelTester tester(list.GetListModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.SetRowFilter(EvenRows(list));
    AddRows(list, 8, 5);
    list.InsertItem(1, "new");
    list.SetItemText(1, 1, "1");  // shown until the filter is set again
    EXPECT_EQ(Shown(list), "r0 new r2 r4 r6 r8 r10 r12 ");
    list.SortRowsByNumber(1, false, false);
    EXPECT_EQ(Shown(list), "r12 r10 r8 r6 r4 r2 new r0 ");
    list.DeleteItem(6);
    list.SetRowFilter(EvenRows(list));
    EXPECT_EQ(Shown(list), "r12 r10 r8 r6 r4 r2 r0 ");
    list.SetRowFilter(nullptr);
    EXPECT_EQ(Shown(list), "r12 r11 r10 r9 r8 r7 r6 r5 r4 r3 r2 r1 r0 ");
    list.SetRowFilter([](int) { return false; });
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetKeptItemCount(), 13);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetKeptItemCount(), 0);
}

TEST_F(ListFilterTest, SortingOrdersTheHiddenRowsToo) {
    list.SetRowFilter(EvenRows(list));
    EXPECT_EQ(Shown(list), "r0 r2 r4 r6 ");
    list.SortRowsByNumber(1, false, false);
    EXPECT_EQ(Shown(list), "r6 r4 r2 r0 ");
    list.SetRowFilter(nullptr);  // the hidden rows come back in the same order
    EXPECT_EQ(Shown(list), "r7 r6 r5 r4 r3 r2 r1 r0 ");
    list.SetRowFilter(EvenRows(list));
    list.OnColumnClick(0);  // a header click on this plain list: its texts, ascending
    EXPECT_EQ(Shown(list), "r0 r2 r4 r6 ");
    list.SetRowFilter(nullptr);
    EXPECT_EQ(Shown(list), "r0 r1 r2 r3 r4 r5 r6 r7 ");
}

TEST_F(ListFilterTest, SelectionAndFocusStayWithTheRowsThatStayShown) {
    for (const int row : {2, 3, 4}) list.SetItemState(row, GLIS_SELECTED, GLIS_SELECTED);
    list.SetItemState(4, GLIS_FOCUSED, GLIS_FOCUSED);
    list.SetRowFilter(EvenRows(list));
    EXPECT_EQ(Selected(list), "r2 r4 ");
    EXPECT_EQ(list.GetItemText(list.GetFocusedItem(), 0), "r4");
    list.SortRowsByNumber(1, false, false);
    EXPECT_EQ(Selected(list), "r4 r2 ");
    EXPECT_EQ(list.GetItemText(list.GetFocusedItem(), 0), "r4");
    list.SetRowFilter(nullptr);  // r3 left the selection when it was hidden
    EXPECT_EQ(Selected(list), "r4 r2 ");
}

TEST_F(ListFilterTest, AppendedRowsAreFilteredAndPrintingSeesTheShownRows) {
    CGfxListView all;
    all.InsertColumn(0, "name", 0, 50, ColumnId{0});
    all.InsertColumn(1, "number", 0, 50, ColumnId{1});
    for (int i = 0; i < 400; i += 2) AddRows(all, i, 1);  // the even rows alone
    list.DeleteAllItems();
    list.SetRowFilter(EvenRows(list));
    AddRows(list, 0, 400);
    EXPECT_EQ(list.GetItemCount(), 200);
    EXPECT_EQ(Shown(list), Shown(all));

    QImage page(827, 1169, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    all.OnBeginPrinting(page);
    const int pages = all.GetPrintPageCount();
    all.OnEndPrinting();
    list.OnBeginPrinting(page);
    EXPECT_EQ(list.GetPrintPageCount(), pages);
    EXPECT_GT(pages, 1);
    list.OnEndPrinting();
}

// The number of a row's cell: parsed once per row text, following the row through sorts and
// filters, parsed again when a cell of the row changes; rows without one have none.
std::atomic<int> g_parses = 0;  // a long list's rows are asked about on two threads
std::optional<std::int64_t> CountedNumber(std::string_view text) {
    ++g_parses;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::stoll(std::string(text));
}

TEST_F(ListFilterTest, NumbersAreParsedOncePerRowAndForgottenWhenTheRowChanges) {
    CGfxListModel& model = *list.GetListModel();
    const auto number = [&](const char* name) -> std::optional<std::int64_t> {
        for (int kept = 0; kept < list.GetKeptItemCount(); ++kept)
            if (list.GetKeptItemText(kept, 0) == name) return model.KeptNumber(kept);
        ADD_FAILURE() << name;
        return std::nullopt;
    };
    EXPECT_EQ(model.KeptNumber(0), std::nullopt);  // no parser yet
    g_parses = 0;
    model.SetNumberCell(1, CountedNumber);
    list.SetItemText(3, 1, "none");
    EXPECT_EQ(number("r5"), 5);
    EXPECT_EQ(number("r3"), std::nullopt);
    list.SortRowsByNumber(1, false, false);  // the numbers move with their rows
    list.SetRowFilter([&](int kept) { return model.KeptNumber(kept).value_or(1) % 2 == 0; });
    EXPECT_EQ(Shown(list), "r6 r4 r2 r0 ");
    EXPECT_EQ(number("r5"), 5);
    EXPECT_EQ(number("r3"), std::nullopt);
    EXPECT_EQ(g_parses, 8);  // each row once, the row without a number too

    list.SetItemText(0, 1, "7");  // r6, shown first, changes its number
    EXPECT_EQ(number("r6"), 7);
    list.SetItemText(0, 1, "");
    EXPECT_EQ(number("r6"), std::nullopt);
    list.SetItemText(0, 0, "r6");  // another cell of the row: asked again, the same answer
    EXPECT_EQ(number("r6"), std::nullopt);
    EXPECT_EQ(g_parses, 11);

    model.SetNumberCell(1, CountedNumber);  // the same reading keeps every number
    EXPECT_EQ(number("r5"), 5);
    EXPECT_EQ(g_parses, 11);
    model.SetNumberCell(0, CountedNumber);  // another cell: read again ("r5" is no number)
    EXPECT_EQ(number("r5"), std::nullopt);
    model.SetNumberCell(1, nullptr);
    EXPECT_EQ(number("r5"), std::nullopt);
    EXPECT_EQ(g_parses, 12);
}

// A long list is asked about in two halves at once: the shown rows come out in their order all
// the same, each asked about once, with their numbers parsed on either thread.
TEST(ListFilterLong, ShowsTheAcceptedRowsInOrder) {
    CGfxListView list;
    list.InsertColumn(0, "name", 0, 50, ColumnId{0});
    list.InsertColumn(1, "number", 0, 50, ColumnId{1});
    constexpr int kRows = 50001;
    AddRows(list, 0, kRows);
    list.SortRowsByNumber(1, false, false);  // kept row k holds number kRows - 1 - k
    CGfxListModel& model = *list.GetListModel();
    model.SetNumberCell(1, CountedNumber);
    g_parses = 0;
    list.SetRowFilter([&](int kept) { return model.KeptNumber(kept).value_or(1) % 3 == 0; });
    ASSERT_EQ(list.GetItemCount(), (kRows + 2) / 3);
    for (int row = 0; row < list.GetItemCount(); ++row)
        ASSERT_EQ(list.GetItemText(row, 1), std::to_string(kRows - 1 - 3 * row - 2)) << row;
    EXPECT_EQ(g_parses, kRows);
}

}  // namespace
}  // namespace kelvo
