// SPDX-License-Identifier: GPL-3.0-or-later
// Every picture of the desktop program's windows on a 3200x2000 screen of device pixel ratio 2:
// each widget's grab has twice its logical pixels, and each picture in it is the program's own
// rendering at ratio 2, drawn straight from its SVG at twice the picture's size, never a 1x
// picture scaled up. (The background rules themselves are tested against fixed pixels in the
// artwork tests.)
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ResourceIds.h"
#include "app/AboutDlg.h"
#include "app/CaptionBar.h"
#include "app/FloatWnd.h"
#include "app/HeaderToolbar.h"
#include "app/MyWindowTab.h"
#include "app/TrueColorToolBar.h"
#include "art/KelvoArt.h"
#include "kelvo/Texts.h"
#include "listview/GfxListView.h"
#include "listview/GfxPopupMenu.h"
#include "listview/ResultListFixture.h"
#include "net/Endpoints.h"
#include "support/OffscreenApplication.h"

namespace kelvo {
namespace {

[[maybe_unused]] const bool kApplication =
    test_support::UseOffscreenApplication(test_support::OffscreenScreen{3200, 2000, 2});

constexpr int kRatio = 2;

Endpoints TestEndpoints() {
    Endpoints endpoints;
    endpoints.serviceHost = "service.test";
    return endpoints;
}

const art::Entry& BitmapEntry(int id) {
    const art::Entry* entry = art::Find(art::Type::Bitmap, id);
    if (!entry) throw std::runtime_error("no bitmap " + std::to_string(id));
    return *entry;
}

// The SVG file drawn directly onto a transparent canvas of `pixels` (premultiplied ARGB).
QImage Svg(const QString& file, QSize pixels) {
    QSvgRenderer svg(file);
    EXPECT_TRUE(svg.isValid()) << file.toStdString();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    return image;
}

// A picture's reference at ratio 2: the program's own rendering at that scale, straight from
// the source (a picture scaled up from 1x differs from it), with a key picture's key colour made
// transparent, as the toolbar shows it.
QImage Reference(const art::Entry& entry) {
    QImage out = art::Render(entry, kRatio);
    out.setDevicePixelRatio(1);
    if (entry.background != art::Background::Key) return out;
    out = out.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = entry.key.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
    }
    return out;
}

// How a picture meets what is under it in the window.
enum class Meets {
    Copied,    // drawn over its rectangle as it is (stretched to it when the sizes differ)
    AndedRow,  // combined with the row colour by AND
    Keyed,     // transparent pixels show `under`; when `under` is invalid they are not compared
};

// One picture as a widget drew it: the manifest id, the logical rectangle it fills (for a toolbar
// button, the button's), which square image of a strip it is (-1: the whole bitmap), how it
// meets the window.
struct Placed {
    Placed(std::string what_, int id_, QRect rect_, Meets meets_ = Meets::Copied, int cell_ = -1,
           QColor under_ = {})
        : what(std::move(what_)), id(id_), rect(rect_), meets(meets_), cell(cell_), under(under_) {}
    std::string what;
    int id;
    QRect rect;
    Meets meets = Meets::Copied;
    int cell = -1;
    QColor under;
};

// A widget's grab and the pictures in it.
struct Shot {
    QImage image;
    QSize logical;
    std::vector<Placed> pictures;
};

QImage GrabAt2x(QWidget* widget) { return widget->grab().toImage(); }

// The reference of a placed picture, drawn over a canvas of its rectangle at ratio 2.
QImage Expected(const Placed& p) {
    const art::Entry& entry = BitmapEntry(p.id);
    QImage picture = Reference(entry);
    if (p.cell >= 0) {
        const int side = entry.size.height() * kRatio;
        picture = picture.copy(p.cell * side, 0, side, side);
    }
    if (p.meets != Meets::Copied || picture.size() == p.rect.size() * kRatio) return picture;
    // Stretched into its rectangle, as the window stretches it.
    QImage canvas(p.rect.size() * kRatio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(kRatio);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(QRect(QPoint(0, 0), p.rect.size()), picture);
    painter.end();
    canvas.setDevicePixelRatio(1);
    return canvas;
}

// The pixels of `shot` (ratio 2) at `at` (device pixels) that differ from `expected` under the
// picture's rule; -1 when the picture does not fit in the shot.
int Mismatches(const QImage& shot, QPoint at, const QImage& expected, const Placed& p,
               QRect compared) {
    if (!QRect(QPoint(0, 0), shot.size()).contains(compared.translated(at))) return -1;
    QRgb fill = 0;
    if (p.meets == Meets::AndedRow) {
        // Where the picture is pure white the AND leaves the row's colour.
        bool found = false;
        for (int y = compared.top(); y <= compared.bottom() && !found; ++y)
            for (int x = compared.left(); x <= compared.right() && !found; ++x)
                if ((expected.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                    fill = shot.pixel(at.x() + x, at.y() + y);
                    found = true;
                }
        if (!found) return -1;
    }
    int mismatches = 0;
    for (int y = compared.top(); y <= compared.bottom(); ++y) {
        for (int x = compared.left(); x <= compared.right(); ++x) {
            const QRgb got = shot.pixel(at.x() + x, at.y() + y) & 0xFFFFFF;
            QRgb want = expected.pixel(x, y);
            if (p.meets == Meets::AndedRow) {
                want &= fill;
            } else if (p.meets == Meets::Keyed && qAlpha(want) == 0) {
                if (!p.under.isValid()) continue;
                want = p.under.rgb();
            }
            mismatches += got != (want & 0xFFFFFF);
        }
    }
    return mismatches;
}

// The caption strip of a frameless 1120x700 frame, optionally with the mouse over one button.
struct CaptionFrame {
    CaptionFrame() {
        frame = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        frame->setWindowTitle(QStringLiteral("Kelvo"));
        frame->setGeometry(240, 150, 1120, 700);
        caption = new app::CCaptionBar(TestEndpoints(), frame.get());
        caption->setGeometry(0, 0, 1120, app::CCaptionBar::kHeight);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void Hover(app::CCaptionBar::Part part) {
        const QPoint pos = caption->PartRect(part).center();
        QMouseEvent move(QEvent::MouseMove, pos, caption->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(caption, &move);
    }
    std::unique_ptr<QWidget> frame;
    app::CCaptionBar* caption = nullptr;
};

Shot CaptionButtons() {
    using Bar = app::CCaptionBar;
    CaptionFrame f;
    Shot shot{GrabAt2x(f.caption), f.caption->size(), {}};
    const auto at = [&](Bar::Part part) { return f.caption->PartRect(part); };
    shot.pictures = {
        {"close", res::IDB_CAPTION_CLOSE, at(Bar::kClose)},
        {"maximize", res::IDB_CAPTION_MAXIMIZE, at(Bar::kMaximize)},
        {"minimize", res::IDB_CAPTION_MINIMIZE, at(Bar::kMinimize)},
        {"settings", res::IDB_CAPTION_SETTINGS, at(Bar::kSettings)},
        {"help", res::IDB_CAPTION_HELP, at(Bar::kHelp)},
    };
    return shot;
}

// Under the mouse: the 14x14 gear and question mark fill their 16x16 buttons.
Shot CaptionHover(app::CCaptionBar::Part part, int id) {
    CaptionFrame f;
    f.Hover(part);
    return {GrabAt2x(f.caption), f.caption->size(), {{"hover", id, f.caption->PartRect(part)}}};
}

Shot CaptionRestore() {
    CaptionFrame f;
    f.frame->showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.frame->isMaximized(); }, 5000));
    f.caption->setGeometry(0, 0, f.frame->width(), app::CCaptionBar::kHeight);
    return {
        GrabAt2x(f.caption),
        f.caption->size(),
        {{"restore", res::IDB_CAPTION_RESTORE, f.caption->PartRect(app::CCaptionBar::kMaximize)}}};
}

// The header bar as the frame sets it up: 60 pixels of gradient in RGB(81,128,210); the logo's
// last rows fall below it.
Shot HeaderBar() {
    app::CHeaderToolbar header(TestEndpoints());
    header.SetBarRect(QRect(0, 0, 0, 60));
    header.SetGradient(1);
    header.SetColorA(QColor(81, 128, 210));
    header.SetColorB(QColor(81, 128, 210));
    header.resize(1120, header.sizeHint().height());
    Shot shot{GrabAt2x(&header), header.size(), {}};
    shot.pictures = {
        {"logo", res::IDB_HEADER_LOGO, header.HotAreaRect(app::CHeaderToolbar::kAreaLogo)},
        {"buy", res::IDB_STEP_BUY, QRect(400, 22, 86, 25)},
        {"confirm", res::IDB_STEP_CONFIRM, QRect(490, 28, 86, 25)},
        {"order", res::IDB_STEP_ORDER, header.HotAreaRect(app::CHeaderToolbar::kAreaOrder)},
        {"payout", res::IDB_STEP_PAYOUT, header.HotAreaRect(app::CHeaderToolbar::kAreaPayout)},
        {"cash", res::IDB_STEP_CASH, QRect(760, 22, 86, 25)},
    };
    return shot;
}

Shot FloatingCart() {
    app::CFloatWnd cart(TestEndpoints());
    return {GrabAt2x(&cart), cart.size(), {{"cart", res::IDB_FLOAT_CART, cart.rect()}}};
}

Shot Tabs() {
    app::CMyWindowTab tabs;
    tabs.addTab(QStringLiteral("one"));
    tabs.addTab(QStringLiteral("two"));
    tabs.resize(400, 24);
    Shot shot{GrabAt2x(&tabs), tabs.size(), {}};
    shot.pictures = {{"current tab close", res::IDB_TAB_CLOSE, tabs.CloseRect(0)},
                     {"other tab close", res::IDB_TAB_CLOSE, tabs.CloseRect(1)}};
    return shot;
}

// The three sort pictures of the toolbar's 24-pixel strips: the score button under the mouse
// (hot), price as normal, sales disabled. Where the icon sits in its button is the style's
// business, so it is looked for inside the button (`rect` is the button's).
Shot Toolbar() {
    app::CTrueColorToolBar toolbar;
    EXPECT_TRUE(toolbar.LoadTrueColorToolBar(24, res::IDB_TOOLBAR_NORMAL, res::IDB_TOOLBAR_HOT,
                                             res::IDB_TOOLBAR_DISABLED));
    toolbar.move(400, 400);
    toolbar.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    toolbar.CommandAction(res::kSortToolbarCommands[2])->setEnabled(false);
    QToolButton* hot = toolbar.CommandButton(res::kSortToolbarCommands[0]);
    QTest::mouseMove(hot, hot->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return hot->underMouse(); }, 5000));
    Shot shot{GrabAt2x(&toolbar), toolbar.size(), {}};
    const struct {
        const char* what;
        int strip;
    } buttons[] = {{"score, hot", res::IDB_TOOLBAR_HOT},
                   {"price", res::IDB_TOOLBAR_NORMAL},
                   {"sales, disabled", res::IDB_TOOLBAR_DISABLED}};
    for (int i = 0; i < 3; ++i) {
        const QToolButton* button = toolbar.CommandButton(res::kSortToolbarCommands[i]);
        EXPECT_NE(button, nullptr);
        if (!button) continue;
        shot.pictures.push_back({std::string("toolbar ") + buttons[i].what, buttons[i].strip,
                                 button->geometry(), Meets::Keyed, i, QColor()});
    }
    return shot;
}

