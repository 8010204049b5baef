// SPDX-License-Identifier: GPL-3.0-or-later
// PriceSeries: an item's price history as the chart window draws it and `kelvo-cli history`
// prints it, built once from the store's records. Each recorded day keeps its record (the day's
// lowest-highest band, its last price, the last shipping fee, cash-back and sales) and adds the
// day's paid price (last price + shipping - cash-back) and its place on a time axis; the series
// also names the lowest price ever seen and the (latest) day it was seen, as the list's price
// tip does.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "data/PriceHistory.h"

namespace kelvo {

struct PricePoint {
    PriceRecord record;
    // The last price + shipping - cash-back. The store keeps no difference between a fee or a
    // cash-back that was absent and one that could not be read: both count 0 here.
    std::int64_t paidCents = 0;
    // Days since 1970-01-01, so that a gap of days without records stays a gap on the axis.
    std::int32_t dayNumber = 0;
};

struct PriceSeries {
    std::vector<PricePoint> points;  // oldest day first, one per recorded day
    std::int64_t lowestCents = 0;    // the lowest price of every day, and the latest day with it
    std::string lowestDay;           // empty only when there are no points
};

// The day number of "YYYY-MM-DD" (days since 1970-01-01); nothing for any other text or a date
// that does not exist.
std::optional<std::int32_t> DayNumber(std::string_view day);

// The series of an item's records (oldest day first, as PriceHistory::Records gives them). A
// record whose day is no date has no place on the axis and is left out.
PriceSeries BuildPriceSeries(std::vector<PriceRecord> records);

// The series of `itemId` in `history`: empty points when the store holds nothing of it, nothing
// when the store cannot be read.
std::optional<PriceSeries> LoadPriceSeries(PriceHistory& history, std::string_view itemId);

}  // namespace kelvo
