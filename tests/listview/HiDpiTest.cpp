// SPDX-License-Identifier: GPL-3.0-or-later
// The result list on a screen of device pixel ratio 2: pictures are rendered at twice their size
// (sharp, not scaled up) and still combined with the row by AND, at their places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

#include "ResourceIds.h"
#include "art/KelvoArt.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

TEST(ListHiDpi, PicturesAtTheScreensScale) {
    CGfxListView list;
    list.resize(1200, 500);
    test_support::SetUpResultColumns(list);
    test_support::ResultRow row;
    row[1] = " ";
    row[13] = "95 ";
    row[7] = " ";
    row[10] = test_support::Gbk("消");
    test_support::AppendRows(list, {row});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.devicePixelRatioF(), 2.0);
    const QImage image = list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.width(), 2 * list.viewport()->width());

    struct Placed {
        int id;
        int position;
        int dx;
        int height;
    };
    for (const Placed& p :
         {Placed{res::IDB_STARS_5_0, 1, 15, 16}, Placed{res::IDB_BADGE_PROTECTION, 7, 5, 17}}) {
        SCOPED_TRACE(p.id);
        QRect cell;
        ASSERT_TRUE(list.GetCellRect(0, p.position, &cell));
        const QImage picture = art::Bitmap(p.id, 2.0).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.height(), 2 * p.height) << "rendered at the screen's scale";
        const int x = 2 * (cell.left() + p.dx), y = 2 * (cell.top() + (35 - p.height) / 2);
        int mismatches = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                mismatches +=
                    (image.pixel(x + px, y + py) & 0xFFFFFF) != (picture.pixel(px, py) & 0xD8D8D8);
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
}  // namespace kelvo
