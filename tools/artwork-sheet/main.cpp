// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-artwork-sheet OUT.png: a contact sheet of every picture of the program, so anyone can see
// the whole set at a glance. On top, the pictures put together the way the program composes them
// (frame caption and borders, header bar, toolbar, tabs, result list rows, popup menu, floating
// cart); below, every manifest entry at 1x and 2x with its id and name, over white and over the
// list's row colours. List pictures are combined with the row by bitwise AND, as the list does;
// the others are drawn by their own rule (opaque copy, colour key, alpha).
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ResourceIds.h"
#include "art/KelvoArt.h"

namespace {

using kelvo::art::Background;
using kelvo::art::Entry;
namespace res = kelvo::res;

// Swatch backgrounds for the cards, indexed by swatch number in DrawCard: white first, then the
// three row colours DrawListRows fills (gray stripe, green for "same", yellow for selected); the
// order must match kRowColourNames, which the subtitle lists.
const QColor kRowColours[] = {QColor(255, 255, 255), QColor(216, 216, 216), QColor(181, 213, 137),
                              QColor(252, 235, 168)};
// Same order as kRowColours; joined with ", " into the sheet's subtitle text.
const char* const kRowColourNames[] = {"white", "AND (216,216,216)", "AND (181,213,137)",
                                       "AND (252,235,168)"};
// Padding around each picture inside its swatch; the hot-spot ticks in DrawCard are kPad - 2 = 4
// pixels long and sit inside this padding.
constexpr int kPad = 6;

// Uses a pixel size rather than a point size, so text height in the PNG is the same whatever the
// screen settings.
QFont UiFont(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The picture with its key colour made transparent, ready for an ordinary source-over draw.
QImage KeyedOut(const QImage& image, QColor key) {
    // ARGB32 gives every pixel an alpha channel, so a keyed pixel can be set to 0 (fully
    // transparent) and each pixel can be read as one 32-bit QRgb.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // Only the RGB bits are compared, so a pixel matches the key whatever its alpha; e.g. key
    // (255,0,255) becomes 0xFF00FF.
    const QRgb k = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        // In ARGB32 each scan line is a plain array of QRgb, so the pixels are edited in place
        // without pixel()/setPixel() calls.
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0xFFFFFF) == k) line[x] = 0;
    }
    return out;
}

// Draws a rendered picture at device pixel (x, y), 1:1, by the rule of its manifest entry.
void DrawPicture(QPainter& p, int x, int y, const Entry& e, QImage image) {
    // The image is taken by value, so resetting the ratio and keying it out never touch the
    // caller's copy; ratio 1.0 makes a 2x render cover twice the pixels rather than being drawn at
    // its logical size.
    image.setDevicePixelRatio(1.0);
    // save/restore keeps the raster-op composition mode from leaking into later drawing on the
    // same painter.
    p.save();
    switch (e.background) {
        case Background::White:
            // White-background list pictures are ANDed with what is under them: a white pixel
            // leaves the row colour unchanged (255 AND 216 = 216), black stays black, and other
            // colours darken the row.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case Background::Key:
            // Key pictures lose their key-coloured pixels first and are then drawn by the ordinary
            // source-over mode.
            image = KeyedOut(image, e.key);
            break;
        // Opaque and Alpha pictures need no preparation; source-over uses whatever alpha the
        // rendered image carries.
        case Background::Opaque:
        case Background::Alpha:
            break;
    }
    p.drawImage(x, y, image);
    p.restore();
}

// Draws nothing when no Bitmap entry has this id; otherwise the picture is rendered at 1x and
// drawn by its entry's rule.
void DrawBitmap(QPainter& p, int x, int y, int id) {
    const Entry* e = kelvo::art::Find(kelvo::art::Type::Bitmap, id);
    if (e) DrawPicture(p, x, y, *e, kelvo::art::Render(*e));
}

// Stretches a bitmap over a rectangle (nearest pixel, no smoothing), clipped to `clip`.
void StretchBitmap(QPainter& p, const QRect& target, const QRect& clip, int id) {
    // Unlike DrawBitmap, takes its image from kelvo::art::Bitmap and draws it with the painter's
    // current mode, not by the entry's background rule.
    p.save();
    p.setClipRect(clip);
    // Nearest-pixel scaling keeps enlarged pixels as hard blocks, e.g. a 14x14 hover image
    // stretched to 16x16 repeats some rows and columns instead of blending them.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QImage image = kelvo::art::Bitmap(id);
    image.setDevicePixelRatio(1.0);
    // The image is scaled to fill the whole target; the clip then keeps only the part inside
    // `clip`.
    p.drawImage(target, image);
    p.restore();
}

// y is the top of the text, not its baseline.
void Text(QPainter& p, int x, int y, const QString& text, const QFont& font, QColor colour) {
    p.save();
    p.setFont(font);
    p.setPen(colour);
    // drawText(QPoint) places the baseline, so the font's ascent is added; with an ascent of 13,
    // text asked for at y = 2 gets its baseline at 15.
    p.drawText(QPoint(x, y + QFontMetrics(font).ascent()), text);
    p.restore();
}

