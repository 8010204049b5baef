// SPDX-License-Identifier: GPL-3.0-or-later
// The header's divider lock: fixed-width columns refuse drags and double-clicks and keep the
// arrow cursor; other columns resize, but a drag never makes one narrower than 16 pixels, except
// the first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

// Fixture: four 100-pixel columns from a column manager, the third marked COLDEF_FIXEDWIDTH;
// header belongs to the list and must be fetched again whenever the list is replaced.
class ListHeaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        list = std::make_unique<CGfxListView>();
        list->resize(1000, 300);
        CGfxColumnManager* manager = list->CreateColumnManager();
        manager->AddColumnDef(ColumnId{0}, "first", std::nullopt, 0, 100, 0);
        manager->AddColumnDef(ColumnId{1}, "free", std::nullopt, 0, 100, 0);
        manager->AddColumnDef(ColumnId{2}, "fixed", std::nullopt, 0, 100, COLDEF_FIXEDWIDTH);
        manager->AddColumnDef(ColumnId{3}, "last", std::nullopt, 0, 100, 0);
        manager->SetDefaultColumns(
            std::vector<ColumnId>{ColumnId{0}, ColumnId{1}, ColumnId{2}, ColumnId{3}});
        list->ApplyColumnManager();
        list->show();
        // Section positions and mapToGlobal are only meaningful once the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
        header = list->GetHeaderCtrl();
    }
    QWidget* Surface() { return header->viewport(); }
    // The x of the section's right edge in viewport coordinates, where its resize grip lies.
    int Divider(int position) {
        return header->sectionViewportPosition(position) + header->sectionSize(position);
    }
    // Builds the mouse event at the header's vertical middle and delivers it synchronously to the
    // viewport, so the held buttons and the acting button can be given separately, as in a real
    // drag where moves carry LeftButton as held and NoButton as acting.
    void Send(QEvent::Type type, int x, Qt::MouseButtons buttons, Qt::MouseButton button) {
        const QPointF local(x, header->height() / 2);
        QMouseEvent event(type, local, Surface()->mapToGlobal(local), button, buttons, {});
        QApplication::sendEvent(Surface(), &event);
    }
    void Hover(int x) { Send(QEvent::MouseMove, x, Qt::NoButton, Qt::NoButton); }
    // Presses on the divider at x, drags by dx in small steps, releases.
    void Drag(int x, int dx) {
        Hover(x);
        Send(QEvent::MouseButtonPress, x, Qt::LeftButton, Qt::LeftButton);
        // Ten moves let the header follow the pointer step by step; with dx -145 the integer
        // division gives -14, -29, … and ends at exactly -145.
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            Send(QEvent::MouseMove, x + dx * i / steps, Qt::LeftButton, Qt::NoButton);
        Send(QEvent::MouseButtonRelease, x + dx, Qt::NoButton, Qt::LeftButton);
    }
    // Checks the attribute as well as the shape, so a split cursor counts only when one was set on
    // the header itself.
    bool SplitCursor() {
        return header->testAttribute(Qt::WA_SetCursor) &&
               header->cursor().shape() == Qt::SplitHCursor;
    }

    std::unique_ptr<CGfxListView> list;
    CGfxHeaderCtrl* header = nullptr;
};

TEST_F(ListHeaderTest, FreeColumnsResizeButNotBelowSixteenPixels) {
    // Hovering comes first because the resize allowance and cursor are judged from the pointer's
    // position.
    Hover(Divider(1));
    EXPECT_TRUE(SplitCursor());
    EXPECT_TRUE(header->IsResizeAllowed());
    Drag(Divider(1), 50);
    EXPECT_EQ(list->GetColumnWidth(1), 150);
    // 150 - 145 would be 5 pixels; the width must stop at 16 or more yet stay under 40.
    Drag(Divider(1), -145);
    EXPECT_GE(list->GetColumnWidth(1), 16) << "refused below 16 pixels";
    EXPECT_LT(list->GetColumnWidth(1), 40) << "but followed the pointer down to there";
    // The first column may be narrowed to nothing.
    Drag(Divider(0), -100);
    // The first column goes from 100 to exactly 0, matching the zero minimumSectionSize checked
    // later.
    EXPECT_EQ(list->GetColumnWidth(0), 0);
}