// The result list's row menu with the images of its toolbar strip, open on the screen.
Shot RowMenu() {
    CGfxPopupMenu menu;
    for (const int command : res::kMenuToolbarCommands)
        menu.addAction(QStringLiteral("command %1").arg(command))->setData(command);
    EXPECT_TRUE(menu.LoadToolBarImages(res::IDB_MENU_TOOLBAR));
    menu.ConvertToOwnerDraw(&menu);
    menu.popup(QPoint(200, 200));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    Shot shot{GrabAt2x(&menu), menu.size(), {}};
    const QColor background = menu.palette().color(QPalette::Window);
    for (const int command : res::kMenuToolbarCommands) {
        QAction* action = nullptr;
        for (QAction* a : menu.actions())
            if (a->data().toInt() == command) action = a;
        const QRect r = menu.actionGeometry(action);
        const QSize size = menu.ImageSize();
        const QRect image(QPoint(r.left() + (r.height() - size.width()) / 2,
                                 r.top() + (r.height() - size.height()) / 2),
                          size);
        shot.pictures.push_back({"menu image " + std::to_string(command), res::IDB_MENU_TOOLBAR,
                                 image, Meets::Keyed, menu.ImageIndexOf(command), background});
    }
    menu.hide();
    return shot;
}

// The result list with rows that show every star picture, every badge and both seller marks.
Shot ResultList() {
    CGfxListView list;
    list.resize(1200, 520);
    test_support::SetUpResultColumns(list);
    // The badges in two rows (the second with the wide inspection badge between two others).
    const std::string letters[] = {
        std::string(text::kBadgeConsumerLetter) + std::string(text::kBadgeSevenDaysLetter) +
            std::string(text::kBadgeFakeRefundLetter) + std::string(text::kBadgeRepairLetter),
        std::string(text::kBadgeGenuineLetter) + std::string(text::kBadgeInspectionLetter) +
            std::string(text::kMallLetter)};
    std::vector<test_support::ResultRow> rows(10);
    for (int i = 0; i < 10; ++i) {
        rows[i][1] = " ";
        rows[i][5] = "ab";
        rows[i][7] = " ";
        rows[i][13] = std::to_string(10 * i + 5) + " ";  // 5, 15, ..., 95: each star picture
        if (i < 2) rows[i][10] = letters[i];
        rows[i][17] = i == 0 ? "1" : "0";
    }
    test_support::AppendRows(list, rows);
    list.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&list));
    QWidget* viewport = list.viewport();
    Shot shot{GrabAt2x(viewport), viewport->size(), {}};

    constexpr int kRowHeight = 35;  // the row without its band
    const auto place = [&](const std::string& what, int id, int row, int position, auto x) {
        QRect cell;
        EXPECT_TRUE(list.GetCellRect(row, position, &cell)) << what;
        const QSize size = BitmapEntry(id).size;
        shot.pictures.push_back(
            {what, id,
             QRect(QPoint(x(cell, size.width()), cell.top() + (kRowHeight - size.height()) / 2),
                   size),
             Meets::AndedRow});
    };
    const int stars[] = {res::IDB_STARS_0_1, res::IDB_STARS_1_0, res::IDB_STARS_1_1,
                         res::IDB_STARS_2_0, res::IDB_STARS_2_1, res::IDB_STARS_3_0,
                         res::IDB_STARS_3_1, res::IDB_STARS_4_0, res::IDB_STARS_4_1,
                         res::IDB_STARS_5_0};
    for (int i = 0; i < 10; ++i)
        place("stars of row " + std::to_string(i), stars[i], i, 1,
              [](QRect cell, int) { return cell.left() + 15; });
    // The first badge 5 pixels from the cell's edge, each next one 5 pixels after the one before.
    const std::vector<std::vector<int>> badges = {
        {res::IDB_BADGE_PROTECTION, res::IDB_BADGE_SEVEN_DAY, res::IDB_BADGE_COMPENSATION,
         res::IDB_BADGE_REPAIR},
        {res::IDB_BADGE_GENUINE, res::IDB_BADGE_INSPECTED, res::IDB_BADGE_MALL}};
    for (int row = 0; row < 2; ++row) {
        int offset = 5;
        for (const int id : badges[static_cast<std::size_t>(row)]) {
            place("badge " + std::to_string(id), id, row, 7,
                  [offset](QRect cell, int) { return cell.left() + offset; });
            offset += BitmapEntry(id).size.width() + 5;
        }
    }
    // The seller's mark 5 pixels inside the text area's right edge (6 inside the cell's).
    const auto mark = [](QRect cell, int w) { return cell.left() + cell.width() - 6 - w - 5; };
    place("seller online", res::IDB_SELLER_ONLINE, 0, 5, mark);
    place("seller offline", res::IDB_SELLER_OFFLINE, 1, 5, mark);
    return shot;
}

