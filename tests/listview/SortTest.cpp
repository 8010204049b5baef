// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting: the key readers and comparison, header clicks (direction, sortable gate, kinds,
// stability), and the owner's own orders; selection and focus follow their rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListModel.h"
#include "listview/GfxListView.h"
#include "listview/GfxSortKeys.h"
#include "listview/ResultListFixture.h"

namespace kelvo {
namespace {

using test_support::Gbk;

// A click on the header section at `position`, sent to the list's window as the window system
// sends a user's click.
void ClickHeader(CGfxListView& list, int position) {
    const CGfxHeaderCtrl* header = list.GetHeaderCtrl();
    const QPoint at = header->viewport()->mapTo(
        list.window(),
        QPoint(header->sectionViewportPosition(position) + 20, header->height() / 2));
    QTest::mouseClick(list.window()->windowHandle(), Qt::LeftButton, {}, at);
}

// ReadLeadingInt skips leading spaces, tabs, CR and LF, takes one sign only when a digit follows
// it directly, and stops at the first non-digit. It yields 0 when no digits come and clamps
// overflow to INT_MAX or INT_MIN. For example, "12.99" gives 12 and "- 5" gives 0, because a space
// stands between the sign and its digit.
TEST(ListSortKeys, LeadingIntegers) {
    // The last case is three bytes: '7', a NUL and '9'. The NUL ends the number like any other
    // non-digit, so the key is 7, not 79.
    const std::pair<std::string, std::int32_t> cases[] = {{"42", 42},
                                                          {"  42abc", 42},
                                                          {" \t\r\n12", 12},
                                                          {"-7", -7},
                                                          {"+5", 5},
                                                          {"abc", 0},
                                                          {"", 0},
                                                          {"- 5", 0},
                                                          {"1 2", 1},
                                                          {"12.99", 12},
                                                          {"99999999999", INT_MAX},
                                                          {"-99999999999", INT_MIN},
                                                          {"2147483647", INT_MAX},
                                                          {"-2147483648", INT_MIN},
                                                          {std::string("7\0009", 3), 7}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadLeadingInt(text), value) << text;
}

// ReadDotNumeric removes every '.' and then reads the rest as a leading integer. So "12.50"
// becomes 1250, "1.2.3" becomes 123 and "-1.5" becomes -15, while "a.1" still starts with a
// non-digit and gives 0.
TEST(ListSortKeys, DotNumericDropsEveryDot) {
    // The length check below uses 254 dots plus "78", which is 256 bytes. The 255-byte limit keeps
    // only the dots and the '7', so the key is 7.
    const std::pair<std::string, std::int32_t> cases[] = {
        {"12.50", 1250}, {"9.99", 999}, {"9.8", 98}, {"1.2.3", 123},
        {".5", 5},       {"a.1", 0},    {"", 0},     {"-1.5", -15}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ReadDotNumeric(text), value) << text;
    // Only the first 255 bytes count.
    EXPECT_EQ(ReadDotNumeric(std::string(254, '.') + "78"), 7);
}

TEST(ListSortKeys, TextsCompareWithoutLetterCase) {
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareNoCase("a", "B"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    // A proper prefix orders before the longer text.
    EXPECT_LT(CompareNoCase("ab", "abc"), 0);
    // '_' is 0x5F, which lies below 'a' (0x61) but above 'A' (0x41). The sign of the result
    // therefore shows which case the letters fold to.
    EXPECT_LT(CompareNoCase("_", "a"), 0) << "letters fold to lower case";
    // The second byte of a two-byte character is not a letter: 0x81 0x41 and 0x81 0x61 are
    // different characters.
    EXPECT_NE(CompareNoCase("\x81\x41", "\x81\x61"), 0);
    // The comparison has to step over two-byte characters as units. The trail byte of 0x81 0x41 is
    // never folded, but a single-byte letter that follows a whole Chinese character still folds.
    EXPECT_EQ(CompareNoCase(Gbk("中A"), Gbk("中a")), 0);
}

// The prefix a sort compares first must never contradict the whole comparison.
TEST(ListSortKeys, PrefixesOrderTextsAsTheComparisonDoes) {
    // The fixed seed gives the same 20000 pairs on every run, so a failure reproduces.
    std::mt19937 random(5);
    // The alphabet mixes letters of both cases, a digit, an underscore and high bytes, so random
    // texts exercise folding and two-byte characters together.
    const std::string alphabet = "aAbB1_\x81\xb0\xfe\x41\x61";
    // Each text is 0 to 11 bytes long, so some fit in the 8 bytes checked below and some run past
    // them.
    auto text = [&] {
        std::string t;
        for (int i = 0, n = static_cast<int>(random() % 12); i < n; ++i)
            t += alphabet[random() % alphabet.size()];
        return t;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string a = text(), b = text();
        const int whole = CompareNoCase(a, b);
        // NoCasePrefix packs the start of a text into a 64-bit key that a sort can compare before
        // it falls back to CompareNoCase.
        const std::uint64_t pa = NoCasePrefix(a), pb = NoCasePrefix(b);
        // When the prefixes differ, they alone must decide the order, and in the same direction as
        // the whole comparison.
        if (pa != pb) {
            ASSERT_EQ(pa < pb, whole < 0) << a << " / " << b;
        } else if (a.size() <= 8 && b.size() <= 8) {
            ASSERT_EQ(whole, 0) << a << " / " << b;
        }
    }
}

// A list with one column of each kind.
class ListHeaderSortTest : public ::testing::Test {
protected:
    // Each enumerator serves as both the column id and the header position, because the defaults
    // are laid out in this order. kColumns is the number of cells each row supplies.
    enum Column { kText, kNumeric, kDotNumeric, kNotSortable, kNoArrow, kUndefined, kColumns };

    void SetUp() override {
        list = std::make_unique<CGfxListView>();
        list->resize(900, 400);
        CGfxColumnManager* manager = list->CreateColumnManager();
        // The flags choose the sort kind. COLDEF_SORTABLE alone sorts as text, adding
        // COLDEF_NUMERIC reads a leading integer, and adding COLDEF_DOTNUMERIC as well reads the
        // number with its dots dropped, as the tests below show.
        manager->AddColumnDef(ColumnId{kText}, "text", std::nullopt, 0, 120, COLDEF_SORTABLE);
        manager->AddColumnDef(ColumnId{kNumeric}, "num", std::nullopt, 0, 120,
                              COLDEF_SORTABLE | COLDEF_NUMERIC);
        manager->AddColumnDef(ColumnId{kDotNumeric}, "dot", std::nullopt, 0, 120,
                              COLDEF_SORTABLE | COLDEF_DOTNUMERIC | COLDEF_NUMERIC);
        // Flags 0: clicks on this column neither sort the rows nor move the header's sort column.
        manager->AddColumnDef(ColumnId{kNotSortable}, "fixed", std::nullopt, 0, 120, 0);
        // This column is sortable, but the header never draws an arrow for it.
        manager->AddColumnDef(ColumnId{kNoArrow}, "noarrow", std::nullopt, 0, 120,
                              COLDEF_SORTABLE | COLDEF_NOSORTARROW);
        manager->SetDefaultColumns(
            std::vector<ColumnId>{ColumnId{kText}, ColumnId{kNumeric}, ColumnId{kDotNumeric},
                                  ColumnId{kNotSortable}, ColumnId{kNoArrow}});
        list->ApplyColumnManager();
        // This column goes in at position 5, after the five default columns, and the manager has
        // no definition for it.
        list->InsertColumn(kUndefined, "undefined", 0, 120, ColumnId{kUndefined});  // no definition
        // The list must be shown and exposed first, because ClickHeader needs real section
        // geometry and a window handle.
        list->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    }
    // Rows may be shorter than kColumns. Missing cells read as empty text, so {"only"} fills just
    // the text column.
    void AddRows(const std::vector<std::vector<std::string>>& rows) {
        list->AppendRows(rows.size(), kColumns, [&](std::size_t r, int c) -> std::string_view {
            return static_cast<std::size_t>(c) < rows[r].size()
                       ? rows[r][static_cast<std::size_t>(c)]
                       : std::string_view();
        });
    }
    void Click(int position) { ClickHeader(*list, position); }
    // Reads one header position from top to bottom, which is the display order after any sort.
    std::vector<std::string> Column(int position) {
        std::vector<std::string> texts;
        for (int r = 0; r < list->GetItemCount(); ++r)
            texts.emplace_back(list->GetItemText(r, position));
        return texts;
    }

    std::unique_ptr<CGfxListView> list;
};

using Texts = std::vector<std::string>;

// The first click on a column sorts it descending, the next ascending, and so on. Equal keys keep
// their earlier order: "abc" (row 2) stays ahead of "ABC" (row 4) in both directions, and the
// empty text sorts lowest.
TEST_F(ListHeaderSortTest, ClicksAlternateStartingDescendingAndStayStable) {
    // Column 5 keeps the original order visible: "abc" and "ABC" are equal keys.
    AddRows({{"b", "", "", "", "", "1"},
             {"abc", "", "", "", "", "2"},
             {"c", "", "", "", "", "3"},
             {"ABC", "", "", "", "", "4"},
             {"", "", "", "", "", "5"}});
    Click(kText);
    EXPECT_EQ(Column(kText), (Texts{"c", "b", "abc", "ABC", ""}));
    // Row 3 now leads, followed by rows 1, 2, 4 and 5.
    EXPECT_EQ(Column(kUndefined), (Texts{"3", "1", "2", "4", "5"}));
    EXPECT_EQ(list->GetHeaderCtrl()->GetSortColumn(), kText);
    EXPECT_FALSE(list->GetHeaderCtrl()->IsSortAscending());
    Click(kText);
    // The ascending order is built from the descending one, and "abc" still precedes "ABC" there,
    // so that pair is not reversed.
    EXPECT_EQ(Column(kText), (Texts{"", "abc", "ABC", "b", "c"}));
    EXPECT_TRUE(list->GetHeaderCtrl()->IsSortAscending());
    Click(kText);
    EXPECT_EQ(Column(kText), (Texts{"c", "b", "abc", "ABC", ""}));
}

TEST_F(ListHeaderSortTest, IntegerAndDotNumericColumns) {
    const Texts prices = {"12.50", "9.99", "100", "abc", "9.8"};
    std::vector<std::vector<std::string>> rows;
    // Each price goes into both the integer and the dot-numeric column, so the same texts are
    // sorted both ways.
    for (const std::string& p : prices) rows.push_back({"", p, p});
    AddRows(rows);
    Click(kDotNumeric);  // descending: 1250, 999, 100, 98, 0
    EXPECT_EQ(Column(kDotNumeric), (Texts{"12.50", "9.99", "100", "9.8", "abc"}));
    // Ascending order reverses the keys exactly: 0, 98, 100, 999, 1250.
    Click(kDotNumeric);
    EXPECT_EQ(Column(kDotNumeric), (Texts{"abc", "9.8", "100", "9.99", "12.50"}));
    // "9.8" stays ahead of "9.99" because the previous ascending order put it there, and their
    // equal integer keys keep that order.
    Click(kNumeric);  // descending: 100, 12, 9, 9 (stable), 0
    EXPECT_EQ(Column(kNumeric), (Texts{"100", "12.50", "9.8", "9.99", "abc"}));
}

TEST_F(ListHeaderSortTest, TheOwnersNumberOrderReadsPricesWithoutTheirDots) {
    AddRows({{"a", "", "9.80"},
             {"b", "", "12.00"},
             {"c", "", "100.00"},
             {"d", "", "9.8"},
             {"e", "", ""}});
    // With the last argument true, dots are dropped. "9.80" gives 980 but "9.8" gives only 98, so
    // d comes before a, and the empty cell gives 0.
    list->SortRowsByNumber(kDotNumeric, true, true);
    EXPECT_EQ(Column(kText), (Texts{"e", "d", "a", "b", "c"}));
    // With the last argument false, keys are leading integers. Rows a and d tie at 9 and keep the
    // previous order, d before a.
    list->SortRowsByNumber(kDotNumeric, false, false);  // 100, 12, 9, 9 (stable), 0
    EXPECT_EQ(Column(kText), (Texts{"c", "b", "d", "a", "e"}));
    EXPECT_EQ(list->GetHeaderCtrl()->GetSortColumn(), -1) << "the header is not involved";
}

TEST_F(ListHeaderSortTest, NonNumbersInAnIntegerColumnKeepTheirOrder) {
    // Every cell in the integer column reads as 0 ("-" has a sign but no digit). All keys tie, so
    // the stable sort leaves rows 1 to 4 in place in either direction.
    AddRows({{"1", "x"}, {"2", "y"}, {"3", ""}, {"4", "-"}});
    Click(kNumeric);
    EXPECT_EQ(Column(kText), (Texts{"1", "2", "3", "4"}));
    Click(kNumeric);
    EXPECT_EQ(Column(kText), (Texts{"1", "2", "3", "4"}));
}

TEST_F(ListHeaderSortTest, OnlySortableColumnsSort) {
    AddRows({{"b", "", "", "2"}, {"a", "", "", "1"}});
    Click(kNotSortable);
    EXPECT_EQ(Column(kNotSortable), (Texts{"2", "1"}));
    EXPECT_EQ(list->GetHeaderCtrl()->GetSortColumn(), -1) << "no arrow, header unchanged";
    Click(kUndefined);  // a column the manager does not know is sortable
    // A column the manager has no definition for still takes header clicks and becomes the sort
    // column.
    EXPECT_EQ(list->GetHeaderCtrl()->GetSortColumn(), kUndefined);
    // Clearing GLS_SORTONCLICK turns header sorting off for every column. The rows stay b, a, and
    // kUndefined remains the sort column from the earlier click.
    list->ModifyListStyle(GLS_SORTONCLICK, 0);
    Click(kText);
    EXPECT_EQ(Column(kText), (Texts{"b", "a"})) << "no sorting without GLS_SORTONCLICK";
    EXPECT_EQ(list->GetHeaderCtrl()->GetSortColumn(), kUndefined);
}

// With zero rows or one row there is nothing to reorder, yet each click still flips the column's
// next direction.
TEST_F(ListHeaderSortTest, EmptyAndOneRowListsStillFlipTheDirection) {
    Click(kText);
    EXPECT_FALSE(list->GetHeaderCtrl()->IsSortAscending());
    Click(kText);
    EXPECT_TRUE(list->GetHeaderCtrl()->IsSortAscending());
    AddRows({{"only"}});
    // Two clicks on a one-row list run both directions, and the single row stays where it is.
    Click(kNumeric);
    Click(kNumeric);
    EXPECT_EQ(Column(kText), (Texts{"only"}));
}

// The direction a column sorts in next is the column's own, kept by its id: here the column
// with id 0 stands at header position 1, beside the column with id 7.
TEST(ListHeaderSortDirection, FollowsTheColumnNotItsPosition) {
    CGfxListView list;
    list.resize(600, 300);
    CGfxColumnManager* manager = list.CreateColumnManager();
    // Id 7 has no flags, so only the column at position 1 (id 0) sorts.
    manager->AddColumnDef(ColumnId{7}, "seven", std::nullopt, 0, 120, 0);
    manager->AddColumnDef(ColumnId{0}, "zero", std::nullopt, 0, 120, COLDEF_SORTABLE);
    manager->SetDefaultColumns(std::vector<ColumnId>{ColumnId{7}, ColumnId{0}});
    list.ApplyColumnManager();
    const std::vector<std::string> texts = {"b", "c", "a"};
    // Only the second cell carries text, and the test reads it back at position 1.
    list.AppendRows(texts.size(), 2, [&](std::size_t r, int cell) -> std::string_view {
        return cell ? std::string_view(texts[r]) : std::string_view();
    });
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Each pass clicks position 1 once. The id-0 column first sorts descending with "c" on top,
    // then ascending with "a" on top.
    for (const bool ascending : {false, true}) {
        ClickHeader(list, 1);
        EXPECT_EQ(list.GetHeaderCtrl()->IsSortAscending(), ascending);
        EXPECT_EQ(list.GetItemText(0, 1), ascending ? "a" : "c");
    }
}

TEST_F(ListHeaderSortTest, SelectionAndFocusFollowTheirRows) {
    std::vector<std::vector<std::string>> rows;
    // The text column holds 1000 + i and the numeric column holds i, so every row can be told
    // apart after the sort.
    for (int i = 0; i < 200; ++i) rows.push_back({std::to_string(1000 + i), std::to_string(i)});
    AddRows(rows);
    // One range of three rows (as a shift-click makes it), one more row, the focus on row 12.
    const CGfxListModel& model = *list->GetListModel();
    // Selects rows 10 to 12 across all columns as one selection range.
    list->selectionModel()->select(
        QItemSelection(model.index(10, 0), model.index(12, kColumns - 1)),
        QItemSelectionModel::Select);
    // Adds row 40 through the list's own item-state call, on top of the range.
    list->SetItemState(40, GLIS_SELECTED, GLIS_SELECTED);
    list->SetItemState(12, GLIS_FOCUSED, GLIS_FOCUSED);
    Click(kNumeric);  // descending: row with key i moves to 199 - i
    // Rows 10, 11, 12 and 40 land at 189, 188, 187 and 159, and GetSelectedItems reports them in
    // ascending order.
    EXPECT_EQ(list->GetSelectedItems(), (std::vector<int>{159, 187, 188, 189}));
    // Qt's selection model must agree with the list's own report, so the range has to follow its
    // rows to 187 to 189 instead of staying at 10 to 12.
    for (int row : {159, 187, 188, 189})
        EXPECT_TRUE(list->selectionModel()->isRowSelected(row, QModelIndex())) << row;
    // The focus moves with row 12 to 199 - 12 = 187.
    EXPECT_EQ(list->GetFocusedItem(), 187);
    EXPECT_EQ(list->GetItemText(187, kNumeric), "12");
    // The first selected row was scrolled into view.
    const QRect shown = list->GetRowRect(159);
    EXPECT_GE(shown.top(), 0);
    EXPECT_LE(shown.bottom(), list->viewport()->height());

    // The owner's order by its own keys leaves the header alone.
    std::vector<std::int32_t> keys;
    // The keys are each row's number modulo 7, taken in the current descending display order, one
    // per display row.
    for (int r = 0; r < list->GetItemCount(); ++r)
        keys.push_back(std::stoi(std::string(list->GetItemText(r, kNumeric))) % 7);
    // The order is ascending and stable, so the first row of the current order with key 0 leads.
    // The numbers run down from 199, and 196 is the first with 196 % 7 == 0.
    list->SortRowsByKeys(keys, true);
    EXPECT_EQ(list->GetItemText(0, kNumeric), "196");  // the first key 0 in the current order
    EXPECT_EQ(list->GetItemText(list->GetFocusedItem(), kNumeric), "12");
    // The header still names kNumeric from the earlier click.
    EXPECT_EQ(list->GetHeaderCtrl()->GetSortColumn(), kNumeric);
}

TEST_F(ListHeaderSortTest, TheArrowShowsOnlyWhereAllowed) {
    AddRows({{"a"}, {"b"}});
    CGfxHeaderCtrl* header = list->GetHeaderCtrl();
    // The arrow is detected as pixels of the palette's Dark color.
    const QRgb dark = header->palette().color(QPalette::Dark).rgb();
    // Counts Dark pixels in the 40-pixel strip at the section's right end, over the header's full
    // height. A fresh grab is taken on each call, so the count reflects the latest click.
    auto arrowPixels = [&](int position) {
        const QImage image = header->viewport()->grab().toImage();
        const int right = header->sectionViewportPosition(position) + header->sectionSize(position);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = right - 40; x < right; ++x) n += image.pixel(x, y) == dark;
        return n;
    };
    // Before any click, no section shows an arrow.
    EXPECT_EQ(arrowPixels(kText), 0);
    Click(kText);
    // Requiring more than 2 pixels keeps a stray matching pixel from counting as an arrow.
    EXPECT_GT(arrowPixels(kText), 2) << "descending arrow";
    Click(kText);
    EXPECT_GT(arrowPixels(kText), 2) << "ascending arrow";
    // kNoArrow becomes the sort column without drawing an arrow, and the arrow that kText had is
    // gone as well.
    Click(kNoArrow);
    EXPECT_EQ(header->GetSortColumn(), kNoArrow);
    EXPECT_EQ(arrowPixels(kNoArrow), 0);
    EXPECT_EQ(arrowPixels(kText), 0) << "the arrow left the old column";
}

}  // namespace
}  // namespace kelvo