// ---- Scenes ------------------------------------------------------------------------------------

constexpr int kFx = 4, kFy = 4, kCs = 20;  // frame border and caption-button height of the mock

// The frame caption as the window paints it. hover: 0 none, else the hit-test code of the
// button shown hovered.
void DrawCaption(QPainter& p, QPoint origin, int w, bool maximized, int hover) {
    // After the translate, every coordinate below is relative to the caption's top-left corner.
    p.save();
    p.translate(origin);
    // Caption band height is kCs + kFy + 2 = 26, the same 26 DrawMockWindow adds first in its
    // height.
    const QRect clip(0, 0, w, kCs + kFy + 2);
    StretchBitmap(p, QRect(0, 0, w, kCs + kFy + 2), clip, res::IDB_CAPTION_BACKGROUND);
    // Buttons are 16 pixels high, centred in the 20-pixel button row under the top border: 4 + (20
    // - 16) / 2 = 6.
    const int top = kFy + (kCs - 16) / 2;
    // Close is right-aligned with kFx + 5 pixels to spare; for w = 968 its left edge is 968 - 4 -
    // 5 - 16 = 943.
    QRect close(w - kFx - 5 - 16, top, 16, 16);
    // Only hover code 20 selects the close hover image; any other value draws the normal one.
    DrawBitmap(p, close.x(), top,
               hover == 20 ? res::IDB_CAPTION_CLOSE_HOVER : res::IDB_CAPTION_CLOSE);
    // Maximize sits 2 pixels left of close: 943 - 2 - 16 = 925 for w = 968.
    QRect max(close.left() - 2 - 16, top, 16, 16);
    // The maximized flag picks the restore or maximize pair; hover 9 picks the hover image of
    // whichever pair applies.
    const int maxId =
        maximized ? (hover == 9 ? res::IDB_CAPTION_RESTORE_HOVER : res::IDB_CAPTION_RESTORE)
                  : (hover == 9 ? res::IDB_CAPTION_MAXIMIZE_HOVER : res::IDB_CAPTION_MAXIMIZE);
    DrawBitmap(p, max.x(), top, maxId);
    // Minimize sits another 2 pixels to the left: 925 - 2 - 16 = 907.
    DrawBitmap(p, max.left() - 2 - 16, top,
               hover == 8 ? res::IDB_CAPTION_MINIMIZE_HOVER : res::IDB_CAPTION_MINIMIZE);
    // Settings and help: their rectangles come from the 16x16 normal images; hover images (14x14)
    // are copied into those rectangles at the rectangle's size.
    const QRect settings(max.left() - 30 - 16, top, 16, 16);
    // Settings and help are placed from max, not from minimize: with max at 925, settings spans
    // 879–894 (12 pixels left of minimize at 907) and help spans 861–876, 2 pixels left of
    // settings.
    const QRect help(max.left() - 48 - 16, top, 16, 16);
    // The hover image is stretched into the 16x16 rectangle and clipped to it, so it never spills
    // beyond the normal image's area.
    if (hover == 25)
        StretchBitmap(p, settings, settings, res::IDB_CAPTION_SETTINGS_HOVER);
    else
        DrawBitmap(p, settings.x(), top, res::IDB_CAPTION_SETTINGS);
    if (hover == 26)
        StretchBitmap(p, help, help, res::IDB_CAPTION_HELP_HOVER);
    else
        DrawBitmap(p, help.x(), top, res::IDB_CAPTION_HELP);
    // The application icon is asked for at kCs x kCs and drawn in the 20x20 square inside the
    // top-left border corner.
    const QPixmap icon = kelvo::art::AppIcon().pixmap(kCs, kCs);
    p.drawPixmap(QRect(kFx, kFy, kCs, kCs), icon);
    // Title starts 4 pixels right of the icon (x = 28), its top at y = 5.
    Text(p, kFx + kCs + 4, kFy + 4 - 3, QStringLiteral("Kelvo"), UiFont(12), Qt::black);
    p.restore();
}

void DrawHeaderBar(QPainter& p, QPoint origin, int w) {
    p.save();
    p.translate(origin);
    // The bar is 62 pixels high; the same 62 is used below for centring and in DrawMockWindow's
    // layout.
    p.fillRect(QRect(0, 0, w, 62), QColor(81, 128, 210));
    // One header picture: resource id, fixed x, and a downward shift added after vertical
    // centring.
    struct Step {
        int id, x, dy;
    };
    // The dy values alternate between 4 and 10, so neighbouring step pictures sit at two different
    // heights.
    const Step steps[] = {{res::IDB_HEADER_LOGO, 20, 4},    {res::IDB_STEP_BUY, 400, 4},
                          {res::IDB_STEP_CONFIRM, 490, 10}, {res::IDB_STEP_ORDER, 580, 4},
                          {res::IDB_STEP_PAYOUT, 670, 10},  {res::IDB_STEP_CASH, 760, 4}};
    for (const Step& s : steps) {
        const QImage image = kelvo::art::Bitmap(s.id);
        // The picture is loaded once just for its height, then DrawBitmap renders it again; an
        // image 40 pixels high with dy 4 lands at (62 - 40) / 2 + 4 = 15.
        DrawBitmap(p, s.x, (62 - image.height()) / 2 + s.dy, s.id);
    }
    p.restore();
}