void ExpectSharpPictures(const Shot& shot) {
    ASSERT_EQ(shot.image.devicePixelRatio(), kRatio);
    ASSERT_EQ(shot.image.size(), shot.logical * kRatio) << "twice the logical pixels";
    const QImage image = shot.image.convertToFormat(QImage::Format_RGB32);
    for (const Placed& p : shot.pictures) {
        SCOPED_TRACE(p.what);
        const QImage expected = Expected(p);
        if (p.meets == Meets::Keyed && !p.under.isValid()) {
            // Somewhere inside the button the picture's drawn pixels are all exact.
            const QRect button(p.rect.topLeft() * kRatio, p.rect.size() * kRatio);
            bool found = false;
            for (int y = button.top(); y + expected.height() <= button.bottom() + 1 && !found; ++y)
                for (int x = button.left(); x + expected.width() <= button.right() + 1 && !found;
                     ++x)
                    found = Mismatches(image, QPoint(x, y), expected, p, expected.rect()) == 0;
            EXPECT_TRUE(found) << "the picture drawn at twice its size in its button";
            continue;
        }
        // What falls outside the widget (the logo's last rows) is cut off.
        const QRect shown = p.rect.intersected(QRect(QPoint(0, 0), shot.logical));
        const QRect compared((shown.topLeft() - p.rect.topLeft()) * kRatio, shown.size() * kRatio);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(Mismatches(image, p.rect.topLeft() * kRatio, expected, p, compared), 0)
            << "at " << p.rect.x() << "," << p.rect.y();
    }
}

