// SPDX-License-Identifier: GPL-3.0-or-later
// The artwork: every manifest entry loads from the compiled-in Qt resources and renders at the
// pixel size the program draws it at, with the background its user needs: pure white around the
// result list's pictures (the list ANDs them into the row), the key colour where the toolbars look
// for it.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "art/KelvoArt.h"
#include "ResourceIds.h"

namespace {

using kelvo::art::Background;
using kelvo::art::Entry;
using kelvo::art::Type;
namespace res = kelvo::res;

// Creates one QGuiApplication for the whole test binary, because the image, font, icon and cursor
// calls below need an application object; gtest runs SetUp before the first test and TearDown
// after the last one.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Falls back to the offscreen platform so the tests run without a display; a platform
        // already chosen in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv for its whole lifetime, so they are
        // static and outlive SetUp; a local array would dangle once SetUp returns.
        static int argc = 1;
        static char arg0[] = "artwork_test";
        static char* argv[] = {arg0, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    // Deletes the application after the last test; app_ is null only if SetUp never ran, and
    // deleting null does nothing.
    void TearDown() override { delete app_; }

private:
    QGuiApplication* app_ = nullptr;
};

// Registers the environment during static initialisation, before main runs any test; gtest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] const auto* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Builds the trace text "<id> <name> <width>x<height>", so a failure inside a loop names the
// entry; an entry with id 155 at 216 by 24 ends in "155 ... 216x24".
std::string Label(const Entry& e) {
    return std::to_string(e.id) + " " + e.name.toStdString() + " " +
           std::to_string(e.size.width()) + "x" + std::to_string(e.size.height());
}

// Masks off the alpha byte so that comparisons see only the colour: 0xFFFFFFFF and 0x00FFFFFF both
// become 0xFFFFFF.
QRgb Rgb(QRgb pixel) { return pixel & 0xFFFFFF; }
constexpr QRgb kWhite = 0xFFFFFF;

// Every picture, icon and cursor the program draws, with its id and pixel size.
struct Expected {
    Type type;
    // Checked against id, so a renumbered constant fails the test instead of being looked up
    // silently under its new number.
    int constant;  // the named constant of ResourceIds.h
    int id;        // the number written out, to check the constant against
    // The pixel size at which the picture is drawn; one id can appear in several rows, one per
    // size, as the application icon does.
    int w, h;
};
// One row per manifest entry: the first manifest test requires the manifest to have exactly as
// many entries as this table, so any picture added to the manifest also needs a row here. Id 128
// appears twice with different types, icon and bitmap, and the lookups keep them apart by type.
const Expected kExpected[] = {
    // Frame caption
    {Type::Bitmap, res::IDB_CAPTION_BACKGROUND, 136, 740, 26},
    {Type::Bitmap, res::IDB_CAPTION_SIDE_BORDER, 140, 4, 500},
    {Type::Bitmap, res::IDB_CAPTION_BOTTOM_BORDER, 137, 740, 4},
    {Type::Bitmap, res::IDB_CAPTION_CLOSE, 139, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_CLOSE_HOVER, 138, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_MAXIMIZE, 142, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_MAXIMIZE_HOVER, 141, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_RESTORE, 146, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_RESTORE_HOVER, 145, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_MINIMIZE, 144, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_MINIMIZE_HOVER, 143, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_SETTINGS, 183, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_SETTINGS_HOVER, 184, 14, 14},
    {Type::Bitmap, res::IDB_CAPTION_HELP, 182, 16, 16},
    {Type::Bitmap, res::IDB_CAPTION_HELP_HOVER, 185, 14, 14},
    // Application icon, tab close icon, floating cart
    {Type::Icon, res::IDI_APP, 128, 16, 16},
    {Type::Icon, res::IDI_APP, 128, 32, 32},
    {Type::Icon, res::IDI_APP, 128, 48, 48},
    {Type::Icon, res::IDI_APP, 128, 256, 256},
    {Type::Bitmap, res::IDB_TAB_CLOSE, 147, 16, 16},
    {Type::Bitmap, res::IDB_FLOAT_CART, 154, 64, 64},
    // Header bar, its link cursor, toolbar strips
    {Type::Bitmap, res::IDB_HEADER_LOGO, 169, 160, 64},
    {Type::Bitmap, res::IDB_STEP_BUY, 188, 86, 25},
    {Type::Bitmap, res::IDB_STEP_CONFIRM, 189, 86, 25},
    {Type::Bitmap, res::IDB_STEP_ORDER, 190, 86, 25},
    {Type::Bitmap, res::IDB_STEP_PAYOUT, 191, 86, 25},
    {Type::Bitmap, res::IDB_STEP_CASH, 187, 86, 25},
    {Type::Cursor, res::IDC_POINTING_HAND, 192, 32, 32},
    {Type::Bitmap, res::IDB_TOOLBAR_NORMAL, 155, 216, 24},
    {Type::Bitmap, res::IDB_TOOLBAR_HOT, 156, 216, 24},
    {Type::Bitmap, res::IDB_TOOLBAR_DISABLED, 157, 216, 24},
    {Type::Bitmap, res::IDR_SORT_TOOLBAR, 130, 64, 16},
    // The result list's popup menu images
    {Type::Bitmap, res::IDB_MENU_TOOLBAR, 128, 128, 16},
    // Result list pictures: white, combined with the row colour by AND
    {Type::Bitmap, res::IDB_STARS_0_1, 180, 16, 16},
    {Type::Bitmap, res::IDB_STARS_1_0, 174, 15, 16},
    {Type::Bitmap, res::IDB_STARS_1_1, 173, 30, 16},
    {Type::Bitmap, res::IDB_STARS_2_0, 176, 30, 16},
    {Type::Bitmap, res::IDB_STARS_2_1, 175, 45, 16},
    {Type::Bitmap, res::IDB_STARS_3_0, 160, 45, 16},
    {Type::Bitmap, res::IDB_STARS_3_1, 177, 60, 16},
    {Type::Bitmap, res::IDB_STARS_4_0, 179, 60, 16},
    {Type::Bitmap, res::IDB_STARS_4_1, 178, 75, 16},
    {Type::Bitmap, res::IDB_STARS_5_0, 172, 75, 16},
    {Type::Bitmap, res::IDB_BADGE_PROTECTION, 165, 15, 17},
    {Type::Bitmap, res::IDB_BADGE_SEVEN_DAY, 164, 15, 17},
    {Type::Bitmap, res::IDB_BADGE_COMPENSATION, 163, 15, 18},
    {Type::Bitmap, res::IDB_BADGE_REPAIR, 166, 15, 17},
    {Type::Bitmap, res::IDB_BADGE_GENUINE, 161, 15, 17},
    {Type::Bitmap, res::IDB_BADGE_INSPECTED, 162, 24, 24},
    {Type::Bitmap, res::IDB_BADGE_MALL, 186, 18, 18},
    {Type::Bitmap, res::IDB_SELLER_ONLINE, 167, 20, 21},
    {Type::Bitmap, res::IDB_SELLER_OFFLINE, 168, 20, 22},
};

// Looks up an entry and records a non-fatal failure when there is none, then returns a
// default-constructed static Entry so the calling test keeps running. With no size given, an empty
// QSize is passed to Find.
const Entry& MustFind(Type type, int id, QSize size = {}) {
    const Entry* e = kelvo::art::Find(type, id, size);
    if (!e) ADD_FAILURE() << "no manifest entry for id " << id;
    static const Entry kNone;
    return e ? *e : kNone;
}

// The first pixel in memory of the picture stored as a 24-bit bottom-up bitmap (rows from the
// bottom up, each pixel as the bytes blue, green, red): the toolbar takes this pixel, the
// bottom-left one, as its transparent colour.
QRgb FirstPixelOfBottomUpBitmap(const QImage& image) {
    // Each bitmap row is padded to a multiple of four bytes: a width of 15 gives 45 bytes, padded
    // to 48, while a width of 216 gives 648, which needs no padding.
    const int stride = (image.width() * 3 + 3) & ~3;
    std::vector<std::uint8_t> bits(std::size_t(stride) * image.height());
    for (int row = 0; row < image.height(); ++row) {
        // Memory row 0 holds the image's last row, so the buffer starts with the bottom-left
        // pixel.
        const int y = image.height() - 1 - row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            std::uint8_t* d = &bits[std::size_t(row) * stride + x * 3];
            d[0] = std::uint8_t(qBlue(p));
            d[1] = std::uint8_t(qGreen(p));
            d[2] = std::uint8_t(qRed(p));
        }
    }
    // Reads back the first three bytes as blue, green and red, which gives the colour of
    // image.pixel(0, height - 1) with its alpha set to opaque.
    return qRgb(bits[2], bits[1], bits[0]);
}