// One toolbar cell of a 216x24 strip, keyed out, as a flat toolbar button.
void DrawToolButton(QPainter& p, QPoint at, int stripId, int index, bool hot) {
    // A flat button is 31x30; the 24x24 cell is centred in it with a 3-pixel offset each way.
    const int bw = 31, bh = 30;
    if (hot) {
        p.fillRect(QRect(at, QSize(bw, bh)), QColor(252, 252, 248));
        p.setPen(QColor(160, 170, 190));
        // The outline rectangle is one pixel smaller than the button so the 1-pixel pen stays
        // inside the 31x30 area.
        p.drawRect(QRect(at, QSize(bw - 1, bh - 1)));
    }
    const Entry* e = kelvo::art::Find(kelvo::art::Type::Bitmap, stripId);
    // An unknown strip id leaves only the hot background, if any.
    if (!e) return;
    const QImage strip = kelvo::art::Render(*e);
    // Cell `index` is the 24-pixel column starting at index * 24 (index 2 covers x 48–71); it is
    // keyed out with the strip entry's key before drawing.
    const QImage cell = KeyedOut(strip.copy(index * 24, 0, 24, 24), e->key);
    p.drawImage(at + QPoint((bw - 24) / 2, (bh - 24) / 2), cell);
}

void DrawTab(QPainter& p, const QRect& r, const QString& title, bool current) {
    // The current tab is darker than the others; both get a 1-pixel blue outline kept inside the
    // rectangle.
    p.fillRect(r, current ? QColor(64, 107, 182) : QColor(84, 108, 250));
    p.setPen(QColor(0, 0, 255));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // Text is centred assuming a 17-pixel line: (24 - 17) / 2 = 3 below the tab's top.
    Text(p, r.left() + 8, r.top() + (r.height() - 17) / 2, title, UiFont(12), Qt::white);
    // r.right() + 1 is the tab's exclusive right edge, so the close icon ends 5 pixels inside it;
    // for a tab at x 8, 170 wide, it starts at 178 - 21 = 157.
    DrawBitmap(p, r.right() + 1 - 16 - 5, r.top() + (r.height() - 16) / 2, res::IDB_TAB_CLOSE);
}

// One row of the mock result list; the strings are display text, and the flags choose images and
// the row colour in DrawListRows.
struct MockRow {
    int score;  // cell 13
    const char* price;
    const char* rebate;
    const char* title;
    const char* seller;
    bool online;        // cell 17
    // Each badge character that occurs in this string gets its badge drawn.
    const char* codes;  // cell 10: which badges
    bool same;          // cell 18 "1"
    // Takes precedence over `same` and over the stripe colour.
    bool selected;
};

// Maps a score to one of ten star images, in tenths of the score range.
int RatingId(int score) {
    const int ids[] = {res::IDB_STARS_0_1, res::IDB_STARS_1_0, res::IDB_STARS_1_1,
                       res::IDB_STARS_2_0, res::IDB_STARS_2_1, res::IDB_STARS_3_0,
                       res::IDB_STARS_3_1, res::IDB_STARS_4_0, res::IDB_STARS_4_1,
                       res::IDB_STARS_5_0};
    // Scores of 10 or less, including zero and negatives, all get the first image, which also
    // keeps the index below from going negative.
    if (score <= 10) return ids[0];
    // (score - 1) / 10 gives 95 → 9, 72 → 7, 48 → 4, 25 → 2, 11 → 1; anything above 100 is held at
    // the last image by the min.
    return ids[std::min(9, (score - 1) / 10)];
}

