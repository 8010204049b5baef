// SPDX-License-Identifier: GPL-3.0-or-later
// The list's geometry, hit tests, mouse and keys, and its notifications to the owner.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

// Before each test, a 1200x500 list gets the result columns and 60 generated rows, and is then
// shown with focus. The focus lets key clicks reach it, and showing it lays out the cell
// rectangles that every hit test here relies on.
class ListBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<CGfxListView>();
        list->resize(1200, 500);
        test_support::SetUpResultColumns(*list);
        test_support::AppendRows(*list, test_support::GeneratedRows(60));
        // An ASSERT inside SetUp stops the test when the window cannot be shown with focus, since
        // every keyboard check below would then fail for that reason alone.
        ASSERT_TRUE(test_support::ShowWithFocus(*list));
    }
    // Returns the centre of a cell in viewport coordinates, the point the mouse helpers click. If
    // the cell has no rectangle, it records a failure and returns the centre of an empty QRect.
    QPoint CellCentre(int row, int position) {
        QRect r;
        EXPECT_TRUE(list->GetCellRect(row, position, &r));
        return r.center();
    }
    // Sends a key press and release to the list widget itself, not to its viewport.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(list.get(), key, modifiers);
    }

    std::unique_ptr<CGfxListView> list;
};

TEST_F(ListBehaviourTest, AScreenReaderReadsTheShownColumnsInTheirOrder) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list.get());
    ASSERT_NE(iface, nullptr);
    QAccessibleTableInterface* table = iface->tableInterface();
    ASSERT_NE(table, nullptr);
    // The lambda reads the column descriptions again on every call, so later calls see a column
    // whose width has since changed.
    const auto captions = [&] {
        QStringList names;
        for (int c = 0; c < table->columnCount(); ++c) names << table->columnDescription(c);
        return names;
    };
    // The eight columns the user sees (the zero-width data columns are not there), the paid
    // price right after the price, as the header shows them.
    EXPECT_EQ(captions(),
              QString::fromUtf8("推荐 价格&运费 到手价 返还 商品名称 掌柜 销量 消保").split(u' '));
    // The count matches the 60 rows the fixture appended.
    EXPECT_EQ(table->rowCount(), 60);
    // Each cell says its words, on one line; the same interface each time it is asked.
    list->SetItemText(0, kPriceText, test_support::Gbk("￥25.00\r\n运费:10.00"));
    // Accessible column 1 is the price column: its rect is compared with GetCellRect at
    // kPriceText, and its header is the second caption.
    QAccessibleInterface* price = table->cellAt(0, 1);
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(QAccessible::Name), QStringLiteral("￥25.00 运费:10.00"));
    EXPECT_EQ(price->tableCellInterface()->columnHeaderCells().value(0)->text(QAccessible::Name),
              QStringLiteral("价格&运费"));
    QRect cell;
    ASSERT_TRUE(list->GetCellRect(0, kPriceText, &cell));
    // The accessible rect is in screen coordinates: the top-left of the viewport cell rect goes
    // through mapToGlobal, and the size is unchanged.
    EXPECT_EQ(price->rect(), QRect(list->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
    // A column the user widens into view joins the table where the header shows it.
    list->SetColumnWidth(kShippingFee, 60);
    EXPECT_EQ(captions().size(), 9);
    EXPECT_EQ(captions().last(), QStringLiteral("运费"));
    // Without its owner's words a cell says its text.
    list->SetRowPresenter(nullptr);
    list->SetItemText(0, kSellerNick, "ab");
    // Accessible column 5 is the seller column, the sixth caption.
    EXPECT_EQ(table->cellAt(0, 5)->text(QAccessible::Name), QStringLiteral("ab"));
    // Selection both ways.
    EXPECT_TRUE(table->selectRow(3));
    EXPECT_TRUE(table->isRowSelected(3));
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{3});
}

// With 37-pixel rows, row 3 starts at y = 3 * 37 = 111.
TEST_F(ListBehaviourTest, RowsAreThirtySevenPixelsAndHitTestsFindCells) {
    EXPECT_EQ(list->visualRect(list->GetListModel()->index(3, 1)).height(), 37);
    EXPECT_EQ(list->GetRowRect(3).top(), 3 * 37);
    int position = -1;
    EXPECT_EQ(list->HitTestItem(CellCentre(2, 4), &position), 2);
    EXPECT_EQ(position, 4);
    // The band under a row belongs to the row for HitTestItem, not for HitTestCell.
    const QPoint band(CellCentre(2, 4).x(), list->GetRowRect(2).top() + 36);
    EXPECT_EQ(list->HitTestItem(band, &position), 2);
    QRect cell;
    EXPECT_EQ(list->HitTestCell(band, &position, &cell), -1);
    EXPECT_EQ(list->HitTestCell(CellCentre(2, 4), &position, &cell), 2);
    EXPECT_EQ(cell.height(), 35);
    // Points below the viewport, or right of its width, hit no row and give -1.
    EXPECT_EQ(list->HitTestItem(QPoint(5, list->viewport()->height() + 50), &position), -1);
    EXPECT_EQ(list->HitTestCell(QPoint(list->viewport()->width() + 3, 10), &position, &cell), -1);
    // Cell rectangles: none for a column of 4 pixels or less.
    EXPECT_TRUE(list->GetCellRect(0, 4, &cell));
    EXPECT_EQ(cell.height(), 36);
    // Position 0 is a zero-width column in the result layout, so it has no rectangle.
    EXPECT_FALSE(list->GetCellRect(0, 0, &cell));
    // The width threshold is between 4 and 5 pixels: 4 gives no rectangle, 5 does.
    list->SetColumnWidth(8, 4);
    EXPECT_FALSE(list->GetCellRect(0, 8, &cell));
    list->SetColumnWidth(8, 5);
    EXPECT_TRUE(list->GetCellRect(0, 8, &cell));
    EXPECT_FALSE(list->GetCellRect(0, kCellCount, &cell));  // no such column
    // EnsureColumnVisible returns false for the zero-width position 0 and true for the shown
    // position 4.
    EXPECT_FALSE(list->EnsureColumnVisible(0));
    EXPECT_TRUE(list->EnsureColumnVisible(4));
}