TEST_F(ListHeaderTest, FixedColumnsRefuseDragsAndDoubleClicks) {
    // Every offset within 15 pixels either side of the fixed divider is refused.
    for (int offset : {-15, -3, 0, 4, 15}) {
        SCOPED_TRACE(offset);
        Hover(Divider(2) + offset);
        EXPECT_FALSE(header->IsResizeAllowed());
        EXPECT_FALSE(SplitCursor()) << "the arrow cursor near a fixed column's divider";
        EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
    }
    // 20 pixels past it, resizing is allowed again.
    Hover(Divider(2) + 20);
    EXPECT_TRUE(header->IsResizeAllowed());
    Drag(Divider(2), 60);
    EXPECT_EQ(list->GetColumnWidth(2), 100);
    Drag(Divider(2), -60);
    EXPECT_EQ(list->GetColumnWidth(2), 100);
    Hover(Divider(2));
    // Press, release, double-click, release: the sequence a real double-click sends.
    Send(QEvent::MouseButtonPress, Divider(2), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, Divider(2), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonDblClick, Divider(2), Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, Divider(2), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(list->GetColumnWidth(2), 100) << "no auto-size";
    // The owner may still set its width.
    list->SetColumnWidth(2, 70);
    EXPECT_EQ(list->GetColumnWidth(2), 70);
}

TEST_F(ListHeaderTest, ColumnsInsertedAndDeletedLaterKeepTheRuleOfTheirColumn) {
    // A free column inserted before the fixed one moves it to position 3; deleting the first one
    // moves it back to 2. The fixed rule follows the column, never the position.
    list->InsertColumn(0, "new", 0, 50, ColumnId{9});
    // After the insertion the fixed column sits at position 3, and only that position is Fixed.
    const QHeaderView::ResizeMode inserted[] = {QHeaderView::Interactive, QHeaderView::Interactive,
                                                QHeaderView::Interactive, QHeaderView::Fixed,
                                                QHeaderView::Interactive};
    for (int p = 0; p < 5; ++p) EXPECT_EQ(header->sectionResizeMode(p), inserted[p]) << p;
    // Position 1 now holds "first", so the fixed column returns to position 2.
    ASSERT_TRUE(list->DeleteColumn(1));
    const QHeaderView::ResizeMode deleted[] = {QHeaderView::Interactive, QHeaderView::Interactive,
                                               QHeaderView::Fixed, QHeaderView::Interactive};
    for (int p = 0; p < 4; ++p) EXPECT_EQ(header->sectionResizeMode(p), deleted[p]) << p;
}

// The fixture's list is replaced with the result list's columns, and header is fetched again
// because the old one went with the old list.
TEST_F(ListHeaderTest, TheResultListsColumnsAllKeepTheirWidths) {
    list = std::make_unique<CGfxListView>();
    list->resize(1200, 400);
    test_support::SetUpResultColumns(*list);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    header = list->GetHeaderCtrl();
    std::vector<int> before;
    for (int p = 0; p < 19; ++p) before.push_back(list->GetColumnWidth(p));
    // Each pair of drags ends where it started, so a width can differ afterwards only if one drag
    // was clamped or refused while the other was not.
    for (int p = 1; p <= 7; ++p) {
        Drag(Divider(p), -40);
        Drag(Divider(p), 40);
    }
    for (int p = 0; p < 19; ++p)
        EXPECT_EQ(list->GetColumnWidth(p), before[static_cast<std::size_t>(p)]) << p;
    EXPECT_EQ(header->minimumSectionSize(), 0);
    EXPECT_FALSE(header->stretchLastSection());
    EXPECT_FALSE(list->isSortingEnabled());
}

}  // namespace
}  // namespace kelvo