void DrawListRows(QPainter& p, QPoint origin, int w) {
    p.save();
    p.translate(origin);
    // Seven column widths summing to 910; both the header and each row walk them left to right,
    // accumulating x.
    const int widths[] = {100, 80, 100, 250, 130, 100, 150};
    const char* captions[] = {"推荐", "价格&运费", "返还", "商品名称", "掌柜", "销量", "消保"};
    const int headerH = 22, rowH = 30;
    int x = 0;
    p.fillRect(QRect(0, 0, w, headerH), QColor(240, 240, 240));
    for (int c = 0; c < 7; ++c) {
        Text(p, x + 6, 2, QString::fromUtf8(captions[c]), UiFont(12), Qt::black);
        p.setPen(QColor(192, 192, 192));
        // Each column's separator is its last pixel column, at x + width - 1.
        p.drawLine(x + widths[c] - 1, 0, x + widths[c] - 1, headerH - 1);
        x += widths[c];
    }
    const MockRow rows[] = {
        {95, "¥128.00", "返 6.40", "秋冬加厚羊毛围巾 男女同款", "小雅的店", true, "消七赔修正检商",
         false, false},
        {72, "¥59.90", "返 2.10", "无线蓝牙耳机 降噪 长续航", "数码之家", false, "消七正", false,
         false},
        {48, "¥19.80", "返 0.99", "不锈钢保温杯 500ml", "生活良品", true, "消七赔", true, false},
        {25, "¥8.50", "", "手工皂 天然植物精油", "香香手作", false, "消", false, false},
        {5, "¥299.00", "返 15.00", "机械键盘 青轴 87键", "极客装备", true, "消七修正商", false,
         true},
    };
    const int badgeIds[] = {res::IDB_BADGE_PROTECTION,   res::IDB_BADGE_SEVEN_DAY,
                            res::IDB_BADGE_COMPENSATION, res::IDB_BADGE_REPAIR,
                            res::IDB_BADGE_GENUINE,      res::IDB_BADGE_INSPECTED,
                            res::IDB_BADGE_MALL};
    const char* badgeChars[] = {"消", "七", "赔", "修", "正", "检", "商"};
    for (int r = 0; r < 5; ++r) {
        const MockRow& row = rows[r];
        const int top = headerH + r * rowH;
        // Rows alternate gray (even r) and white (odd r); `same` overrides the stripe with green,
        // and `selected` overrides both, so the five mock rows come out gray, white, green, white,
        // yellow.
        QColor bg = row.same ? QColor(181, 213, 137) : (r % 2 ? Qt::white : QColor(216, 216, 216));
        if (row.selected) bg = QColor(252, 235, 168);
        p.fillRect(QRect(0, top, w, rowH), bg);
        int cx = 0;
        // Top of an item of height h centred in the 30-pixel row.
        auto centreY = [&](int h) { return top + (rowH - h) / 2; };
        // position 1: rating
        const int rid = RatingId(row.score);
        // The rating image is fetched once for its height, then rendered again by DrawBitmap.
        DrawBitmap(p, cx + 15, centreY(kelvo::art::Bitmap(rid).height()), rid);
        cx += widths[0];
        Text(p, cx + 6, top + 6, QString::fromUtf8(row.price), UiFont(12), Qt::black);
        cx += widths[1];
        Text(p, cx + 6, top + 6, QString::fromUtf8(row.rebate), UiFont(12, true),
             QColor(64, 167, 94));
        cx += widths[2];
        Text(p, cx + 6, top + 6, QString::fromUtf8(row.title), UiFont(12), Qt::black);
        cx += widths[3];
        Text(p, cx + 6, top + 6, QString::fromUtf8(row.seller), UiFont(12), Qt::black);
        const int mid = row.online ? res::IDB_SELLER_ONLINE : res::IDB_SELLER_OFFLINE;
        const QImage marker = kelvo::art::Bitmap(mid);
        // The online/offline marker is right-aligned in the seller column, 7 pixels short of its
        // right edge.
        DrawBitmap(p, cx + widths[4] - 2 - marker.width() - 5, centreY(marker.height()), mid);
        cx += widths[4];
        // Mock sales figures fall by 170 per row: 1000, 830, 660, 490, 320.
        Text(p, cx + 6, top + 6, QStringLiteral("%1 件").arg(1000 - r * 170), UiFont(12),
             Qt::black);
        cx += widths[5];
        const QString codes = QString::fromUtf8(row.codes);
        int n = 0;
        // Badges are placed in badgeChars order, not the order of the codes string; n counts only
        // those drawn, so "消七正" puts 消, 七 and 正 in the first three slots, each slot the current
        // badge's width plus 5 pixels wide.
        for (int b = 0; b < 7; ++b) {
            if (!codes.contains(QString::fromUtf8(badgeChars[b]))) continue;
            const QImage badge = kelvo::art::Bitmap(badgeIds[b]);
            DrawBitmap(p, cx + (badge.width() + 5) * n + 5, centreY(badge.height()), badgeIds[b]);
            ++n;
        }
        p.setPen(QColor(192, 192, 192));
        int gx = 0;
        // Vertical grid lines at every column's right edge, then one horizontal line on the row's
        // last pixel row.
        for (int c = 0; c < 7; ++c) {
            gx += widths[c];
            p.drawLine(gx - 1, top, gx - 1, top + rowH - 1);
        }
        p.drawLine(0, top + rowH - 1, w, top + rowH - 1);
    }
    p.restore();
}