// Every channel at 232 or above counts as near white; pure white passes as well.
bool NearWhite(QRgb p) { return qRed(p) >= 232 && qGreen(p) >= 232 && qBlue(p) >= 232; }

// Pixels that are off-white (near white but not white) and reachable from the border through
// near-white pixels: the halo an AND with the row colour would show around the art.
int HaloPixels(const QImage& image) {
    // Flood fill from the border through near-white pixels: art that is not near white stops the
    // fill, so enclosed light pixels inside the art are never counted.
    const int w = image.width(), h = image.height();
    std::vector<char> seen(std::size_t(w) * h, 0);
    std::vector<QPoint> todo;
    auto push = [&](int x, int y) {
        // Bounds and the seen mark are checked before the pixel is read; marking at push time puts
        // each pixel on the stack at most once.
        if (x < 0 || y < 0 || x >= w || y >= h || seen[std::size_t(y) * w + x]) return;
        if (!NearWhite(image.pixel(x, y))) return;
        seen[std::size_t(y) * w + x] = 1;
        todo.push_back(QPoint(x, y));
    };
    // Seeds the fill with every border pixel; the corners are pushed twice, but the seen mark
    // drops the second push.
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    int halo = 0;
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        // Pure white pixels carry the fill onward but are not counted; a pixel of 240, 240, 240
        // reached from the border adds one.
        if (Rgb(image.pixel(p)) != kWhite) ++halo;
        push(p.x() + 1, p.y()), push(p.x() - 1, p.y()), push(p.x(), p.y() + 1),
            push(p.x(), p.y() - 1);
    }
    return halo;
}

