// SPDX-License-Identifier: GPL-3.0-or-later
// The orders of a result list: smart (score, descending), price (ascending), sales (descending)
// and paid price (ascending). The key of a cell is its leading number once every "." is deleted, so
// "25.00" sorts as 2500 and "25.5" as 255. Rows with equal keys keep their order.
#pragma once

#include <string_view>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo {

int SortKey(std::string_view cellText);
// The key of a row in an order by `cell`: SortKey of the cell's text, except that a row without a
// paid price comes after every row with one, in both directions.
int OrderKey(std::string_view cellText, Cell cell, bool ascending);

// The orders of the result view's menu and toolbar.
enum class ResultOrder { Smart, Price, Sales, Paid };

// The cell an order sorts by, and its direction.
struct CellOrder {
    Cell cell;
    bool ascending;
};
CellOrder OrderOf(ResultOrder order);

// Puts `rows` in `order`. A `history` with one entry per row moves with its rows; any other
// history cannot belong to them and is cleared.
void SortRows(std::vector<ItemRecord>& rows, std::vector<RowHistory>& history, ResultOrder order);

}  // namespace kelvo