// The first click on row 3 selects it, focuses it and sets the focus column. A second click on the
// same row moves only the column. With no editable column, no edit request is made.
TEST_F(ListBehaviourTest, ClicksMoveTheFocusCellAndAskForEditorsOnlyOnEditableCells) {
    QSignalSpy edits(list.get(), &CGfxListView::cellEditRequested);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(3, 4));
    EXPECT_EQ(list->GetFocusedItem(), 3);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{3});
    EXPECT_EQ(list->GetFocusColumn(), 4);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(3, 5));
    EXPECT_EQ(list->GetFocusColumn(), 5) << "the focused row clicked again: only the column moves";
    EXPECT_EQ(edits.count(), 0);
    // Make the title column editable: a click on the focused row's cell asks for the editor, the
    // first click on another row only focuses it.
    list->GetColumnManager()
        ->GetColumnDef(list->GetColumnManager()->FindColumnDef(ColumnId{7}))
        .flags |= COLDEF_EDIT;
    list->ApplyColumnManager();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(3, 4));
    ASSERT_EQ(edits.count(), 1);
    // The signal carries the row, the position and the column's edit flags.
    EXPECT_EQ(edits[0][0].toInt(), 3);
    EXPECT_EQ(edits[0][1].toInt(), 4);
    EXPECT_EQ(edits[0][2].value<std::uint32_t>(), COLDEF_EDIT);
    // Row 5 is not the focused row, so this click only focuses it and the edit count stays at 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(5, 4));
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(list->GetFocusedItem(), 5);
}

TEST_F(ListBehaviourTest, ArrowKeysMoveTheFocusColumnAndStopAtTheEdges) {
    list->SetItemState(2, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
    list->SetFocusColumn(0);
    // Left at position 0 stays at 0 and leaves the focused row alone; Right at position 18 stays
    // at 18.
    Key(Qt::Key_Left);
    EXPECT_EQ(list->GetFocusColumn(), 0);
    EXPECT_EQ(list->GetFocusedItem(), 2);
    Key(Qt::Key_Right);
    EXPECT_EQ(list->GetFocusColumn(), 1);
    list->SetFocusColumn(18);
    Key(Qt::Key_Right);
    EXPECT_EQ(list->GetFocusColumn(), 18);
    // Up and down still move the focused row, here from 2 to 3.
    Key(Qt::Key_Down);
    EXPECT_EQ(list->GetFocusedItem(), 3) << "other keys move rows as usual";
}

TEST_F(ListBehaviourTest, EnterSendsTheDoubleClickNoticeOrOpensTheEditor) {
    QSignalSpy notices(list.get(), &CGfxListView::doubleClickNotify);
    QSignalSpy edits(list.get(), &CGfxListView::cellEditRequested);
    list->SetItemState(1, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
    list->SetFocusColumn(4);
    // With no editable column, Return sends the double-click notice instead of opening an editor.
    // Key_Enter does the same below.
    Key(Qt::Key_Return);
    EXPECT_EQ(notices.count(), 1) << "no editable column in the result list";
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(list->GetFocusedItem(), 1);
    // The notice's first argument is the control id, here overridden to 1234.
    list->SetCtrlIdOverride(1234);
    Key(Qt::Key_Enter);
    ASSERT_EQ(notices.count(), 2);
    EXPECT_EQ(notices[1][0].toInt(), 1234);
    // Once the focused column is a combo column, Return asks for the editor with COLDEF_COMBO, and
    // the notice count stays at 2.
    list->GetColumnManager()
        ->GetColumnDef(list->GetColumnManager()->FindColumnDef(ColumnId{7}))
        .flags |= COLDEF_COMBO;
    list->ApplyColumnManager();
    Key(Qt::Key_Return);
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][2].value<std::uint32_t>(), COLDEF_COMBO);
    EXPECT_EQ(notices.count(), 2);
}

