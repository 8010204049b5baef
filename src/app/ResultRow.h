// SPDX-License-Identifier: GPL-3.0-or-later
// ResultRow: how a result row looks in the report list, in one place: the twenty columns (ids,
// captions, alignment, widths and flags, the shown order and the width rule), the hidden cells that
// carry the price history along with the row, the cell formats and the price cell's tip, and the
// row's colour and pictures (rating stars, protection badges, the seller's online marker). Every
// cell is named by its Cell; what a row means in words lives in the core.
#pragma once

#include <QColor>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listview/GfxListDefs.h"
#include "listview/GfxRowPresenter.h"
#include "search/ItemRecord.h"

namespace kelvo::app {

// One result column. The column at list position n shows cell n.
struct ResultColumn {
    ColumnId id;               // the id stored layouts know the column by
    std::string_view caption;  // GBK
    int align;                 // 0 left, 1 right, 2 centre
    int width;
    std::uint32_t flags;  // COLDEF_*
};

// The columns in list position (cell) order.
const std::array<ResultColumn, kCellCount>& ResultColumns();
// The id of the column that shows `cell` in Kelvo's own layout.
ColumnId ResultColumnId(Cell cell);
// The cell the column with this id shows in Kelvo's own layout (a stored layout may put the
// column elsewhere; its formats follow its id); none for an id Kelvo does not know.
std::optional<Cell> ResultColumnCell(ColumnId id);

inline constexpr int kPaidColumnWidth = 80;
// The title's column: the row menu opened from the keyboard opens under it.
inline constexpr int kTitlePosition = kTitle;

// Two hidden cells after the shown ones carry what the price history says about the row, so that
// it follows the row through every sort: the trend ("1" dearer, "-1" cheaper than the last time
// the item was seen) and the price cell's tip (GBK).
inline constexpr int kTrendCell = kCellCount;
inline constexpr int kPriceTipCell = kCellCount + 1;
inline constexpr int kResultCells = kCellCount + 2;

// The widths of list positions 1 to 7 for a viewport `cx` pixels wide, with or without the paid
// price's column (kPaidColumnWidth pixels, taken from the rating and price columns above 900
// pixels, from the title at 900 or less).
std::array<int, 7> ResultColumnWidths(int cx, bool paidShown);

// Sets up `list` as a result list: the columns through a column manager (with the stored layout
// `layoutName` when not empty), the paid price right after the price, the row height and band,
// the cell formats and tips, the row painter, and the column widths for its viewport.
void SetUpResultList(CGfxListView& list, std::string_view layoutName);
// The width rule applied to the list's viewport as it is now.
void FitResultColumns(CGfxListView& list);
// The header position of the column Kelvo's own layout shows `cell` in, wherever a stored
// layout put it; -1 when it is not shown.
int ResultColumnPosition(const CGfxListView& list, Cell cell);

// Replaces the list's rows with `rows`, each with its history sub-items from `history` (empty,
// or one entry per row).
void ShowResultRows(CGfxListView& list, const std::vector<ItemRecord>& rows,
                    const std::vector<RowHistory>& history);
// A row's cells as the list holds them.
ItemRecord ResultRowRecord(const CGfxListView& list, int row);

// The result list's answers to the list's queries: the cell formats (bold rows, the rebate, title
// and shipping colours, the price's trend arrow) and the price cell's tip.
int AnswerResultQuery(CGfxListView* list, ExInfo& info);

// The result row's colour (the row of the item the view was opened for stands out), pictures and
// words (RowWords).
class ResultRowPresenter final : public CGfxRowPresenter {
public:
    std::optional<QColor> RowColour(const CGfxListView& list, int row) const override;
    void PaintCellPictures(const CGfxCellCanvas& cell) const override;
    std::string CellWords(const CGfxListView& list, int row, int position) const override;
};

// The rating picture (an art id) for a score cell; 0 for none (a negative score).
int RatingPicture(std::string_view score);

}  // namespace kelvo::app