// None means the cell is too empty or mixes both kinds of pixel.
enum class StarColour { Gold, Gray, None };

// What the 15-pixel (16 for the single gray star) cell at `left` shows.
StarColour StarIn(const QImage& image, int left, int width) {
    int gold = 0, gray = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = left; x < left + width; ++x) {
            const QColor c(image.pixel(x, y));
            // Pure white background pixels count as neither kind.
            if (c.rgb() == QColor(Qt::white).rgb()) continue;
            // Gold means strongly saturated with a hue from 30 to 50; gray means almost no
            // saturation and a value below 225, so light antialiasing near white does not count as
            // gray.
            if (c.hsvSaturation() > 150 && c.hsvHue() >= 30 && c.hsvHue() <= 50)
                ++gold;
            else if (c.hsvSaturation() < 20 && c.value() < 225)
                ++gray;
        }
    }
    // A cell must have more than 40 pixels of one kind and fewer than 5 of the other: a 15 by 16
    // cell of 240 pixels needs at least 41 gold ones to count as gold.
    if (gold > 40 && gray < 5) return StarColour::Gold;
    if (gray > 40 && gold < 5) return StarColour::Gray;
    return StarColour::None;
}

// QRect's right() and bottom() are inclusive, so QRect(6, 5, 60, 15) covers x 6 to 65 and y 5 to
// 19.
int CountPixels(const QImage& image, QRect area, bool (*pred)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += pred(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The colour predicates below test HSV hue, saturation and value on the pixel, with hue in
// degrees; they are passed to CountPixels as function pointers.
bool IsOrange(QRgb p) {
    const QColor c(p);
    return c.hsvSaturation() > 120 && c.hsvHue() >= 15 && c.hsvHue() <= 40 && c.value() > 180;
}
bool IsGreen(QRgb p) {
    const QColor c(p);
    return c.hsvSaturation() > 100 && c.hsvHue() >= 100 && c.hsvHue() <= 160;
}
bool IsSaturated(QRgb p) { return QColor(p).hsvSaturation() > 60; }
bool IsWhitish(QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; }

// ---- The manifest -------------------------------------------------------------------------

TEST(ArtworkManifest, LoadsFromTheResourcesWithEveryFile) {
    const QList<Entry>& entries = kelvo::art::Entries();
    // The counts must match exactly, so a picture added to or removed from the manifest without a
    // matching change to kExpected fails here.
    ASSERT_EQ(entries.size(), qsizetype(std::size(kExpected)));
    std::set<std::tuple<int, int, int, int>> keys;
    for (const Entry& e : entries) {
        SCOPED_TRACE(Label(e));
        EXPECT_TRUE(QFile::exists(e.file)) << e.file.toStdString();
        // The key includes the size, so one id may be listed once per size, as the application
        // icon is at four sizes, but never twice at the same size.
        EXPECT_TRUE(keys.insert({int(e.type), e.id, e.size.width(), e.size.height()}).second)
            << "listed twice";
        EXPECT_FALSE(e.description.isEmpty());
        // A hot spot is required exactly for cursors, so a cursor whose hot spot is (0, 0) also
        // fails, because that equals the null QPoint.
        EXPECT_EQ(e.type == Type::Cursor, e.hotSpot != QPoint()) << "hot spot only for cursors";
    }
}

TEST(ArtworkManifest, EveryCompiledInSourceIsListed) {
    std::set<QString> listed;
    for (const Entry& e : kelvo::art::Entries()) listed.insert(e.file);
    // Walks every compiled-in file under :/kelvo/art, subdirectories included.
    QDirIterator it(QStringLiteral(":/kelvo/art"), QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        EXPECT_TRUE(listed.count(file))
            << file.toStdString() << " is in kelvo.qrc but not in the manifest";
    }
    // Equal counts also catch manifest files that lie outside :/kelvo/art, since those make the
    // listed set larger than the number of files found.
    EXPECT_EQ(files, int(listed.size()));
}

TEST(ArtworkManifest, HasEveryPictureAtItsPixelSize) {
    for (const Expected& x : kExpected) {
        SCOPED_TRACE("id " + std::to_string(x.id));
        // The named constant must equal the number written in the table.
        EXPECT_EQ(x.constant, x.id) << "ResourceIds.h";
        // The lookup uses type, id and exact size, so an entry present only at another size fails
        // here.
        const Entry* e = kelvo::art::Find(x.type, x.id, QSize(x.w, x.h));
        ASSERT_NE(e, nullptr) << "missing at " << x.w << "x" << x.h;
    }
}

TEST(ArtworkManifest, NamesMatchTheBackgroundTheirUsersNeed) {
    for (const Entry& e : kelvo::art::Entries()) {
        SCOPED_TRACE(Label(e));
        // Only pictures whose names start with stars-, badge- or seller- may use the White
        // background, and every one of them must.
        const bool list = e.name.startsWith(u"stars-") || e.name.startsWith(u"badge-") ||
                          e.name.startsWith(u"seller-");
        EXPECT_EQ(list, e.background == Background::White);
        // Icons and cursors always keep an alpha channel.
        if (e.type != Type::Bitmap) {
            EXPECT_EQ(e.background, Background::Alpha);
        }
    }
    // The key colour of each toolbar strip and the silver key of the menu and sort strips, plus
    // the cursor's hot spot in unscaled pixels.
    EXPECT_EQ(MustFind(Type::Bitmap, 155).key, QColor(236, 233, 216));
    EXPECT_EQ(MustFind(Type::Bitmap, 156).key, QColor(236, 233, 216));
    EXPECT_EQ(MustFind(Type::Bitmap, 157).key, QColor(236, 233, 216));
    EXPECT_EQ(MustFind(Type::Bitmap, 128).key, QColor(192, 192, 192));
    EXPECT_EQ(MustFind(Type::Bitmap, 130).key, QColor(192, 192, 192));
    EXPECT_EQ(MustFind(Type::Cursor, 192).hotSpot, QPoint(5, 0));
}

// ---- Rendering ---------------------------------------------------------------------------

TEST(ArtworkRender, EveryEntryRendersAtItsPixelSizeAndTwice) {
    for (const Entry& e : kelvo::art::Entries()) {
        SCOPED_TRACE(Label(e));
        // Scale 2 renders at twice the pixel size for high-density screens.
        for (int scale : {1, 2}) {
            const QImage src = kelvo::art::RenderSource(e, scale);
            ASSERT_FALSE(src.isNull()) << "the source does not load";
            const QImage image = kelvo::art::Render(e, scale);
            // The rendered image is the entry's size times the scale: a 216 by 24 strip at scale 2
            // is 432 by 48.
            ASSERT_EQ(image.size(), e.size * scale);
            EXPECT_EQ(image.devicePixelRatio(), scale);
            // The result has an alpha channel exactly when the entry's background is Alpha.
            EXPECT_EQ(image.hasAlphaChannel(), e.background == Background::Alpha);
            int painted = 0;
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) painted += qAlpha(src.pixel(x, y)) > 0;
            EXPECT_GT(painted, 0) << "nothing drawn";
        }
    }
}

TEST(ArtworkRender, OpaquePicturesPaintEveryPixel) {
    for (const Entry& e : kelvo::art::Entries()) {
        // Only Opaque entries are checked, and every source pixel must have alpha 255 at both
        // scales.
        if (e.background != Background::Opaque) continue;
        SCOPED_TRACE(Label(e));
        for (int scale : {1, 2}) {
            const QImage src = kelvo::art::RenderSource(e, scale);
            int holes = 0;
            for (int y = 0; y < src.height(); ++y)
                for (int x = 0; x < src.width(); ++x) holes += qAlpha(src.pixel(x, y)) != 255;
            EXPECT_EQ(holes, 0) << "at " << scale << "x";
        }
    }
}

TEST(ArtworkRender, ListPicturesSitOnPureWhiteWithoutHalo) {
    int checked = 0;
    for (const Entry& e : kelvo::art::Entries()) {
        if (e.background != Background::White) continue;
        ++checked;
        SCOPED_TRACE(Label(e));
        for (int scale : {1, 2}) {
            const QImage image = kelvo::art::Render(e, scale);
            const int w = image.width(), h = image.height();
            // Counts border pixels that are not pure white; corner pixels are visited twice, which
            // does not matter because the count must be zero.
            int border = 0;
            for (int x = 0; x < w; ++x)
                border +=
                    (Rgb(image.pixel(x, 0)) != kWhite) + (Rgb(image.pixel(x, h - 1)) != kWhite);
            for (int y = 0; y < h; ++y)
                border +=
                    (Rgb(image.pixel(0, y)) != kWhite) + (Rgb(image.pixel(w - 1, y)) != kWhite);
            EXPECT_EQ(border, 0) << "border pixels not pure white at " << scale << "x";
            EXPECT_EQ(HaloPixels(image), 0) << "off-white halo around the art at " << scale << "x";
            // More than a sixth of the pixels must be art: a 15 by 17 badge of 255 pixels needs at
            // least 43 that are not near white.
            const int art = CountPixels(image, image.rect(), [](QRgb p) { return !NearWhite(p); });
            EXPECT_GT(art, w * h / 6) << "too little art at " << scale << "x";
        }
    }
    // The total pins the number of White entries, so a new list picture needs this count raised.
    EXPECT_EQ(checked, 19);  // ten ratings, seven badges, two seller markers
}

TEST(ArtworkRender, RatingPicturesShowTheirGoldAndGrayStars) {
    struct Rating {
        int id;
        int gold;
        int gray;
    };
    // Each row gives an id with its counts of gold and gray stars, matching the rating rows of
    // kExpected.
    const Rating ratings[] = {{180, 0, 1}, {174, 1, 0}, {173, 1, 1}, {176, 2, 0}, {175, 2, 1},
                              {160, 3, 0}, {177, 3, 1}, {179, 4, 0}, {178, 4, 1}, {172, 5, 0}};
    for (const Rating& r : ratings) {
        SCOPED_TRACE("id " + std::to_string(r.id));
        const QImage image = kelvo::art::Render(MustFind(Type::Bitmap, r.id));
        ASSERT_FALSE(image.isNull());
        const int cells = r.gold + r.gray;
        // Only 180, the single gray star, is 16 wide; all others use 15-pixel cells, so 178 with
        // four gold and one gray star is 5 × 15 = 75 wide.
        const int cellW = r.id == 180 ? 16 : 15;
        ASSERT_EQ(image.width(), cells * cellW);
        // Gold stars come first, then the gray ones.
        for (int i = 0; i < cells; ++i)
            EXPECT_EQ(StarIn(image, i * cellW, cellW),
                      i < r.gold ? StarColour::Gold : StarColour::Gray)
                << "star " << i;
    }
}

TEST(ArtworkRender, SellerMarkersAreBlueOnlineAndGrayOffline) {
    // The unary plus turns each capture-free lambda into a plain function pointer, so both
    // branches of the conditional share one type that fits CountPixels's parameter. Blue means hue
    // 195 to 230 with saturation above 120; gray means saturation below 20 with red below 200.
    auto hueCount = [](const QImage& image, bool blue) {
        return CountPixels(image, image.rect(), blue ? +[](QRgb p) {
            const QColor c(p);
            return c.hsvSaturation() > 120 && c.hsvHue() >= 195 && c.hsvHue() <= 230;
        } : +[](QRgb p) { return QColor(p).hsvSaturation() < 20 && qRed(p) < 200; });
    };
    const QImage online = kelvo::art::Render(MustFind(Type::Bitmap, 167));
    const QImage offline = kelvo::art::Render(MustFind(Type::Bitmap, 168));
    EXPECT_GT(hueCount(online, true), 100);
    // The offline marker must contain no blue pixel at all.
    EXPECT_EQ(hueCount(offline, true), 0);
    EXPECT_GT(hueCount(offline, false), 100);
}

TEST(ArtworkRender, ToolbarStripsKeepTheirKeyColourWhereTheToolbarLooks) {
    const QColor face(236, 233, 216);
    for (int id : {155, 156, 157}) {
        SCOPED_TRACE("id " + std::to_string(id));
        const Entry& e = MustFind(Type::Bitmap, id);
        const QImage strip = kelvo::art::Render(e);
        // Nine 24-pixel cells in one row.
        ASSERT_EQ(strip.size(), QSize(216, 24));
        // The toolbar's mask colour is the first pixel in memory of the bottom-up bitmap.
        EXPECT_EQ(Rgb(FirstPixelOfBottomUpBitmap(strip)), Rgb(face.rgb()));
        EXPECT_EQ(Rgb(strip.pixel(0, 23)), Rgb(face.rgb()));
        // Cells 0 to 2 hold pictures; cells 3 to 8 must be filled entirely with the key colour.
        for (int cell = 0; cell < 9; ++cell) {
            SCOPED_TRACE("cell " + std::to_string(cell));
            const QRect area(cell * 24, 0, 24, 24);
            const int background =
                CountPixels(strip, area, [](QRgb p) { return Rgb(p) == Rgb(qRgb(236, 233, 216)); });
            if (cell >= 3) {
                EXPECT_EQ(background, 24 * 24) << "must be empty";
                continue;
            }
            // At least 60 pixels that differ from the key colour.
            EXPECT_LT(background, 24 * 24 - 60) << "must hold a picture";
            // Every corner of the cell is transparent, so no picture touches its neighbour.
            for (QPoint corner :
                 {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()})
                EXPECT_EQ(Rgb(strip.pixel(corner)), Rgb(face.rgb()));
            // The disabled strip, 157, may hold no pixel with saturation above 60.
            if (id == 157) {
                EXPECT_EQ(CountPixels(strip, area, IsSaturated), 0) << "disabled images are gray";
            } else {
                EXPECT_GT(CountPixels(strip, area, IsOrange), 30) << "orange pictogram";
                EXPECT_GT(CountPixels(strip, area, IsGreen), 15) << "green arrow";
            }
        }
    }
}

TEST(ArtworkRender, SmallToolbarAndMenuStripsUseSilverAsTransparentColour) {
    const QRgb silver = qRgb(192, 192, 192);
    struct Strip {
        int id;
        int cells;
        int pictures;
    };
    // 130 is 64 by 16: four cells, the last one empty; 128 is 128 by 16: eight cells, all holding
    // pictures.
    for (const Strip& s : {Strip{130, 4, 3}, Strip{128, 8, 8}}) {
        SCOPED_TRACE("id " + std::to_string(s.id));
        const QImage strip = kelvo::art::Render(MustFind(Type::Bitmap, s.id));
        ASSERT_EQ(strip.size(), QSize(16 * s.cells, 16));
        EXPECT_EQ(Rgb(FirstPixelOfBottomUpBitmap(strip)), Rgb(silver));
        for (int cell = 0; cell < s.cells; ++cell) {
            SCOPED_TRACE("cell " + std::to_string(cell));
            const QRect area(cell * 16, 0, 16, 16);
            const int transparent =
                CountPixels(strip, area, [](QRgb p) { return Rgb(p) == 0xC0C0C0; });
            if (cell >= s.pictures) {
                EXPECT_EQ(transparent, 16 * 16);
            } else {
                EXPECT_LT(transparent, 16 * 16 - 40) << "must hold a picture";
            }
            // Every cell, full ones included, must have at least one silver pixel.
            EXPECT_GT(transparent, 0) << "the menu must see its transparent colour";
        }
    }
}

TEST(ArtworkRender, CursorHotSpotIsTheFingertip) {
    const Entry& e = MustFind(Type::Cursor, 192);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(std::to_string(scale) + "x");
        const QImage image = kelvo::art::Render(e, scale);
        // The hot spot scales with the image: (5, 0) becomes (10, 0) at scale 2.
        const QPoint hot = e.hotSpot * scale;
        EXPECT_GE(qAlpha(image.pixel(hot)), 128) << "the hot spot lies on the hand";
        // Nothing of the hand is above or left of the fingertip's column.
        int topmost = image.height();
        // Stops at the first row with a pixel of alpha 128 or more; topmost stays at the height if
        // the image is empty.
        for (int y = 0; y < image.height() && topmost == image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 128) topmost = y;
        // With the hot spot at y 0, the hand must reach the top row.
        EXPECT_EQ(topmost, hot.y());
        int leftmostInTopRows = image.width();
        // Looks at the top 2 × scale rows: the hot spot may lie at most 2 × scale pixels right of
        // the leftmost opaque pixel there, so at 1x a leftmost pixel at 4 allows the hot spot x of
        // 5.
        for (int y = 0; y < 2 * scale; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) >= 128)
                    leftmostInTopRows = std::min(leftmostInTopRows, x);
        EXPECT_GE(hot.x(), leftmostInTopRows);
        EXPECT_LE(hot.x() - leftmostInTopRows, 2 * scale);
    }
    const QCursor cursor = kelvo::art::Cursor(res::IDC_POINTING_HAND);
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    // The QCursor's hot spot is in unscaled pixels, the same (5, 0) as the manifest.
    EXPECT_EQ(cursor.hotSpot(), QPoint(5, 0));
}

