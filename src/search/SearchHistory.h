// SPDX-License-Identifier: GPL-3.0-or-later
// A search's rows and the price history: what a row contributes to the history (its price,
// shipping, cash-back and sales), and what the history says back about it.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "data/PriceHistory.h"
#include "search/ItemRecord.h"

namespace kelvo {

// The sighting a row gives the history; nothing for a row without an item id or a readable price.
std::optional<PriceSighting> SightingOf(const ItemRecord& row);

// Records the rows in `history` under `day` (one transaction) and returns one RowHistory per
// row, in the rows' order; rows that give no sighting get an empty one. Empty when nothing
// could be recorded.
std::vector<RowHistory> RecordRowHistory(PriceHistory& history, const std::vector<ItemRecord>& rows,
                                         std::string_view day,
                                         const std::function<bool()>& stopRequested = {});

}  // namespace kelvo
