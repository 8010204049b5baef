// SPDX-License-Identifier: GPL-3.0-or-later
// The flat model: Qt's model checker through fills, edits, sorts and removals, and the compact
// row storage.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <memory>

#include "art/QtText.h"
#include "listview/GfxListDefs.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

using test_support::Gbk;

TEST(ListModel, PassesTheModelCheckerThroughEveryChange) {
    CGfxListView list;  // the model as the view uses it, with a selection model attached
    CGfxListModel& model = *list.GetListModel();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 4; ++i) list.InsertColumn(i, "c" + std::to_string(i), 0, 50, ColumnId{i});
    list.InsertItem(0, "b");
    list.InsertItem(0, "a");
    list.InsertItem(99, "z");  // past the end: appended
    EXPECT_EQ(list.GetItemText(2, 0), "z");
    const std::vector<test_support::ResultRow> rows = test_support::GeneratedRows(50);
    test_support::AppendRows(list, rows);
    EXPECT_EQ(model.rowCount(), 53);
    EXPECT_EQ(model.data(model.index(3, 2)).toString(), toQString(rows[0][2]));
    list.SetItemText(5, 3, Gbk("返还"));
    EXPECT_EQ(model.data(model.index(5, 3)).toString(), QStringLiteral("返还"));
    list.SetItemState(4, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
    list.OnColumnClick(3);
    list.SortRows([&](int a, int b) { return list.GetItemText(a, 0) < list.GetItemText(b, 0); });
    list.DeleteItem(0);
    list.DeleteColumn(2);
    list.DeleteAllItems();
    EXPECT_EQ(model.rowCount(), 0);
    list.DeleteAllItems();
}

TEST(ListModel, CellsByNumberGrowAndKeepTheirBytes) {
    CGfxListModel model;
    model.InsertRow(0, "first", 7);
    EXPECT_EQ(model.Cell(0, 0), "first");
    EXPECT_EQ(model.Cell(0, 5), "");
    EXPECT_EQ(model.ItemData(0), 7u);
    ASSERT_TRUE(model.SetCell(0, 5, std::string("a\0b\xFF", 4)));
    EXPECT_EQ(model.Cell(0, 5), std::string_view("a\0b\xFF", 4));
    EXPECT_EQ(model.Cell(0, 0), "first");
    ASSERT_TRUE(model.SetCell(0, 0, ""));
    EXPECT_EQ(model.Cell(0, 0), "");
    EXPECT_EQ(model.Cell(0, 5), std::string_view("a\0b\xFF", 4));
    EXPECT_FALSE(model.SetCell(1, 0, "x"));
    EXPECT_FALSE(model.SetCell(0, -1, "x"));
    EXPECT_EQ(model.Cell(-1, 0), "");
    // The row's block: its texts plus one 32-bit count and one end offset per cell.
    EXPECT_EQ(model.TextBlockBytes(), 4 + 6 * 4 + 4u);
}

TEST(ListModel, OrdersMustBePermutationsAndCarryPersistentIndexes) {
    CGfxListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.InsertColumn(0, {"h", 0, ColumnId{0}});
    for (const char* t : {"a", "b", "c"}) model.InsertRow(model.RowCount(), t, 0);
    // Not permutations: nothing changes.
    EXPECT_FALSE(model.ApplyOrder({2, 2, 0}).has_value());
    EXPECT_FALSE(model.ApplyOrder({0, 1}).has_value());
    EXPECT_EQ(model.Cell(0, 0), "a");
    const QPersistentModelIndex a = model.index(0, 0);
    // A proxy of the model (a second user of it) keeps its own persistent index on its row.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    const QPersistentModelIndex proxyA = proxy.index(0, 0);
    EXPECT_TRUE(model.ApplyOrder({2, 0, 1}).has_value());
    EXPECT_EQ(model.Cell(0, 0), "c");
    EXPECT_EQ(a.row(), 1);
    EXPECT_EQ(proxyA.row(), 1);
    EXPECT_EQ(proxy.index(0, 0).data().toString(), QStringLiteral("c"));
    // The new row of each current row comes back: c, a, b become a, b, c.
    EXPECT_EQ(model.ApplyOrder({1, 2, 0}), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(model.Cell(0, 0), "a");
    EXPECT_EQ(a.row(), 0);
    EXPECT_EQ(model.OrderByText(0, false), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(model.OrderByKeys(std::vector<std::int32_t>{5, 5, 1}, true),
              (std::vector<int>{2, 0, 1}));
}

}  // namespace
}  // namespace kelvo