TEST(AppHiDpi, EveryPictureIsItsSvgAtTwiceItsSize) {
    ASSERT_EQ(qApp->devicePixelRatio(), kRatio);
    const std::vector<std::pair<const char*, std::function<Shot()>>> makers = {
        {"caption", CaptionButtons},
        {"caption, close under the mouse",
         [] { return CaptionHover(app::CCaptionBar::kClose, res::IDB_CAPTION_CLOSE_HOVER); }},
        {"caption, maximize under the mouse",
         [] { return CaptionHover(app::CCaptionBar::kMaximize, res::IDB_CAPTION_MAXIMIZE_HOVER); }},
        {"caption, minimize under the mouse",
         [] { return CaptionHover(app::CCaptionBar::kMinimize, res::IDB_CAPTION_MINIMIZE_HOVER); }},
        {"caption, settings under the mouse",
         [] { return CaptionHover(app::CCaptionBar::kSettings, res::IDB_CAPTION_SETTINGS_HOVER); }},
        {"caption, help under the mouse",
         [] { return CaptionHover(app::CCaptionBar::kHelp, res::IDB_CAPTION_HELP_HOVER); }},
        {"caption, maximized", CaptionRestore},
        {"header bar", HeaderBar},
        {"floating cart", FloatingCart},
        {"tabs", Tabs},
        {"toolbar", Toolbar},
        {"row menu", RowMenu},
        {"result list", ResultList},
    };
    for (const auto& [name, make] : makers) {
        SCOPED_TRACE(name);
        ExpectSharpPictures(make());
    }
}