// The main window put together: borders, caption, header bar, rebar with the toolbar, tabs,
// list rows, status bar.
int DrawMockWindow(QPainter& p, QPoint origin) {
    // 960 content pixels plus a kFx border on each side: 968.
    const int w = 960 + 2 * kFx;
    // Caption 26, header 62, rebar 34, tabs 28, list header 22, five 30-pixel rows, status bar 22
    // and bottom border 4: 348 in all.
    const int h = 26 + 62 + 34 + 28 + 22 + 5 * 30 + 22 + kFy;
    p.save();
    p.translate(origin);
    const QRect all(0, 0, w, h);
    // Everything is drawn over white; the borders come last so they overlap the edges of the
    // content.
    p.fillRect(all, Qt::white);
    DrawCaption(p, QPoint(0, 0), w, false, 0);
    // Content starts below the caption band, at y = 26.
    int y = kCs + kFy + 2;
    const int cw = w - 2 * kFx;
    DrawHeaderBar(p, QPoint(kFx, y), cw);
    y += 62;
    // Rebar: address band and toolbar band.
    p.fillRect(QRect(kFx, y, cw, 34), QColor(239, 237, 223));
    Text(p, kFx + 8, y + 8, QStringLiteral("地址:"), UiFont(12), Qt::black);
    p.fillRect(QRect(kFx + 44, y + 6, 360, 22), Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(QRect(kFx + 44, y + 6, 359, 21));
    Text(p, kFx + 50, y + 9, QStringLiteral("请在此输入商品链接或关键字"), UiFont(12),
         QColor(188, 184, 173));
    // The toolbar starts 430 pixels into the rebar, right of the address box, which ends at kFx +
    // 404.
    const int tx = kFx + 430;
    // Cells 0–3 of the strips; button 1 comes from the hot strip and gets the hot frame.
    for (int i = 0; i < 4; ++i)
        DrawToolButton(p, QPoint(tx + i * 31, y + 2),
                       i == 1 ? res::IDB_TOOLBAR_HOT : res::IDB_TOOLBAR_NORMAL, i, i == 1);
    Text(p, tx + 4 * 31 + 12, y + 8, QStringLiteral("← second button hovered"), UiFont(11),
         QColor(120, 120, 120));
    y += 34;
    p.fillRect(QRect(kFx, y, cw, 28), QColor(224, 223, 227));
    DrawTab(p, QRect(kFx + 4, y + 3, 170, 24), QStringLiteral("羊毛围巾"), true);
    DrawTab(p, QRect(kFx + 176, y + 3, 170, 24), QStringLiteral("蓝牙耳机"), false);
    y += 28;
    DrawListRows(p, QPoint(kFx, y), cw);
    // Advances by exactly what DrawListRows used: its 22-pixel header and five 30-pixel rows.
    y += 22 + 5 * 30;
    p.fillRect(QRect(kFx, y, cw, 22), QColor(52, 90, 156));
    Text(p, kFx + 6, y + 3, QStringLiteral("就绪"), UiFont(12), Qt::white);
    // Borders last, as the frame paints them (the right one stretched over W, clipped).
    StretchBitmap(p, QRect(0, 0, kFx + 1, h), all, res::IDB_CAPTION_SIDE_BORDER);
    // The target starts at w - kFx and is w wide, so only the first kFx columns of the stretched
    // image fall inside `all` and are kept.
    StretchBitmap(p, QRect(w - kFx, 0, w, h), all, res::IDB_CAPTION_SIDE_BORDER);
    // Likewise the bottom target is h high from h - kFy, so only its top kFy rows stay inside the
    // clip.
    StretchBitmap(p, QRect(0, h - kFy, w, h), all, res::IDB_CAPTION_BOTTOM_BORDER);
    p.restore();
    // Returns the height so the caller can place the hover-state captions below the window.
    return h;
}

// The result list's popup menu with the images of toolbar 128 (key colour made transparent).
int DrawPopupMenu(QPainter& p, QPoint origin) {
    // Eight items, one per 16-pixel cell of the menu strip: item i uses cell i.
    const char* items[] = {"新建", "打开...", "保存",    "剪切",
                           "复制", "粘贴",    "打印...", "关于 Kelvo"};
    const Entry* e = kelvo::art::Find(kelvo::art::Type::Bitmap, res::IDB_MENU_TOOLBAR);
    // When the entry is missing the strip stays null and the menu shows text only.
    const QImage strip = e ? kelvo::art::Render(*e) : QImage();
    const int itemH = 22, w = 150;
    // Eight 22-pixel items plus 2 pixels above and below: 180.
    const int h = 8 * itemH + 4;
    p.save();
    p.translate(origin);
    p.fillRect(QRect(0, 0, w, h), QColor(250, 250, 250));
    p.setPen(QColor(150, 150, 150));
    p.drawRect(QRect(0, 0, w - 1, h - 1));
    for (int i = 0; i < 8; ++i) {
        const int top = 2 + i * itemH;
        // Item 4 is shown selected and item 2 disabled, so both states appear on the sheet.
        const bool selected = i == 4, disabled = i == 2;
        // The highlight starts right of the image column (x = 23) and leaves room for the border:
        // 150 - 22 - 3 = 125 wide.
        if (selected) p.fillRect(QRect(itemH + 1, top, w - itemH - 3, itemH), QColor(49, 106, 197));
        if (!strip.isNull()) {
            // e is non-null here, since the strip is only non-null when the entry was found.
            QImage cell = KeyedOut(strip.copy(i * 16, 0, 16, 16), e->key);
            if (disabled) {
                // A disabled item shows its image as a gray silhouette.
                for (int yy = 0; yy < 16; ++yy)
                    for (int xx = 0; xx < 16; ++xx)
                        if (qAlpha(cell.pixel(xx, yy))) cell.setPixel(xx, yy, qRgb(160, 160, 160));
            }
            // The 16x16 image is centred in the 22-pixel item: (22 - 16) / 2 = 3.
            p.drawImage(QPoint(3, top + 3), cell);
        }
        // Text starts at x = 28 in every item; the selected item's text is white so it shows on
        // the blue highlight.
        Text(p, itemH + 6, top + 2, QString::fromUtf8(items[i]), UiFont(12),
             selected ? Qt::white : (disabled ? QColor(160, 160, 160) : Qt::black));
    }
    p.restore();
    return h;
}

void DrawFloatingCart(QPainter& p, QPoint origin) {
    // Over a light and a dark desktop, at the window's 90/255 opacity, then fully opaque.
    const QColor desktops[] = {QColor(235, 238, 242), QColor(40, 44, 52)};
    const QImage cart = kelvo::art::Bitmap(res::IDB_FLOAT_CART);
    p.save();
    for (int i = 0; i < 2; ++i) {
        // Two 90x90 desktop squares, 100 pixels apart, the cart inset 13 pixels in each.
        const QRect r(origin.x() + i * 100, origin.y(), 90, 90);
        p.fillRect(r, desktops[i]);
        p.setOpacity(90.0 / 255.0);
        p.drawImage(r.topLeft() + QPoint(13, 13), cart);
        // Opacity is put back after each translucent draw so the next square's background fill is
        // fully opaque.
        p.setOpacity(1.0);
    }
    // The fully opaque copy goes at x + 213, right of the second square, which ends at x + 190.
    p.drawImage(origin + QPoint(213, 13), cart);
    p.restore();
}

// ---- Cards -------------------------------------------------------------------------------------

QString GroupTitle(const QString& folder) {
    // Folder names without a heading here are shown as they are.
    if (folder == u"caption") return QStringLiteral("Frame caption");
    if (folder == u"icons")
        return QStringLiteral("Application icon, tab close icon, floating cart");
    if (folder == u"header") return QStringLiteral("Header bar");
    if (folder == u"cursors") return QStringLiteral("Cursor over the header bar's links");
    if (folder == u"toolbar") return QStringLiteral("Toolbar strips and popup menu images");
    if (folder == u"list")
        return QStringLiteral("Result list pictures: white, combined with the row colour by AND");
    return folder;
}

QString RuleText(const Entry& e) {
    switch (e.background) {
        case Background::Opaque:
            return QStringLiteral("opaque");
        case Background::Alpha:
            return QStringLiteral("alpha");
        case Background::White:
            return QStringLiteral("white, AND");
        case Background::Key:
            // The key colour is printed as its decimal r,g,b.
            return QStringLiteral("key %1,%2,%3")
                .arg(e.key.red())
                .arg(e.key.green())
                .arg(e.key.blue());
    }
    // Reached only for a background value outside the four cases above.
    return {};
}

// Opaque entries get one swatch (white); the other rules get one per kRowColours entry.
int SwatchCount(const Entry& e) { return e.background == Background::Opaque ? 1 : 4; }

// Must match DrawCard's layout: two lines of text, a row of 1x swatches, a 4-pixel gap, then a row
// of 2x swatches, each row n swatches with 2-pixel gaps.
QSize CardSize(const Entry& e) {
    const int n = SwatchCount(e);
    const int w1 = n * (e.size.width() + 2 * kPad) + (n - 1) * 2;
    const int w2 = n * (2 * e.size.width() + 2 * kPad) + (n - 1) * 2;
    const int labelW = 240;
    // The card is as wide as its wider swatch row, but at least 240 so the text fits; a 16x16
    // alpha picture gives w1 = 4·28 + 6 = 118, w2 = 4·44 + 6 = 182, so w = 240.
    const int w = std::max({w1, w2, labelW});
    // For the same 16x16 picture: 34 + 28 + 4 + 44 = 110.
    const int h = 34 + (e.size.height() + 2 * kPad) + 4 + (2 * e.size.height() + 2 * kPad);
    return QSize(w, h);
}

void DrawCard(QPainter& p, QPoint at, const Entry& e) {
    const char* type = e.type == kelvo::art::Type::Icon     ? "icon"
                       : e.type == kelvo::art::Type::Cursor ? "cursor"
                                                            : "bitmap";
    Text(p, at.x(), at.y(), QStringLiteral("%1 %2").arg(e.id).arg(e.name), UiFont(13, true),
         Qt::black);
    QString info = QStringLiteral("%1  %2×%3  %4")
                       .arg(QLatin1String(type))
                       .arg(e.size.width())
                       .arg(e.size.height())
                       .arg(RuleText(e));
    if (e.type == kelvo::art::Type::Cursor)
        info += QStringLiteral("  hot spot %1,%2").arg(e.hotSpot.x()).arg(e.hotSpot.y());
    Text(p, at.x(), at.y() + 17, info, UiFont(11), QColor(90, 90, 90));
    // Swatches start below the two text lines, which sit at 0 and 17.
    int y = at.y() + 34;
    for (int scale = 1; scale <= 2; ++scale) {
        // The 2x render is drawn by DrawPicture at device pixel ratio 1, so it appears twice as
        // large as the 1x one.
        const QImage image = kelvo::art::Render(e, scale);
        const QSize sw(e.size.width() * scale + 2 * kPad, e.size.height() * scale + 2 * kPad);
        for (int i = 0; i < SwatchCount(e); ++i) {
            const QRect r(at.x() + i * (sw.width() + 2), y, sw.width(), sw.height());
            p.fillRect(r, kRowColours[i]);
            DrawPicture(p, r.x() + kPad, r.y() + kPad, e, image);
            if (e.type == kelvo::art::Type::Cursor) {
                // Red ticks on the swatch's top and left edges point at the hot spot.
                const QPoint hs = r.topLeft() + QPoint(kPad, kPad) + e.hotSpot * scale;
                // Each tick is `scale` pixels thick and kPad - 2 long, lying in the swatch's
                // padding so it does not cover the picture.
                p.fillRect(QRect(hs.x(), r.top(), scale, kPad - 2), QColor(230, 0, 0));
                p.fillRect(QRect(r.left(), hs.y(), kPad - 2, scale), QColor(230, 0, 0));
            }
        }
        // The 2x row starts 4 pixels below the 1x row, the gap CardSize counts.
        y += sw.height() + 4;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Only `OUT.png` or `OUT.png --dump DIR` is accepted; argv[2] is read only when argc is 4.
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--dump") == 0)) {
        std::fputs(
            "usage: kelvo-artwork-sheet OUT.png [--dump DIR]\n"
            "  --dump DIR  also writes every picture, as the program gets it, to\n"
            "              DIR/<id>-<name>-<w>x<h>@<scale>x.png\n",
            stderr);
        return 2;
    }
    // The sheet is drawn off screen; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The same list is used for the card layout, the title count and the dump, so all three cover
    // the same entries.
    const QList<Entry>& entries = kelvo::art::Entries();
    if (entries.isEmpty()) {
        std::fputs("kelvo-artwork-sheet: the manifest is empty or missing\n", stderr);
        return 1;
    }

    // Lay the cards out group by group (one group per art folder, in manifest order). Inside a
    // group a skyline packing puts each card at the highest free place, so the small buttons
    // fill the room beside the long borders.
    const int sheetW = 2200, margin = 24, gap = 24, step = 4, cardsTop = 700, titleH = 30;
    struct Placed {
        const Entry* e;
        QPoint at;
    };
    struct Group {
        QString title;
        int top;
    };
    std::vector<Placed> placed;
    std::vector<Group> groups;
    int groupTop = cardsTop;
    for (qsizetype i = 0; i < entries.size();) {
        // The group key is the second-to-last '/' part of the entry's file, its folder:
        // "a/b/c.png" gives "b".
        const QString folder = entries[i].file.section(u'/', -2, -2);
        groups.push_back({GroupTitle(folder), groupTop});
        // (2200 - 48) / 4 = 538 columns, all starting just below this group's title.
        std::vector<int> skyline((sheetW - 2 * margin) / step, groupTop + titleH);
        int bottom = groupTop + titleH;
        // Consumes the run of consecutive entries with the same folder; the outer loop has no
        // increment and resumes where this stops, so a folder that reappears later starts another
        // group.
        for (; i < entries.size() && entries[i].file.section(u'/', -2, -2) == folder; ++i) {
            const QSize s = CardSize(entries[i]) + QSize(gap, gap);
            // Card width plus gap, rounded up to 4-pixel columns and capped at the sheet width: a
            // 240-wide card needs (264 + 3) / 4 = 66 columns.
            const int cells = std::min<int>(skyline.size(), (s.width() + step - 1) / step);
            int bestX = 0, bestY = INT_MAX;
            // For each start column the card would rest on the tallest column under it; the lowest
            // such y wins, and the strict < keeps the leftmost on ties.
            for (int x = 0; x + cells <= int(skyline.size()); ++x) {
                const int y = *std::max_element(skyline.begin() + x, skyline.begin() + x + cells);
                if (y < bestY) bestY = y, bestX = x;
            }
            placed.push_back({&entries[i], QPoint(margin + bestX * step, bestY)});
            // The columns under the card are raised to its bottom, gap included, so later cards
            // stack below it.
            std::fill(skyline.begin() + bestX, skyline.begin() + bestX + cells, bestY + s.height());
            bottom = std::max(bottom, bestY + s.height());
        }
        // The next group's title starts 12 pixels below the lowest card of this one.
        groupTop = bottom + 12;
    }
    const int sheetH = groupTop + margin;

    // The raster ops used for list pictures need a raster paint device; drawing on a QImage
    // provides one.
    QImage sheet(sheetW, sheetH, QImage::Format_RGB32);
    sheet.fill(QColor(246, 246, 246));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::TextAntialiasing);
    Text(p, margin, 12,
         QStringLiteral("Kelvo artwork — %1 pictures (manifest entries)").arg(entries.size()),
         UiFont(20, true), Qt::black);
    Text(
        p, margin, 44,
        QStringLiteral(
            "Scenes: the pictures composed as the program draws them. Cards: each picture at 1x "
            "(top) and 2x (bottom) over ") +
            [] {
                QStringList names;
                for (const char* name : kRowColourNames) names << QString::fromLatin1(name);
                return names.join(QStringLiteral(", "));
            }() +
            QStringLiteral("; list pictures by AND, the others by their own rule."),
        UiFont(12), QColor(70, 70, 70));

    // The mock window is 348 pixels high; the hover captions go below it.
    const int windowH = DrawMockWindow(p, QPoint(margin, 80));
    struct HoverRow {
        bool maximized;
        int hit;
        const char* label;
    };
    const HoverRow hoverRows[] = {{false, 20, "close hovered (138)"},
                                  {true, 9, "maximized, restore hovered (145)"},
                                  {false, 25, "settings hovered (184, 14x14 stretched to 16x16)"},
                                  {false, 26, "help hovered (185, 14x14 stretched to 16x16)"},
                                  {false, 8, "minimize hovered (143)"}};
    for (int i = 0; i < 5; ++i) {
        // Five captions, 34 pixels apart, starting 16 pixels under the window and as wide as it
        // (968).
        const int top = 80 + windowH + 16 + i * 34;
        DrawCaption(p, QPoint(margin, top), 968, hoverRows[i].maximized, hoverRows[i].hit);
        Text(p, margin + 976, top + 5, QString::fromUtf8(hoverRows[i].label), UiFont(11),
             QColor(70, 70, 70));
    }
    // The side column starts 290 pixels right of the captions: 24 + 968 + 290 = 1282.
    const int sideX = margin + 968 + 290;
    Text(p, sideX, 80, QStringLiteral("Popup menu: toolbar 128 images"), UiFont(12), Qt::black);
    DrawPopupMenu(p, QPoint(sideX, 100));
    Text(p, sideX + 200, 80,
         QStringLiteral("Floating cart 154 at 90/255 over two desktops, then opaque"), UiFont(12),
         Qt::black);
    DrawFloatingCart(p, QPoint(sideX + 200, 100));
    Text(p, sideX + 200, 210,
         QStringLiteral("Toolbar 155 / 156 / 157 and 130, keyed out on the rebar"), UiFont(12),
         Qt::black);
    for (int s = 0; s < 3; ++s) {
        // Three consecutive ids starting at IDB_TOOLBAR_NORMAL; the middle row is drawn with the
        // hot frame.
        const int id = res::IDB_TOOLBAR_NORMAL + s;
        p.fillRect(QRect(sideX + 200, 232 + s * 34, 4 * 31 + 8, 32), QColor(239, 237, 223));
        for (int i = 0; i < 4; ++i)
            DrawToolButton(p, QPoint(sideX + 204 + i * 31, 233 + s * 34), id, i, s == 1);
    }
    // The sort toolbar's cells are 16 pixels, spaced 22 apart, each keyed out on the rebar colour.
    p.fillRect(QRect(sideX + 200, 334, 4 * 22 + 8, 24), QColor(239, 237, 223));
    if (const Entry* e = kelvo::art::Find(kelvo::art::Type::Bitmap, res::IDR_SORT_TOOLBAR)) {
        const QImage strip = kelvo::art::Render(*e);
        for (int i = 0; i < 4; ++i)
            p.drawImage(QPoint(sideX + 207 + i * 22, 338),
                        KeyedOut(strip.copy(i * 16, 0, 16, 16), e->key));
    }
    Text(p, sideX + 200, 372, QStringLiteral("Cursor 192 over the logo link"), UiFont(12),
         Qt::black);
    p.fillRect(QRect(sideX + 200, 392, 200, 72), QColor(81, 128, 210));
    DrawBitmap(p, sideX + 220, 396, res::IDB_HEADER_LOGO);
    // The cursor is offset by its hot spot so the hot spot, not its corner, lands on (sideX + 300,
    // 430).
    if (const Entry* e = kelvo::art::Find(kelvo::art::Type::Cursor, res::IDC_POINTING_HAND))
        DrawPicture(p, sideX + 300 - e->hotSpot.x(), 430 - e->hotSpot.y(), *e,
                    kelvo::art::Render(*e));

    for (const Group& g : groups) {
        // Each heading sits at its group's top with a rule 6 pixels above it; the cards begin
        // titleH below.
        Text(p, margin, g.top, g.title, UiFont(16, true), QColor(40, 84, 166));
        p.setPen(QColor(200, 200, 200));
        p.drawLine(margin, g.top - 6, sheetW - margin, g.top - 6);
    }
    // Cards are drawn last, at the positions the skyline chose.
    for (const Placed& pl : placed) DrawCard(p, pl.at, *pl.e);
    p.end();

    // Each entry is written at 1x and 2x before the sheet is saved; the first failed write ends
    // the program with 1 and the sheet is not written.
    if (argc == 4) {
        const QString dir = QString::fromLocal8Bit(argv[3]);
        for (const Entry& e : entries) {
            for (int scale = 1; scale <= 2; ++scale) {
                const QString file = QStringLiteral("%1/%2-%3-%4x%5@%6x.png")
                                         .arg(dir)
                                         .arg(e.id)
                                         .arg(e.name)
                                         .arg(e.size.width())
                                         .arg(e.size.height())
                                         .arg(scale);
                if (!kelvo::art::Render(e, scale).save(file)) {
                    std::fprintf(stderr, "kelvo-artwork-sheet: cannot write %s\n",
                                 qPrintable(file));
                    return 1;
                }
            }
        }
    }
    // QImage::save picks the format from the file suffix; failure returns 1.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "kelvo-artwork-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
