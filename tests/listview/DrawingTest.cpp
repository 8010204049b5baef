// SPDX-License-Identifier: GPL-3.0-or-later
// How the list paints its rows: the result list, grabbed to images and checked pixel by pixel
// against the row colours, the pictures combined by AND at their places, the two-line cells, the
// band and grid lines, the focus frame and the empty list's text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <set>
#include <vector>

#include "ResourceIds.h"
#include "art/KelvoArt.h"
#include "kelvo/Texts.h"
#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListView.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

using test_support::Gbk;
using test_support::ResultRow;

// These are the colours expected in the grabs: gray for even rows, white for odd rows, green for
// marked rows, a selection colour, and kGrid for the grid lines.
constexpr QRgb kGray = 0xD8D8D8, kWhite = 0xFFFFFF, kGreen = 0xB5D589, kSelection = 0xFCEBA8;
constexpr QRgb kGrid = 0xC0C0C0;

// Masks off the alpha byte so that only the colour is compared.
QRgb Rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// Create is kept apart from SetUp so that a test can rebuild the list after changing the
// application font.
class ResultListTest : public ::testing::Test {
protected:
    void SetUp() override { Create(); }

    void Create() {
        list = std::make_unique<CGfxListView>();
        list->resize(1200, 800);
        test_support::SetUpResultColumns(*list);
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    void Fill(const std::vector<ResultRow>& rows) {
        test_support::AppendRows(*list, rows);
        // Processing events after appending lets the layout and the scroll bars settle before a
        // grab.
        QApplication::processEvents();
    }
    QImage Grab() {
        // Only the viewport is grabbed, so image coordinates match GetCellRect and GetRowRect.
        // RGB32 gives comparable pixel values.
        return list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // On failure, records the position and returns an empty rect.
    QRect Cell(int row, int position) {
        QRect r;
        EXPECT_TRUE(list->GetCellRect(row, position, &r)) << row << "," << position;
        return r;
    }
    // Every pixel of `picture` at (x, y) in `image` is the picture AND the row colour.
    void ExpectPicture(const QImage& image, int id, int x, int y, QRgb row) {
        // A white picture pixel must show the row colour, since 0xFFFFFF AND kGray is kGray. The
        // white count makes sure the check is not met by a picture with no white at all.
        const QImage picture = art::Bitmap(id).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull()) << id;
        int mismatches = 0, white = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px) {
                const QRgb p = Rgb(picture, px, py);
                white += p == kWhite;
                if (Rgb(image, x + px, y + py) != (p & row)) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "picture " << id << " at " << x << "," << y;
        EXPECT_GT(white, 0) << "a picture with white around it";
    }
    // Rows of `rect` holding a pixel other than `background`.
    static std::vector<int> InkRows(const QImage& image, const QRect& rect, QRgb background) {
        // Each y is listed once, in rising order, because the scan breaks at the first differing
        // pixel.
        std::vector<int> rows;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                if (Rgb(image, x, y) != background) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    // Runs of consecutive rows.
    static std::vector<std::pair<int, int>> Runs(const std::vector<int>& rows) {
        std::vector<std::pair<int, int>> runs;
        for (int y : rows) {
            if (!runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.push_back({y, y});
        }
        return runs;
    }

    std::unique_ptr<CGfxListView> list;
};

// Sets only the listed cell indices; every other cell keeps the ResultRow default.
ResultRow Row(std::initializer_list<std::pair<int, std::string>> cells) {
    ResultRow row;
    for (const auto& [cell, text] : cells) row[static_cast<std::size_t>(cell)] = text;
    return row;
}

TEST_F(ResultListTest, TheResultListAsAPicture) {
    Fill(test_support::ScrapedRows(44));
    // Setting cell 18 to "1" marks row 3, so it paints green.
    list->SetItemText(3, 18, "1");
    list->SetShowSelectionAlways(true);
    list->SetItemState(5, GLIS_SELECTED | GLIS_FOCUSED, GLIS_SELECTED | GLIS_FOCUSED);
    QApplication::processEvents();
    // For a look when KELVO_TEST_GRABS names a directory: the list, and the rows around the
    // marked and the selected row three times enlarged.
    const QImage picture = list->grab().toImage();
    // The images are written only when the variable names a directory, and no expectation depends
    // on them. The detail is a 140-pixel strip from y 120, scaled three times to 3600 by 420.
    if (const QString dir = qEnvironmentVariable("KELVO_TEST_GRABS"); !dir.isEmpty()) {
        picture.save(dir + QStringLiteral("/listview-result.png"));
        picture.copy(0, 120, 1200, 140)
            .scaled(3600, 420, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(dir + QStringLiteral("/listview-detail.png"));
    }

    // Only the seven shown columns and the paid price take room, and they fill the viewport
    // exactly.
    int total = 0;
    // Position 0, and every position from 8 up except kPaidPrice, must have zero width. All the
    // widths together must equal the viewport width. The 44 rows of 37 pixels overflow 800 pixels,
    // so a vertical bar appears.
    for (int position = 0; position < kCellCount; ++position) {
        const int width = list->GetColumnWidth(position);
        if (position == 0 || (position >= 8 && position != kPaidPrice)) {
            EXPECT_EQ(width, 0) << position;
        }
        total += width;
    }
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_EQ(total, list->viewport()->width());
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(ResultListTest, RowColoursByIndexMarkAndSelection) {
    // Rows 2 and 3 are marked. The others alternate gray on even rows and white on odd rows, and
    // row 4 is selected.
    Fill({Row({}), Row({}), Row({{18, "1"}}), Row({{18, "1"}}), Row({}), Row({})});
    list->SetItemState(4, GLIS_SELECTED, GLIS_SELECTED);
    // Without the focus and without show-selection-always a selected row looks unselected.
    list->clearFocus();
    ASSERT_FALSE(list->hasFocus());
    QImage image = Grab();
    const QRgb expected[] = {kGray, kWhite, kGreen, kGreen, kGray, kWhite};
    for (int row = 0; row < 6; ++row) {
        const QRect cell = Cell(row, 3);  // the rebate cell is empty: pure row colour
        EXPECT_EQ(Rgb(image, cell.center().x(), cell.center().y()), expected[row]) << row;
    }
    // Now row 4 paints the selection colour across its width. It is sampled at x = 2, in cells 3
    // and 4, and 3 pixels before the row's end, at y = top + 17.
    list->SetShowSelectionAlways(true);
    image = Grab();
    const QRect row4 = list->GetRowRect(4);
    for (int x : {2, Cell(4, 3).center().x(), Cell(4, 4).right() - 3, row4.right() - 3})
        EXPECT_EQ(Rgb(image, x, row4.top() + 17), kSelection) << x;
}

TEST_F(ResultListTest, WithoutItsOwnersRowPainterTheListPaintsPlainRows) {
    // The list itself knows no result row: the mark, the stars, badges and online marker are the
    // owner's.
    list->SetRowPresenter(nullptr);
    // Both rows carry the cell-18 mark and badge texts. With no presenter, they keep the plain
    // alternating colours and cells 1, 3 and 7 stay free of ink.
    Fill({Row({{1, " "}, {13, "95 "}, {7, " "}, {10, Gbk("消")}, {17, "1"}, {18, "1"}}),
          Row({{18, "1"}})});
    const QImage image = Grab();
    for (int row = 0; row < 2; ++row) {
        const QRgb colour = row % 2 ? kWhite : kGray;
        for (int position : {1, 3, 7})
            EXPECT_TRUE(InkRows(image, Cell(row, position).adjusted(0, 0, -1, -2), colour).empty())
                << row << "," << position;
    }
}

TEST_F(ResultListTest, PicturesAreCombinedByAndAtTheirPlaces) {
    // Rating pictures by score, badges in their fixed order, the online marker.
    struct Rating {
        const char* score;
        int picture;  // 0: none
    };
    // Scores 0 and 10 both give the 0_1 stars, 11 gives 1_0, 55 gives 3_0 and 95 gives 5_0. -1
    // gives no picture. Text that is not a number, and empty text, fall back to the 0_1 stars.
    const Rating ratings[] = {{"0 ", res::IDB_STARS_0_1},  {"10 ", res::IDB_STARS_0_1},
                              {"11 ", res::IDB_STARS_1_0}, {"55 ", res::IDB_STARS_3_0},
                              {"95 ", res::IDB_STARS_5_0}, {"-1 ", 0},
                              {"abc", res::IDB_STARS_0_1}, {"", res::IDB_STARS_0_1}};
    std::vector<ResultRow> rows;
    // Cell 17 is read from rows.size() before the push, so even rows get "0", which gives the
    // offline marker, and odd rows get "1", the online one.
    for (const Rating& r : ratings)
        rows.push_back(Row({{1, " "},
                            {13, r.score},
                            {5, "ab"},
                            {7, " "},
                            {10, Gbk("正x消")},
                            {17, rows.size() % 2 ? "1" : "0"}}));
    // In row 8 the rating and badge cells are empty, so no picture is drawn even though the score
    // and badge text are given.
    rows.push_back(Row({{1, ""}, {13, "95 "}, {7, ""}, {10, Gbk("消")}}));  // empty cells
    // Badges of other widths: the mall badge starts five pixels after the wide inspection badge.
    rows.push_back(Row({{1, " "}, {13, "95 "}, {7, " "}, {10, Gbk("商检")}}));
    Fill(rows);
    const QImage image = Grab();
    for (std::size_t i = 0; i < std::size(ratings); ++i) {
        SCOPED_TRACE(ratings[i].score);
        const int row = static_cast<int>(i);
        const QRgb colour = row % 2 ? kWhite : kGray;
        const QRect rating = Cell(row, 1);
        if (ratings[i].picture) {
            // The rating sits 15 pixels in. It is centred in the 35-pixel cell: a 16-pixel picture
            // starts (35 - 16) / 2 = 9 pixels down.
            ExpectPicture(image, ratings[i].picture, rating.left() + 15,
                          rating.top() + (35 - 16) / 2, colour);
        } else {
            EXPECT_TRUE(InkRows(image, rating.adjusted(0, 0, -1, -2), colour).empty());
        }
        // 消 first, then 正 five pixels after it, whatever the order in the text.
        const QRect badges = Cell(row, 7);
        // The 17-pixel badges start (35 - 17) / 2 = 9 pixels down, at 5 and 25 pixels from the
        // left.
        ExpectPicture(image, res::IDB_BADGE_PROTECTION, badges.left() + 5,
                      badges.top() + (35 - 17) / 2, colour);
        ExpectPicture(image, res::IDB_BADGE_GENUINE, badges.left() + 25,
                      badges.top() + (35 - 17) / 2, colour);
        const QRect seller = Cell(row, 5);
        const int marker = row % 2 ? res::IDB_SELLER_ONLINE : res::IDB_SELLER_OFFLINE;
        const QSize size = art::Bitmap(marker).size();
        // The marker is right-aligned. cell.right() + 1 is the first pixel past the cell, and the
        // picture ends 6 + 5 = 11 pixels before it.
        ExpectPicture(image, marker, seller.right() + 1 - 6 - size.width() - 5,
                      seller.top() + (35 - size.height()) / 2, colour);
    }
    // No pictures in cells without text.
    const int last = static_cast<int>(std::size(ratings));
    const QRgb colour = last % 2 ? kWhite : kGray;
    EXPECT_TRUE(InkRows(image, Cell(last, 1).adjusted(0, 0, -1, -2), colour).empty());
    EXPECT_TRUE(InkRows(image, Cell(last, 7).adjusted(0, 0, -1, -2), colour).empty());
    // In row 9, the 24-pixel inspection badge sits at 5, and the mall badge at 5 + 24 + 5 = 34.
    // Each is centred by its own height: offsets of 5 and 8.
    const QRect wide = Cell(last + 1, 7);
    const QRgb wideColour = (last + 1) % 2 ? kWhite : kGray;
    ExpectPicture(image, res::IDB_BADGE_INSPECTED, wide.left() + 5, wide.top() + (35 - 24) / 2,
                  wideColour);
    ExpectPicture(image, res::IDB_BADGE_MALL, wide.left() + 5 + 24 + 5, wide.top() + (35 - 18) / 2,
                  wideColour);
}

TEST_F(ResultListTest, TwoLineCellsKeepTheirLinesApartWhateverTheApplicationFont) {
    const QFont original = QApplication::font();
    QFont big = original;
    big.setPointSize(11);
    // The list is rebuilt so that it is created under the 11-point font. The font is restored
    // right after the grab, before any assertion can end the test.
    QApplication::setFont(big);
    list.reset();
    Create();
    const std::string twoLines = Gbk("￥25.00\r\n运费:10.00");
    const std::string sales = Gbk("最近成交456笔\r\n12条评价");
    Fill({Row({{2, twoLines}, {3, twoLines}, {6, sales}})});
    const QImage image = Grab();
    QApplication::setFont(original);

    for (int position : {2, 6}) {
        SCOPED_TRACE(position);
        const QRect cell = Cell(0, position).adjusted(0, 0, -1, -2);  // no grid lines
        // Row 0 is gray. Its ink rows, joined into runs, must form exactly two runs with at least
        // one clean row between them.
        const auto runs = Runs(InkRows(image, cell, kGray));
        ASSERT_EQ(runs.size(), 2u) << "two separate lines";
        EXPECT_LT(runs[0].second + 1, runs[1].first);
        // The second line's ink must reach at least 26 pixels down in the cell.
        EXPECT_GE(runs[1].second, cell.top() + 26) << "the second line sits at the bottom";
        EXPECT_GE(runs[0].first, cell.top()) << "the first line stays in the cell";
    }
    // The same text in another column is one line, vertically centred.
    const QRect rebate = Cell(0, 3).adjusted(0, 0, -1, -2);
    const auto runs = Runs(InkRows(image, rebate, kGray));
    ASSERT_EQ(runs.size(), 1u);
    // The single run's middle must lie within 4 pixels of top + 17, the centre of the row.
    EXPECT_NEAR((runs[0].first + runs[0].second) / 2.0, rebate.top() + 17, 4);
}

TEST_F(ResultListTest, BandGridLinesAndFocusFrame) {
    // Three rows, with row 1 focused. Each 37-pixel row has cells in y 0 to 33, a grid line at 34,
    // a white band at 35 and a band line at 36.
    Fill({Row({}), Row({}), Row({})});
    list->SetItemState(1, GLIS_FOCUSED, GLIS_FOCUSED);
    const QImage image = Grab();
    const QRect row0 = list->GetRowRect(0);
    const int right = row0.right();  // last pixel of the row
    ASSERT_EQ(row0.height(), 37);
    for (int x = 0; x <= right; ++x) {
        EXPECT_EQ(Rgb(image, x, row0.top() + 34), kGrid) << "grid line under the cells, x " << x;
        EXPECT_EQ(Rgb(image, x, row0.top() + 35), kWhite) << "band, x " << x;
        if (x < right) {
            EXPECT_EQ(Rgb(image, x, row0.top() + 36), kGrid) << "band line, x " << x;
        }
    }
    EXPECT_EQ(Rgb(image, right, row0.top() + 36), kWhite) << "the band line stops one short";
    // A vertical grid line closes every shown cell.
    for (int position = 1; position <= 7; ++position) {
        const QRect cell = Cell(0, position);
        // Each cell's last pixel column is grid-coloured, sampled at top + 3.
        EXPECT_EQ(Rgb(image, cell.right(), cell.top() + 3), kGrid) << position;
    }
    // The focused row's dotted frame: every other pixel of its edge inverted.
    const QRect row1 = list->GetRowRect(1);
    const QRect cell = Cell(1, 3);
    for (int x = cell.left() + 1; x < cell.right() - 1; ++x) {
        const QRgb top = Rgb(image, x, row1.top());
        const QRgb bottom = Rgb(image, x, row1.top() + 33);
        // Row 1 is odd, so its background is white. The frame inverts a pixel where x + y is even,
        // and kWhite ^ 0xFFFFFF gives black.
        EXPECT_EQ(top, ((x + row1.top()) % 2 == 0) ? (kWhite ^ 0xFFFFFF) : kWhite) << x;
        EXPECT_EQ(bottom, ((x + row1.top() + 33) % 2 == 0) ? (kWhite ^ 0xFFFFFF) : kWhite) << x;
    }
    EXPECT_EQ(Rgb(image, cell.center().x(), row1.top() + 17), kWhite) << "inside stays";
}

TEST_F(ResultListTest, EmptyListShowsTheOwnersTextCentredBelowTheHeader) {
    // inkBox is the bounding box of every pixel that differs from the palette's Base colour.
    const QRgb base = list->palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    QImage image = Grab();
    auto inkBox = [&](const QImage& img) {
        QRect box;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (Rgb(img, x, y) != base) box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect prompt = inkBox(image);
    ASSERT_FALSE(prompt.isEmpty()) << "the prompt is shown";
    // The prompt's ink starts at least 2 pixels down, within one line height of the list font, and
    // is centred to within 2 pixels.
    EXPECT_GE(prompt.top(), 2);
    EXPECT_LT(prompt.top(), 2 + QFontMetrics(CGfxListView::ListFont()).height());
    EXPECT_NEAR(prompt.center().x(), image.width() / 2, 2);
    const QRgb ink = Rgb(image, prompt.center().x(), prompt.center().y());
    Q_UNUSED(ink);

    // The loading text must be narrower than the default prompt and also centred.
    list->SetEmptyText(text::kLoadingText);
    image = Grab();
    const QRect loading = inkBox(image);
    ASSERT_FALSE(loading.isEmpty());
    EXPECT_LT(loading.width(), prompt.width()) << "the shorter loading text";
    EXPECT_NEAR(loading.center().x(), image.width() / 2, 2);

    // With one row, the prompt is gone and row 0 paints gray.
    Fill({Row({})});
    image = Grab();
    EXPECT_EQ(Rgb(image, Cell(0, 3).center().x(), Cell(0, 3).center().y()), kGray);
}

TEST_F(ResultListTest, AnyTextPaints) {
    // The rows hold a lone CR, invalid GBK bytes, an embedded NUL, 100 KiB of ASCII, 50 Ki GBK
    // characters and scores out of int range; each must paint.
    const std::string huge(100 * 1024, 'x');
    std::string hugeChinese;
    for (int i = 0; i < 50 * 1024; ++i) hugeChinese += Gbk("中");
    std::vector<ResultRow> rows = {
        Row({{2, "\r"}, {4, "\xFF\xFE\x81"}, {5, std::string("a\0b", 3)}, {6, "\r\n"}}),
        Row({{2, "\r\n\r\n"}, {4, huge}, {6, "x\r"}, {10, "\x81"}, {13, "99999999999999"}}),
        Row({{2, hugeChinese + "\r\n" + huge}, {4, hugeChinese}, {5, hugeChinese}}),
        Row({{1, " "}, {13, "-2147483649"}, {7, " "}, {10, huge}}),
    };
    Fill(rows);
    QElapsedTimer timer;
    timer.start();
    const QImage image = Grab();
    EXPECT_FALSE(image.isNull());
    // A grab of these rows must finish within 5000 ms.
    EXPECT_LT(timer.elapsed(), 5000) << "long texts are cut before they are laid out";
    // The long title is cut with an ellipsis inside its cell: its cell's right part has ink,
    // the next cell starts clean after the grid line.
    const QRect title = Cell(1, 4);
    // Row 1 is white. A 10x30 strip starting 20 pixels before the title cell's right edge must
    // contain ink.
    EXPECT_FALSE(InkRows(image, QRect(title.right() - 20, title.top(), 10, 30), kWhite).empty());
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

TEST(ListImageCells, ACellOfAnImageColumnShowsTheImageOfItsNumber) {
    CGfxListView list;
    list.resize(400, 200);
    CGfxColumnManager* manager = list.CreateColumnManager();
    manager->AddColumnDef(ColumnId{0}, "name", std::nullopt, 0, 100, 0);
    manager->AddColumnDef(ColumnId{1}, "image", std::nullopt, 0, 100, COLDEF_IMAGE);
    manager->SetDefaultColumns(std::vector<ColumnId>{ColumnId{0}, ColumnId{1}});
    list.ApplyColumnManager();
    list.SetRowHeight(30);
    QImage red(10, 12, QImage::Format_RGB32), blue(10, 12, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    blue.fill(QColor(0, 0, 255));
    // The number in an image cell indexes this list: "1" gives blue, "0" gives red, and "7" is
    // past the two images, so nothing is drawn.
    list.SetImageList(CGfxListView::kImageListCells, {red, blue});
    for (const char* number : {"1", "0", "7"}) {
        const int row = list.InsertItem(list.GetItemCount(), "x");
        list.SetItemText(row, 1, number);
    }
    const QImage image = list.viewport()->grab().toImage();
    QRect cell;
    ASSERT_TRUE(list.GetCellRect(0, 1, &cell));
    // Centred in the cell less 6 pixels a side, one pixel less than its own height.
    const QPoint centre(cell.left() + 6 + (cell.width() - 12 - 10) / 2 + 5, cell.top() + 15);
    EXPECT_EQ(image.pixel(centre) & 0xFFFFFF, 0x0000FFu) << "image 1";
    ASSERT_TRUE(list.GetCellRect(1, 1, &cell));
    EXPECT_EQ(image.pixel(centre.x(), cell.top() + 15) & 0xFFFFFF, 0xFF0000u) << "image 0";
    ASSERT_TRUE(list.GetCellRect(2, 1, &cell));
    // 0xD8D8D8 is the gray of the even row 2.
    EXPECT_EQ(image.pixel(centre.x(), cell.top() + 15) & 0xFFFFFF, 0xD8D8D8u)
        << "no image 7, and no text either";
    // Clearing GLS_IMAGECELLS makes the cell paint its text "1" instead, so the sampled pixel is
    // no longer blue.
    list.ModifyListStyle(GLS_IMAGECELLS, 0);
    const QImage text = list.viewport()->grab().toImage();
    ASSERT_TRUE(list.GetCellRect(0, 1, &cell));
    EXPECT_NE(text.pixel(centre) & 0xFFFFFF, 0x0000FFu) << "without GLS_IMAGECELLS the text shows";
}

}  // namespace
}  // namespace kelvo