// The caption's application icon, drawn with per-pixel transparency over the title bar and the
// left border: the reference paints the title bar and the border from their SVGs at ratio 2,
// stretched as the caption stretches them, and the icon's SVG at twice the icon rectangle on top.
TEST(AppHiDpi, CaptionIconIsItsSvgAtTwiceItsSize) {
    CaptionFrame f;
    const QImage shot = GrabAt2x(f.caption).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), f.caption->size() * kRatio);
    const QRect icon = f.caption->PartRect(app::CCaptionBar::kIcon);
    const art::Entry* iconEntry = art::Find(art::Type::Icon, res::IDI_APP, QSize(48, 48));
    ASSERT_NE(iconEntry, nullptr);

    QImage expected(shot.size(), QImage::Format_RGB32);
    expected.setDevicePixelRatio(kRatio);
    QPainter painter(&expected);
    painter.drawImage(QRect(0, 0, f.caption->width(), app::CCaptionBar::kTitleHeight),
                      Reference(BitmapEntry(res::IDB_CAPTION_BACKGROUND)));
    painter.drawImage(QRect(0, 0, app::CCaptionBar::kFrameBorder + 1, f.frame->height()),
                      Reference(BitmapEntry(res::IDB_CAPTION_SIDE_BORDER)));
    painter.drawImage(icon, Svg(iconEntry->file, icon.size() * kRatio));
    painter.end();
    expected.setDevicePixelRatio(1);

    // The title bar between the title and the buttons and the left border beside the icon show
    // that the reference paints what is under the icon.
    const auto same = [&](QRect logical) {
        const QRect pixels(logical.topLeft() * kRatio, logical.size() * kRatio);
        return shot.copy(pixels) == expected.copy(pixels);
    };
    EXPECT_TRUE(same(QRect(400, 0, 400, app::CCaptionBar::kTitleHeight)));
    EXPECT_TRUE(same(QRect(0, 0, app::CCaptionBar::kFrameBorder, app::CCaptionBar::kTitleHeight)));
    EXPECT_TRUE(same(icon)) << "the icon drawn from its SVG at twice the icon rectangle";
}