TEST(ArtworkRender, AppIconHasItsFourSizes) {
    const QIcon icon = kelvo::art::AppIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // Each of the four square sizes from kExpected must be offered by the icon.
    for (int s : {16, 32, 48, 256}) EXPECT_TRUE(sizes.contains(QSize(s, s))) << s;
}

// ---- Text inside pictures -------------------------------------------------------------------

TEST(ArtworkText, TheCjkFontHasEveryCharacterOfThePictures) {
    const QString family = QStringLiteral("Noto Sans CJK SC");
    // The font must be installed, or the text drawn into the pictures falls back to another font.
    ASSERT_TRUE(QFontDatabase::families().contains(family))
        << "font package fonts-noto-cjk missing (scripts/install-deps.sh installs it)";
    const QFontMetrics metrics{QFont(family)};
    const QString texts = QStringLiteral("购买商品确认收货提交订单申请提现现金到账Kelvo7赔正检商");
    // Every character of the string must be in the font itself.
    for (QChar c : texts) EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
}

TEST(ArtworkText, StepCaptionsAreWrittenInWhiteAndAllDiffer) {
    // 190 and 191 are links, so their captions matter most: the five must be five different
    // white texts in the button, of a plausible amount of ink for four characters.
    std::vector<QImage> captions;
    for (int id : {188, 189, 190, 191, 187}) {
        SCOPED_TRACE("id " + std::to_string(id));
        const QImage image = kelvo::art::Render(MustFind(Type::Bitmap, id));
        // The caption area inside the 86 by 25 button: x 6 to 65, y 5 to 19, 900 pixels.
        const QRect text(6, 5, 60, 15);
        const int ink = CountPixels(image, text, IsWhitish);
        // Between 61 and 499 whitish pixels: a blank button and a solid white block both fail.
        EXPECT_GT(ink, 60);
        EXPECT_LT(ink, 500);
        // Each pair of the five captions is compared, ten comparisons; any two identical crops
        // fail.
        captions.push_back(image.copy(text));
    }
    for (std::size_t i = 0; i < captions.size(); ++i)
        for (std::size_t j = i + 1; j < captions.size(); ++j) EXPECT_NE(captions[i], captions[j]);
}

TEST(ArtworkText, LogoCarriesTheWordKelvoAboveTheBarsEdge) {
    const QImage logo = kelvo::art::Render(MustFind(Type::Bitmap, 169));
    // The word sits right of the cart; the bar shows the logo's rows 0 to 58 only.
    EXPECT_GT(CountPixels(logo, QRect(54, 10, 100, 40), IsWhitish), 400);
    // Samples the bottom-left pixel, which must be the bar colour itself.
    const QRgb blue = logo.pixel(0, 63);
    // Rows 56 to 63 must consist of that colour only.
    EXPECT_EQ(CountPixels(logo, QRect(0, 56, 160, 8), [](QRgb p) { return Rgb(p) != 0x5180D2; }), 0)
        << "art in rows the bar cuts off";
    EXPECT_EQ(Rgb(blue), 0x5180D2u);
}

}  // namespace