TEST_F(ListBehaviourTest, DoubleAndRightClicksReachTheOwner) {
    QSignalSpy doubles(list.get(), &CGfxListView::listDoubleClicked);
    QSignalSpy rights(list.get(), &CGfxListView::rightButtonPressed);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, CellCentre(4, 5));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles[0][0].toInt(), 4);
    EXPECT_EQ(doubles[0][1].toInt(), 5);
    // The right button: the owner hears of it before the list selects the row.
    int selectedWhenAsked = -2;
    // This slot is connected after the spy. It reads the selection while the signal fires and
    // still sees row 4 from the double click, so the signal comes before row 6 is selected.
    QObject::connect(list.get(), &CGfxListView::rightButtonPressed, list.get(),
                     [&] { selectedWhenAsked = list->GetFirstSelectedItem(); });
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, CellCentre(6, 5));
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, CellCentre(6, 5));
    ASSERT_EQ(rights.count(), 1);
    EXPECT_EQ(rights[0][0].toInt(), 6);
    EXPECT_EQ(rights[0][1].toInt(), 5);
    EXPECT_EQ(selectedWhenAsked, 4);
    // Below the rows: no row.
    QTest::mousePress(list->viewport(), Qt::RightButton, {},
                      QPoint(300, list->viewport()->height() - 2));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       QPoint(300, list->viewport()->height() - 1));
}

TEST_F(ListBehaviourTest, TheViewsOwnCopySelectAllAndTypeAheadAreOff) {
    // Control-C leaves the clipboard as it was, Control-A leaves the single selection, and typed
    // characters do not move the focused row.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    list->SetItemState(2, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{2});
    QTest::keyClicks(list.get(), QStringLiteral("1abc"));
    EXPECT_EQ(list->GetFocusedItem(), 2);
}

// The subclass counts every query and answers only cell-format queries, giving red text.
class QueryingList : public CGfxListView {
public:
    int asked = 0;

protected:
    // Returns 1 with the flags and colour filled in for NTEX_CELLFORMAT, and 0 for any other code.
    int OnExInfoQuery(ExInfo& info) override {
        ++asked;
        if (info.code != NTEX_CELLFORMAT) return 0;
        info.flags = EXF_TEXTCOLOR;
        info.textColor = Qt::red;
        return 1;
    }
};

TEST(ListOwner, WithoutACallbackTheListAsksItsSubclass) {
    QueryingList list;
    list.InsertColumn(0, "a", 0, 100, ColumnId{0});
    list.InsertColumn(1, "b", 0, 100, ColumnId{1});
    list.InsertItem(0, "x");
    list.SetItemText(0, 1, "y");
    list.resize(300, 200);
    // grab() paints the viewport off screen, which is enough to trigger cell-format queries
    // without showing the window.
    list.viewport()->grab();
    EXPECT_GT(list.asked, 0);
    ExInfo info;
    info.code = NTEX_SETVALUE;
    // With no callback, SendExInfo returns the override's 0 for this code.
    EXPECT_EQ(list.SendExInfo(info), 0);
    list.SetExInfoCallback([](CGfxListView*, ExInfo&) { return 7; });
    EXPECT_EQ(list.SendExInfo(info), 7) << "the callback takes precedence";
}

TEST(ListOwner, StatesAndScrollBars) {
    CGfxListView list;
    list.InsertColumn(0, "a", 0, 2000, ColumnId{0});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The 2000-pixel column is wider than the 300-pixel list, yet the horizontal bar stays
    // disabled until rows exist.
    EXPECT_FALSE(list.horizontalScrollBar()->isEnabled()) << "GLS_SCROLLBARS: none while empty";
    for (int i = 0; i < 5; ++i) list.InsertItem(i, std::to_string(i));
    EXPECT_TRUE(list.horizontalScrollBar()->isEnabled());
    // Index -1 applies the state to every row.
    list.SetItemState(-1, GLIS_SELECTED, GLIS_SELECTED);
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<int>{0, 1, 2, 3, 4}));
    // The mask picks which bits change: focus, cut and the state-image bits, where 0x2000 is the
    // value passed. Selection is outside the mask, so row 3 keeps it.
    list.SetItemState(3, GLIS_FOCUSED | GLIS_CUT | 0x2000,
                      GLIS_FOCUSED | GLIS_CUT | GLIS_STATEIMAGEMASK);
    EXPECT_EQ(list.GetItemState(3, ~0u), GLIS_SELECTED | GLIS_FOCUSED | GLIS_CUT | 0x2000);
    // Clearing the selection also drops the focus from row 3, because that row was selected. The
    // cut and state-image bits stay.
    list.ClearSelection();
    EXPECT_TRUE(list.GetSelectedItems().empty());
    EXPECT_EQ(list.GetFocusedItem(), -1) << "the focused row was selected";
    EXPECT_EQ(list.GetItemState(3, ~0u), GLIS_CUT | 0x2000);
    list.DeleteAllItems();
    EXPECT_FALSE(list.horizontalScrollBar()->isEnabled());
}

}  // namespace
}  // namespace kelvo
