// SPDX-License-Identifier: GPL-3.0-or-later
// ResultRow: the result row's columns, formats, colour and pictures (see ResultRow.h).
#include "app/ResultRow.h"

#include <QHeaderView>

#include <algorithm>

#include "ResourceIds.h"
#include "app/WindowColours.h"
#include "kelvo/Texts.h"
#include "listview/GfxColumnManager.h"
#include "listview/GfxHeaderCtrl.h"
#include "listview/GfxListView.h"
#include "search/RowWords.h"

namespace kelvo::app {
namespace {

constexpr std::uint32_t kFixed = COLDEF_NOSORTARROW | COLDEF_FIXEDWIDTH;
constexpr std::uint32_t kSortable = COLDEF_SORTABLE | COLDEF_FIXEDWIDTH;

constexpr int kMinimumTitleWidth = 16;

const QColor kMarkedRow{181, 213, 137};  // the row of the item the view was opened for

// The picture of each protection badge, in the order they are drawn.
struct BadgePicture {
    Badge badge;
    int picture;
};
constexpr std::array<BadgePicture, 7> kBadgePictures = {{
    {Badge::Consumer, res::IDB_BADGE_PROTECTION},
    {Badge::SevenDays, res::IDB_BADGE_SEVEN_DAY},
    {Badge::FakeRefund, res::IDB_BADGE_COMPENSATION},
    {Badge::Repair, res::IDB_BADGE_REPAIR},
    {Badge::Genuine, res::IDB_BADGE_GENUINE},
    {Badge::Inspection, res::IDB_BADGE_INSPECTED},
    {Badge::Mall, res::IDB_BADGE_MALL},
}};

// The price cell's tip: the lowest and the highest price seen, with the day of each; empty when
// the row was not recorded.
std::string PriceTip(const RowHistory& history) {
    if (history.lowestPrice.empty()) return {};
    std::string tip(text::kPriceTipLowest);
    tip += " " + history.lowestPrice + " (" + history.lowestDay + ")   ";
    tip += text::kPriceTipHighest;
    tip += " " + history.highestPrice + " (" + history.highestDay + ")";
    return tip;
}

std::string_view TrendText(int trend) { return trend > 0 ? "1" : trend < 0 ? "-1" : ""; }

void PlacePaidColumn(CGfxListView& list) {
    // The paid price is shown right after the price, whatever its header position (which names
    // the cell it shows).
    const int paid = ResultColumnPosition(list, kPaidPrice);
    const int price = ResultColumnPosition(list, kPriceText);
    if (paid < 0 || price < 0) return;
    QHeaderView* header = list.GetHeaderCtrl();
    const int from = header->visualIndex(paid);
    const int after = header->visualIndex(price);
    header->moveSection(from, from > after ? after + 1 : after);
}

}  // namespace

const std::array<ResultColumn, kCellCount>& ResultColumns() {
    static const std::array<ResultColumn, kCellCount> columns = {{
        {ColumnId{0}, "id", 0, 0, kFixed},
        {ColumnId{1}, text::kColumnRecommend, 0, 100, kFixed},
        {ColumnId{2}, text::kColumnPrice, 2, 80, COLDEF_NUMERIC | kFixed},
        {ColumnId{3}, text::kColumnRebate, 0, 100, kSortable},
        {ColumnId{7}, text::kColumnTitle, 0, 250, kFixed},
        {ColumnId{4}, text::kColumnSeller, 0, 130, kFixed},
        {ColumnId{5}, text::kColumnSales, 2, 100, kFixed},
        {ColumnId{6}, text::kColumnProtection, 0, 150, kFixed},
        {ColumnId{8}, text::kColumnShipping, 0, 0, kSortable},
        {ColumnId{9}, text::kColumnPicture, 0, 0, kFixed},
        {ColumnId{10}, text::kColumnProtectionCodes, 0, 0, kFixed},
        {ColumnId{11}, text::kColumnSalesCount, 0, 0, kSortable},
        {ColumnId{12}, text::kColumnPriceNumber, 0, 0, kSortable},
        {ColumnId{13}, text::kColumnScore, 0, 0, kSortable},
        {ColumnId{14}, "usernumber", 0, 0, kFixed},
        {ColumnId{15}, "returnP", 0, 0, kFixed},
        {ColumnId{16}, "returnN", 0, 0, kFixed},
        {ColumnId{17}, "isonline", 0, 0, kFixed},
        {ColumnId{18}, "issamegoods", 0, 0, kFixed},
        {ColumnId{19}, text::kColumnPaid, 2, kPaidColumnWidth, COLDEF_DOTNUMERIC | kSortable},
    }};
    return columns;
}

std::array<int, 7> ResultColumnWidths(int cx, bool paidShown) {
    // The title, the column read most, keeps its width on a wide view: the paid price's column
    // takes its width from the rating and the price columns (40 px each; five stars need 90 px,
    // the price cell's texts about 65). On a narrow view it comes from the title.
    const int paid = paidShown ? kPaidColumnWidth : 0;
    if (cx > 900) {
        const int ratingAndPrice = 150 - paid / 2;
        return {ratingAndPrice,
                ratingAndPrice,
                80,
                std::max(cx - 860, kMinimumTitleWidth),
                150,
                150,
                180};
    }
    return {95, 80, 80, std::max(cx - 605 - paid, kMinimumTitleWidth), 120, 100, 130};
}

void SetUpResultList(CGfxListView& list, std::string_view layoutName) {
    static const ResultRowPresenter presenter;
    CGfxColumnManager* manager = list.CreateColumnManager();
    std::vector<ColumnId> shown;
    for (const ResultColumn& c : ResultColumns()) {
        manager->AddColumnDef(c.id, c.caption, std::nullopt, c.align, c.width, c.flags);
        shown.push_back(c.id);
    }
    manager->SetDefaultColumns(shown);
    if (!layoutName.empty()) manager->LoadLayout(layoutName);
    list.ModifyListStyle(0, 0x000F);
    list.SetHeaderDragEnabled(false);
    list.ApplyColumnManager();
    PlacePaidColumn(list);
    list.SetRowHeight(35);
    list.SetAutoPreviewHeight(2);
    list.SetExInfoCallback(&AnswerResultQuery);
    list.SetRowPresenter(&presenter);
    FitResultColumns(list);
}

void FitResultColumns(CGfxListView& list) {
    if (list.GetColumnCount() < 8) return;
    const int paid = ResultColumnPosition(list, kPaidPrice);
    const std::array<int, 7> widths = ResultColumnWidths(list.viewport()->width(), paid >= 0);
    list.setUpdatesEnabled(false);
    for (int position = 1; position <= 7; ++position)
        list.SetColumnWidth(position, widths[static_cast<std::size_t>(position - 1)]);
    if (paid >= 0) list.SetColumnWidth(paid, kPaidColumnWidth);
    list.setUpdatesEnabled(true);
}

ColumnId ResultColumnId(Cell cell) { return ResultColumns()[static_cast<std::size_t>(cell)].id; }

std::optional<Cell> ResultColumnCell(ColumnId id) {
    const auto& columns = ResultColumns();
    const auto it = std::find_if(columns.begin(), columns.end(),
                                 [id](const ResultColumn& c) { return c.id == id; });
    if (it == columns.end()) return std::nullopt;
    return static_cast<Cell>(it - columns.begin());
}

int ResultColumnPosition(const CGfxListView& list, Cell cell) {
    const ColumnId id = ResultColumnId(cell);
    for (int position = 0; position < list.GetColumnCount(); ++position)
        if (list.GetColumnId(position) == id) return position;
    return -1;
}

void ShowResultRows(CGfxListView& list, const std::vector<ItemRecord>& rows,
                    const std::vector<RowHistory>& history) {
    std::vector<std::string> tips(rows.size());
    for (std::size_t row = 0; row < history.size() && row < rows.size(); ++row)
        tips[row] = PriceTip(history[row]);
    list.DeleteAllItems();
    list.AppendRows(rows.size(), kResultCells, [&](std::size_t row, int cell) -> std::string_view {
        if (cell == kTrendCell) return row < history.size() ? TrendText(history[row].trend) : "";
        if (cell == kPriceTipCell) return tips[row];
        return rows[row].cells[static_cast<std::size_t>(cell)];
    });
}

ItemRecord ResultRowRecord(const CGfxListView& list, int row) {
    ItemRecord record;
    if (row < 0 || row >= list.GetItemCount()) return record;
    for (int cell = 0; cell < kCellCount; ++cell)
        record.cells[static_cast<std::size_t>(cell)] = list.GetItemText(row, cell);
    return record;
}

int AnswerResultQuery(CGfxListView* list, ExInfo& info) {
    if (info.code == NTEX_CELLTIP) {
        if (ResultColumnCell(info.columnId) != kPriceText) return 0;
        info.text = list->GetItemText(info.row, kPriceTipCell);
        return info.text.empty() ? 0 : 1;
    }
    if (info.code != NTEX_CELLFORMAT) return 0;  // no autopreview drawing, no editors
    if (info.itemData < 25 || (info.itemData > 200 && info.itemData % 2 == 0))
        info.flags |= EXF_BOLD;
    info.flags |= EXF_BKCOLOR;
    info.bkColor = info.row % 2 == 0 ? kCashBackGreen : QColor(255, 255, 255);
    const std::optional<Cell> cell = ResultColumnCell(info.columnId);
    if (!cell) return 1;
    switch (*cell) {
        case kRebateText:
            info.flags |= EXF_UNDERLINE | EXF_TEXTCOLOR;
            info.textColor = kCashBackGreen;
            break;
        case kSellerNick:
            info.flags |= EXF_TEXTCOLOR;
            info.textColor = kCashBackGreen;
            break;
        case kShippingFee:
            info.flags |= EXF_TEXTCOLOR;
            info.textColor = kShippingPink;
            break;
        case kPriceText: {  // "￥price\r\n运费:fee" with a shipping fee
            const std::string_view trend = list->GetItemText(info.row, kTrendCell);
            info.trendMarker = trend == "1" ? 1 : trend == "-1" ? -1 : 0;
            info.flags |= EXF_TWOLINES;
            break;
        }
        case kSalesText:  // long sales texts are rewritten to two lines
            info.flags |= EXF_TWOLINES;
            break;
        default:
            break;
    }
    return 1;
}

int RatingPicture(std::string_view score) {
    // By half stars: half a star, one star, one and a half, ... five.
    static constexpr std::array<int, 10> kPictures = {
        res::IDB_STARS_0_1, res::IDB_STARS_1_0, res::IDB_STARS_1_1, res::IDB_STARS_2_0,
        res::IDB_STARS_2_1, res::IDB_STARS_3_0, res::IDB_STARS_3_1, res::IDB_STARS_4_0,
        res::IDB_STARS_4_1, res::IDB_STARS_5_0};
    const int halves = RatingHalfStars(score);
    return halves == 0 ? 0 : kPictures[static_cast<std::size_t>(halves - 1)];
}

std::optional<QColor> ResultRowPresenter::RowColour(const CGfxListView& list, int row) const {
    if (list.GetItemText(row, kSameItem) == "1") return kMarkedRow;
    return std::nullopt;
}

void ResultRowPresenter::PaintCellPictures(const CGfxCellCanvas& cell) const {
    // Only cells that show something: the rating and badge cells hold a space when the listing
    // had them.
    if (cell.Text(cell.Position()).empty()) return;
    const QRect& r = cell.Rect();
    switch (cell.Position()) {
        case kRecommendCell:
            if (const int id = RatingPicture(cell.Text(kScore)))
                cell.DrawPicture(id, r.left() + 15);
            break;
        case kProtectionCell: {
            // Side by side, 5 pixels apart: each badge starts after the ones drawn before it
            // (they are not all of one width).
            const std::string_view codes = cell.Text(kProtectionCodes);
            int x = r.left() + 5;
            for (const auto& [badge, id] : kBadgePictures) {
                if (!HasBadge(codes, badge)) continue;
                cell.DrawPicture(id, x);
                x += cell.PictureWidth(id) + 5;
            }
            break;
        }
        case kSellerNick: {
            // At the right edge of the text's room, which keeps 6 pixels on each side.
            const int id =
                cell.Text(kOnlineFlag) == "1" ? res::IDB_SELLER_ONLINE : res::IDB_SELLER_OFFLINE;
            cell.DrawPicture(id, r.left() + r.width() - 6 - cell.PictureWidth(id) - 5);
            break;
        }
        default:
            break;
    }
}

std::string ResultRowPresenter::CellWords(const CGfxListView& list, int row, int position) const {
    if (position < 0 || position >= kCellCount) return std::string(list.GetItemText(row, position));
    return kelvo::CellWords(ResultRowRecord(list, row), static_cast<Cell>(position));
}

}  // namespace kelvo::app
