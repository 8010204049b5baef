// The three orders of a result list: smart (score, descending), price (ascending) and sales
// (descending). The key of a cell is its leading number once every "." is deleted, so "25.00"
// sorts as 2500 and "25.5" as 255. Rows with equal keys keep their order.
#pragma once

#include <vector>

#include "search/ItemRecord.h"

namespace kelvo {

int SortKey(std::string_view cellText);

void SortByCell(std::vector<ItemRecord>& rows, Cell cell, bool ascending);

// The orders of the result view's menu and toolbar.
enum class ResultOrder { Smart, Price, Sales };
void SortRows(std::vector<ItemRecord>& rows, ResultOrder order);

}  // namespace kelvo
