// The orders of a result list: smart (score, descending), price (ascending), sales (descending)
// and paid price (ascending). The key of a cell is its leading number once every "." is deleted, so
// "25.00" sorts as 2500 and "25.5" as 255. Rows with equal keys keep their order.
#pragma once

#include <cstddef>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo {

int SortKey(std::string_view cellText);
// The key of a row in an order by `cell`: SortKey of the cell's text, except that a row without a
// paid price comes after every row with one, in both directions.
int OrderKey(std::string_view cellText, Cell cell, bool ascending);

void SortByCell(std::vector<ItemRecord>& rows, Cell cell, bool ascending);
// The row indexes in the order SortByCell puts the rows, for whatever travels beside them.
std::vector<std::size_t> OrderByCell(const std::vector<ItemRecord>& rows, Cell cell,
                                     bool ascending);

// The orders of the result view's menu and toolbar.
enum class ResultOrder { Smart, Price, Sales, Paid };
void SortRows(std::vector<ItemRecord>& rows, ResultOrder order);
std::vector<std::size_t> RowOrder(const std::vector<ItemRecord>& rows, ResultOrder order);

}  // namespace kelvo
