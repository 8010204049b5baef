// SPDX-License-Identifier: GPL-3.0-or-later
// The header bar (banner, pictures, links) and the toolbar (sort buttons cut from the 24-bit
// strips with their first-pixel mask colour).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "ResourceIds.h"
#include "ShellTestSupport.h"
#include "app/FloatWnd.h"
#include "app/HeaderToolbar.h"
#include "app/TrueColorToolBar.h"
#include "art/KelvoArt.h"

namespace kelvo::app {
namespace {

using namespace test_support;  // the shell tests' helpers (ShellTestSupport.h)

namespace res = kelvo::res;

// The header bar as the frame sets it up: rectangle (0, 0, 0, 60), gradient, RGB(81,128,210).
std::unique_ptr<CHeaderToolbar> MakeHeader(int width) {
    auto header = std::make_unique<CHeaderToolbar>(TestEndpoints());
    header->SetBarRect(QRect(0, 0, 0, 60));
    header->SetGradient(1);
    header->SetColorA(QColor(81, 128, 210));
    header->SetColorB(QColor(81, 128, 210));
    header->resize(width, header->sizeHint().height());
    return header;
}

void Click(QWidget* widget, QPoint pos) {
    QMouseEvent press(QEvent::MouseButtonPress, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void Hover(QWidget* widget, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST(HeaderToolbar, GradientChannelArithmetic) {
    // Each channel: a × (w − x) / w + b × x / w, the two quotients truncated separately, so two
    // equal colours come out one lower in most columns.
    const struct {
        QRgb a, b;
        int x, w;
        QRgb expected;
    } cases[] = {
        {qRgb(81, 128, 210), qRgb(81, 128, 210), 0, 1120, qRgb(81, 128, 210)},
        {qRgb(81, 128, 210), qRgb(81, 128, 210), 1, 1120, qRgb(80, 127, 209)},
        {qRgb(81, 128, 210), qRgb(81, 128, 210), 560, 1120, qRgb(80, 128, 210)},
        {qRgb(255, 0, 0), qRgb(0, 0, 255), 1, 4, qRgb(191, 0, 63)},
        {qRgb(128, 128, 128), qRgb(0, 0, 0), 3, 4, qRgb(32, 32, 32)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CHeaderToolbar::GradientColour(c.a, c.b, c.x, c.w), c.expected)
            << c.x << "/" << c.w;
    }
}

TEST(HeaderToolbar, PaintsTheBannerAndItsPictures) {
    const auto header = MakeHeader(1120);
    EXPECT_EQ(header->height(), 62);
    EXPECT_TRUE(header->HotAreaRect(CHeaderToolbar::kAreaLogo).isEmpty());  // before the paint
    const QImage shot = Grab(header.get(), QStringLiteral("header"));
    // Pictures at their offsets, centred by C's integer division in the 62-pixel bar.
    const struct {
        int id;
        QPoint at;
    } pictures[] = {
        {res::IDB_HEADER_LOGO, {20, 3}},    {res::IDB_STEP_BUY, {400, 22}},
        {res::IDB_STEP_CONFIRM, {490, 28}}, {res::IDB_STEP_ORDER, {580, 22}},
        {res::IDB_STEP_PAYOUT, {670, 28}},  {res::IDB_STEP_CASH, {760, 22}},
    };
    for (const auto& p : pictures) {
        const QImage picture = art::Bitmap(p.id);
        // The logo's bottom rows fall below the bar.
        const QRect rect = QRect(p.at, picture.size()).intersected(header->rect());
        EXPECT_TRUE(SamePixels(shot, rect, picture.copy(rect.translated(-p.at))))
            << "picture " << p.id;
    }
    EXPECT_EQ(header->HotAreaRect(CHeaderToolbar::kAreaLogo), QRect(20, 3, 160, 64));
    EXPECT_EQ(header->HotAreaRect(CHeaderToolbar::kAreaOrder), QRect(580, 22, 86, 25));
    EXPECT_EQ(header->HotAreaRect(CHeaderToolbar::kAreaPayout), QRect(670, 28, 86, 25));
    // The fill between the pictures is the gradient's column colour, down to the bottom row.
    for (const int x : {0, 300, 1119}) {
        for (const int y : {0, 61}) {
            EXPECT_EQ(
                shot.pixel(x, y) | 0xFF000000u,
                CHeaderToolbar::GradientColour(qRgb(81, 128, 210), qRgb(81, 128, 210), x, 1120))
                << x << "," << y;
        }
    }
    // A narrow frame cuts the last pictures off at its edge.
    const auto narrow = MakeHeader(800);
    Grab(narrow.get(), QStringLiteral("header-800"));
}

TEST(HeaderToolbar, LinksOpenServicePagesWithTheHandCursor) {
    OpenedLinks links;
    const auto header = MakeHeader(1120);
    header->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(header.get()));
    header->grab();  // the link areas are where the pictures were painted
    const struct {
        QPoint at;
        const char* opens;  // nothing for the pictures that are not links
    } clicks[] = {
        {{620, 34}, "http://service.test/addorder.htm"},
        {{710, 40}, "http://service.test/setting.php"},
        {{100, 30}, "http://service.test/"},
        {{440, 34}, nullptr},
        {{530, 40}, nullptr},
        {{800, 34}, nullptr},
        {{300, 30}, nullptr},
    };
    for (const auto& c : clicks) {
        const qsizetype before = links.Urls().size();
        Hover(header.get(), c.at);
        EXPECT_EQ(header->cursor().shape(), c.opens ? Qt::BitmapCursor : Qt::ArrowCursor)
            << c.at.x();
        Click(header.get(), c.at);
        if (c.opens) {
            ASSERT_EQ(links.Urls().size(), before + 1) << c.at.x();
            EXPECT_EQ(links.Urls().last(), QString::fromLatin1(c.opens));
        } else {
            EXPECT_EQ(links.Urls().size(), before) << c.at.x();
        }
    }
}

// The banner's, the cart's and the toolbar's pictures at the screen's pixel ratio (the HiDPI run
// uses a 2x screen).
TEST(ShellPictures, AtTheScreenPixelRatio) {
    const auto header = MakeHeader(1120);
    const QImage banner = Grab(header.get(), QStringLiteral("header-dpr"));
    const qreal ratio = header->devicePixelRatioF();
    EXPECT_EQ(banner.devicePixelRatio(), ratio);
    EXPECT_TRUE(SamePixels(banner, QRect(580, 22, 86, 25),
                           Drawn(art::Bitmap(res::IDB_STEP_ORDER, ratio), QSize(86, 25), ratio)));

    CFloatWnd cart(TestEndpoints());
    const QImage shot = Grab(&cart, QStringLiteral("cart-dpr"));
    EXPECT_TRUE(SamePixels(shot, cart.rect(),
                           Drawn(art::Bitmap(res::IDB_FLOAT_CART, ratio), QSize(64, 64), ratio)));

    CTrueColorToolBar toolbar;
    ASSERT_TRUE(toolbar.LoadTrueColorToolBar(24, res::IDB_TOOLBAR_NORMAL, res::IDB_TOOLBAR_HOT,
                                             res::IDB_TOOLBAR_DISABLED));
    const QImage strip = art::Bitmap(res::IDB_TOOLBAR_NORMAL, ratio);
    const QImage first = art::CutStrip(strip, 24, art::MaskColour(strip))[0];
    const QPixmap icon = toolbar.CommandAction(32771)->icon().pixmap(QSize(24, 24), ratio);
    EXPECT_EQ(icon.devicePixelRatio(), ratio);
    EXPECT_EQ(icon.toImage().convertToFormat(QImage::Format_ARGB32), first);
}

TEST(TrueColorToolBar, MaskColourIsTheFirstPixelInMemory) {
    // The bottom-up bitmap's first pixel is its bottom-left one: that colour, and no other,
    // becomes transparent in every picture.
    QImage strip(8, 4, QImage::Format_RGB32);
    strip.fill(qRgb(10, 20, 30));
    strip.setPixel(0, 3, qRgb(200, 100, 50));
    strip.setPixel(5, 1, qRgb(200, 100, 50));
    const QRgb mask = art::MaskColour(strip);
    EXPECT_EQ(mask, qRgb(200, 100, 50));
    const QList<QImage> pictures = art::CutStrip(strip, 3, mask);
    ASSERT_EQ(pictures.size(), 2);  // 8 / 3: only whole pictures
    EXPECT_EQ(qAlpha(pictures[0].pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(pictures[1].pixel(2, 1)), 0);
    EXPECT_EQ(pictures[0].pixel(0, 0), qRgb(10, 20, 30));

    const QImage normal = art::Bitmap(res::IDB_TOOLBAR_NORMAL);
    EXPECT_EQ(art::MaskColour(normal), qRgb(236, 233, 216));
    const QList<QImage> cut = art::CutStrip(normal, 24, art::MaskColour(normal));
    ASSERT_EQ(cut.size(), 9);
    for (int i = 0; i < cut.size(); ++i) {
        int opaque = 0;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) opaque += qAlpha(cut[i].pixel(x, y)) != 0;
        }
        // Score, price and sales have pictures; the fourth button's cell and the rest are empty.
        if (i < 3)
            EXPECT_GT(opaque, 50) << i;
        else
            EXPECT_EQ(opaque, 0) << i;
    }
}

TEST(TrueColorToolBar, FourSortButtonsWithStripPictures) {
    CTrueColorToolBar toolbar;
    const int commands[] = {32771, 32774, 32775, 32776};
    ASSERT_EQ(toolbar.actions().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(toolbar.actions()[i], toolbar.CommandAction(commands[i]));
        EXPECT_TRUE(toolbar.actions()[i]->text().isEmpty());
        EXPECT_TRUE(toolbar.actions()[i]->toolTip().isEmpty());
        EXPECT_FALSE(toolbar.widgetForAction(toolbar.actions()[i])->accessibleName().isEmpty());
    }
    // Toolbar 130's own 16x16 pictures first.
    EXPECT_EQ(toolbar.iconSize(), QSize(16, 16));
    EXPECT_FALSE(toolbar.CommandAction(32771)->icon().isNull());

    ASSERT_TRUE(toolbar.LoadTrueColorToolBar(24, res::IDB_TOOLBAR_NORMAL, res::IDB_TOOLBAR_HOT,
                                             res::IDB_TOOLBAR_DISABLED));
    EXPECT_EQ(toolbar.iconSize(), QSize(24, 24));
    const auto picture = [&](int command, QIcon::Mode mode) {
        return toolbar.CommandAction(command)->icon().pixmap(QSize(24, 24), 1.0, mode).toImage();
    };
    const QList<QImage> hot = art::CutStrip(art::Bitmap(res::IDB_TOOLBAR_HOT), 24,
                                            art::MaskColour(art::Bitmap(res::IDB_TOOLBAR_HOT)));
    EXPECT_EQ(picture(32774, QIcon::Active).convertToFormat(QImage::Format_ARGB32), hot[1]);
    EXPECT_NE(picture(32774, QIcon::Active), picture(32774, QIcon::Normal));
    const QImage blank = picture(32776, QIcon::Normal);
    bool anyPixel = false;
    for (int y = 0; y < blank.height(); ++y) {
        for (int x = 0; x < blank.width(); ++x) anyPixel |= qAlpha(blank.pixel(x, y)) != 0;
    }
    EXPECT_FALSE(anyPixel) << "the fourth button shows no picture";

    toolbar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    Grab(&toolbar, QStringLiteral("toolbar"));
    QSignalSpy raised(&toolbar, &CTrueColorToolBar::commandTriggered);
    for (const int command : commands) {
        QToolButton* button = toolbar.CommandButton(command);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_EQ(raised.count(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(raised[i][0].toInt(), commands[i]);

    // A strip that does not load fails the call; the normal pictures it loaded before stay.
    CTrueColorToolBar partial;
    EXPECT_FALSE(partial.LoadTrueColorToolBar(24, res::IDB_TOOLBAR_NORMAL, 9999, 0));
    EXPECT_EQ(partial.iconSize(), QSize(24, 24));
}

}  // namespace
}  // namespace kelvo::app