// The about box's 32-pixel application icon: its SVG drawn at 64 pixels.
TEST(AppHiDpi, AboutBoxIconIsItsSvgAtTwiceItsSize) {
    app::CAboutDlg about;
    const QLabel* picture = nullptr;
    for (const QLabel* label : about.findChildren<QLabel*>())
        if (!label->pixmap().isNull()) picture = label;
    ASSERT_NE(picture, nullptr);
    const QPixmap pixmap = picture->pixmap();
    EXPECT_EQ(pixmap.devicePixelRatio(), kRatio);
    const art::Entry* entry = art::Find(art::Type::Icon, res::IDI_APP, QSize(32, 32));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                Svg(entry->file, QSize(32, 32) * kRatio));
}

// The comparison tells a sharp picture from a 1x one scaled up, whichever way it is scaled.
TEST(AppHiDpi, A1xPictureScaledUpDiffersFromTheGrab) {
    app::CFloatWnd cart(TestEndpoints());
    const QImage shot = GrabAt2x(&cart).convertToFormat(QImage::Format_RGB32);
    const art::Entry& entry = BitmapEntry(res::IDB_FLOAT_CART);
    const QImage sharp = Reference(entry);
    ASSERT_EQ(shot.size(), sharp.size());
    EXPECT_TRUE(shot == sharp);
    const QImage small = Svg(entry.file, entry.size).convertToFormat(QImage::Format_RGB32);
    for (const auto mode : {Qt::FastTransformation, Qt::SmoothTransformation})
        EXPECT_FALSE(shot == small.scaled(sharp.size(), Qt::IgnoreAspectRatio, mode)) << mode;
}

}  // namespace
}  // namespace kelvo
