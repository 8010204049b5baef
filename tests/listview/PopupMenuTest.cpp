// SPDX-License-Identifier: GPL-3.0-or-later
// The owner-drawn popup menu: images from the menu toolbar strip for the commands it holds,
// greyed-out items for commands without a handler, separators 6 pixels high.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <optional>

#include "ResourceIds.h"
#include "listview/GfxPopupMenu.h"

namespace kelvo {
namespace {

// Command ids stored as action data. The strip has images for kCut and kPaste but none for
// kOpenRow or kSort.
constexpr int kCut = 57635, kCopy = 57634, kPaste = 57637, kOpenRow = 61448, kSort = 61451;

// Reports whether any pixel in the rect, clipped to the image, differs from its top-left pixel,
// meaning something was drawn on a plain background.
bool HasInk(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    const QRgb first = image.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != first) return true;
    return false;
}

TEST(PopupMenuTest, ImagesForStripCommandsAndGreyedCommandsWithoutAHandler) {
    CGfxPopupMenu menu;
    // The command goes into the action's data, which is what image lookup and UpdateMenuUI match
    // on.
    const auto add = [&](const char* text, int command) {
        QAction* action = menu.addAction(QString::fromLatin1(text));
        action->setData(command);
        return action;
    };
    QAction* open = add("Open row", kOpenRow);
    QAction* separator = menu.addSeparator();
    QAction* cut = add("Cut\tCtrl+X", kCut);
    QAction* copy = add("Copy", kCopy);
    QMenu* more = menu.addMenu(QStringLiteral("More"));
    QAction* paste = more->addAction(QStringLiteral("Paste"));
    paste->setData(kPaste);
    QAction* sort = add("Sort", kSort);
    menu.setDefaultAction(open);

    // An id beside the strip's own does not load.
    EXPECT_FALSE(menu.LoadToolBarImages(res::IDB_MENU_TOOLBAR + 1));
    ASSERT_TRUE(menu.LoadToolBarImages(res::IDB_MENU_TOOLBAR));
    EXPECT_EQ(menu.ImageSize(), QSize(16, 16));
    EXPECT_EQ(menu.ImageIndexOf(57600), 0);
    EXPECT_EQ(menu.ImageIndexOf(kCut), 3);
    EXPECT_EQ(menu.ImageIndexOf(kPaste), 5);
    EXPECT_EQ(menu.ImageIndexOf(kOpenRow), -1);
    // Only actions whose command has a strip image receive an icon, including those inside the
    // "More" sub-menu.
    menu.ConvertToOwnerDraw(&menu);
    EXPECT_FALSE(cut->icon().isNull());
    EXPECT_FALSE(copy->icon().isNull());
    EXPECT_FALSE(paste->icon().isNull()) << "sub-menus are converted too";
    EXPECT_TRUE(open->icon().isNull());
    EXPECT_TRUE(sort->icon().isNull());

    // The target handles the open, cut and paste commands; copy and sort have no handler.
    CGfxPopupMenu::UpdateMenuUI(&menu, [](int command) -> std::optional<bool> {
        if (command == kOpenRow || command == kCut || command == kPaste) return true;
        return std::nullopt;
    });
    EXPECT_TRUE(open->isEnabled());
    EXPECT_TRUE(cut->isEnabled());
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(sort->isEnabled());

    menu.popup(QPoint(200, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.actionGeometry(separator).height(), 6);
    const QImage image = menu.grab().toImage();
    // Setting KELVO_TEST_GRABS saves the rendered menu there for inspection.
    const QString pngDir = qEnvironmentVariable("KELVO_TEST_GRABS");
    if (!pngDir.isEmpty()) image.save(pngDir + QStringLiteral("/popup-menu.png"));
    // The image box is a square as high as the item at its left edge.
    const auto box = [&](QAction* action) {
        const QRect r = menu.actionGeometry(action);
        return QRect(r.left() + 1, r.top() + 1, r.height() - 2, r.height() - 2);
    };
    EXPECT_TRUE(HasInk(image, box(cut)));
    EXPECT_TRUE(HasInk(image, box(copy)));
    EXPECT_FALSE(HasInk(image, box(open)));
    EXPECT_FALSE(HasInk(image, box(sort)));
    menu.hide();
}

}  // namespace
}  // namespace kelvo
