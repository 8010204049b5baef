// SPDX-License-Identifier: GPL-3.0-or-later
// The cell tip of the result list's title column: shown only for a cut-off title, at the cell's
// text with the hint line under it, transparent for the pointer, hidden when the pointer leaves.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>

#include "art/QtText.h"
#include "kelvo/Texts.h"
#include "listview/GfxListTip.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

// The header position of the result list's title column, which the tests expect to show a tip for
// cut-off text.
constexpr int kTitle = 4;

class CellTipTest : public ::testing::Test {
protected:
    // Row 1 gets a short title that fits. Row 2 gets 40 'W's ahead of more text, so it outruns the
    // column and is cut.
    void SetUp() override {
        list = std::make_unique<CGfxListView>();
        list->resize(1200, 500);
        test_support::SetUpResultColumns(*list);
        test_support::AppendRows(*list, test_support::GeneratedRows(20));
        list->SetItemText(1, kTitle, test_support::Gbk("短标题"));
        list->SetItemText(2, kTitle,
                          test_support::Gbk(std::string(40, 'W') + "一个很长很长的商品标题"));
        // ShowWithFocus makes the list the active, focused window, which the focus check in the
        // first test relies on.
        ASSERT_TRUE(test_support::ShowWithFocus(*list));
        // Tips depend on GLS_CELLTIPS, which the result list's set-up must have turned on.
        ASSERT_TRUE(list->GetListStyle() & GLS_CELLTIPS);
    }
    // Sends a move with no button pressed straight to the viewport, in viewport coordinates with
    // the matching global point.
    void MoveTo(const QPoint& local) {
        QWidget* viewport = list->viewport();
        QMouseEvent move(QEvent::MouseMove, local, viewport->mapToGlobal(local), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    // The title cell as the hit test gives it (without the band under the row).
    QRect Cell(int row) {
        // GetCellRect gives the full cell. HitTestCell then overwrites it with the hit test's
        // rectangle for the cell's center, and it must report the same row.
        QRect cell;
        EXPECT_TRUE(list->GetCellRect(row, kTitle, &cell));
        int position = -1;
        EXPECT_EQ(list->HitTestCell(cell.center(), &position, &cell), row);
        return cell;
    }

    std::unique_ptr<CGfxListView> list;
};

TEST_F(CellTipTest, ACutTitleShowsTheTipOverItsTextAndAnUncutOneNone) {
    CGfxListTip* tip = list->GetCellTip();
    ASSERT_NE(tip, nullptr);
    MoveTo(Cell(1).center());
    EXPECT_FALSE(tip->isVisible()) << "a title that fits shows no tip";

    const QRect cell = Cell(2);
    MoveTo(cell.center());
    ASSERT_TRUE(tip->isVisible());
    const QString text = toQString(list->GetItemText(2, kTitle));
    EXPECT_EQ(tip->Text(), text);
    // The expected width is (title width in the list font + 3) × 1.2, truncated: a 300-pixel title
    // gives 303 × 1.2 = 363. The tip starts 5 pixels right of the cell and 1 pixel above it, and
    // is one pixel taller than the cell.
    const int textWidth = QFontMetrics(CGfxListView::ListFont()).horizontalAdvance(text);
    const QPoint cellTopLeft = list->viewport()->mapToGlobal(cell.topLeft());
    EXPECT_EQ(tip->geometry(), QRect(cellTopLeft.x() + 5, cellTopLeft.y() - 1,
                                     static_cast<int>((textWidth + 3) * 1.2), cell.height() + 1));
    // A tool-tip window that is transparent for input and shown without activation keeps the focus
    // and the pointer with the list beneath it.
    EXPECT_TRUE(tip->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_EQ(tip->windowType(), Qt::ToolTip) << "a window the window manager leaves alone";
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(tip->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QApplication::focusWidget(), list.get()) << "the tip takes no focus";
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "no pointer grab";

    // A thin border all round; inside it both lines: the title on the first, the hint from
    // y = 20 of the inside on.
    const QImage image = tip->grab().toImage();
    // Pixel (0,0) samples the border, and a pixel just inside the bottom-right corner samples the
    // background.
    const QRgb border = image.pixel(0, 0);
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    EXPECT_NE(border, background);
    for (const QPoint p : {QPoint(image.width() - 1, 0), QPoint(0, image.height() - 1),
                           QPoint(image.width() - 1, image.height() - 1),
                           QPoint(image.width() / 2, 0), QPoint(0, image.height() / 2)})
        EXPECT_EQ(image.pixel(p), border) << p.x() << "," << p.y();
    // Returns true when any pixel inside the side borders differs from the background between rows
    // top and bottom. It stops before the bottom border row.
    const auto inkRows = [&](int top, int bottom) {
        for (int y = top; y < bottom && y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                if (image.pixel(x, y) != background) return true;
        return false;
    };
    // Rows 1 to 18 hold the title and rows from 21 down hold the hint. Rows 19 and 20 are left
    // unchecked as the gap between the lines.
    EXPECT_TRUE(inkRows(1, 19));
    EXPECT_TRUE(inkRows(21, image.height()));
    // Setting KELVO_TEST_GRABS to a directory saves the grab there for inspection by eye.
    const QString pngDir = qEnvironmentVariable("KELVO_TEST_GRABS");
    if (!pngDir.isEmpty()) image.save(pngDir + QStringLiteral("/cell-tip.png"));

    // Over other columns, never a tip.
    MoveTo(QPoint(cell.left() - 30, cell.center().y()));
    EXPECT_FALSE(tip->isVisible());
    QRect other;
    ASSERT_TRUE(list->GetCellRect(2, 5, &other));
    // A 300-'W' text in column 5 is long enough to be cut, and still no tip appears outside the
    // title column.
    list->SetItemText(2, 5, test_support::Gbk(std::string(300, 'W')));
    MoveTo(other.center());
    EXPECT_FALSE(tip->isVisible());
}

// Each step shows the tip again and then sends one event that must hide it: leaving the cell, a
// Leave event, a key press or a scroll.
TEST_F(CellTipTest, MovesInsideTheCellKeepTheTipAndOnePixelOutHidesIt) {
    CGfxListTip* tip = list->GetCellTip();
    const QRect cell = Cell(2);
    MoveTo(cell.center());
    ASSERT_TRUE(tip->isVisible());
    MoveTo(cell.topLeft() + QPoint(1, 1));
    EXPECT_TRUE(tip->isVisible());
    // Three pixels below the hit rectangle's bottom edge is outside the cell.
    MoveTo(QPoint(cell.center().x(), cell.bottom() + 3));
    EXPECT_FALSE(tip->isVisible()) << "out of the cell";
    MoveTo(cell.center());
    ASSERT_TRUE(tip->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(tip->isVisible()) << "the pointer left the list";
    MoveTo(cell.center());
    ASSERT_TRUE(tip->isVisible());
    QTest::keyClick(list.get(), Qt::Key_Down);
    EXPECT_FALSE(tip->isVisible()) << "a key press";
    MoveTo(cell.center());
    ASSERT_TRUE(tip->isVisible());
    // A scroll of a single step is enough to hide the tip.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + 1);
    EXPECT_FALSE(tip->isVisible()) << "scrolling";
}

TEST_F(CellTipTest, ADoubleClickThroughTheTipReachesTheList) {
    CGfxListTip* tip = list->GetCellTip();
    const QRect cell = Cell(2);
    MoveTo(cell.center());
    ASSERT_TRUE(tip->isVisible());
    QSignalSpy doubleClicks(list.get(), &CGfxListView::listDoubleClicked);
    // The tip lets the pointer through (the window system then hands a double-click on it to
    // the list; the offscreen platform cannot stack windows, so the test delivers it there).
    ASSERT_TRUE(tip->windowFlags() & Qt::WindowTransparentForInput);
    // A point 10 pixels inside the tip's corner lies over row 2's title cell.
    const QPoint global = tip->geometry().topLeft() + QPoint(10, 10);
    ASSERT_TRUE(tip->geometry().contains(global));
    QWidget* under = list->viewport();
    QTest::mouseDClick(under, Qt::LeftButton, {}, under->mapFromGlobal(global));
    EXPECT_FALSE(tip->isVisible()) << "the button hides the tip";
    ASSERT_EQ(doubleClicks.count(), 1);
    // The signal carries the row first and the column second.
    EXPECT_EQ(doubleClicks[0][0].toInt(), 2);
    EXPECT_EQ(doubleClicks[0][1].toInt(), kTitle);
}

}  // namespace
}  // namespace kelvo
