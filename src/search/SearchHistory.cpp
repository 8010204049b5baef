// SPDX-License-Identifier: GPL-3.0-or-later
// A search's rows in the price history.
#include "search/SearchHistory.h"

#include "search/PaidPrice.h"

namespace kelvo {

namespace {

// A count of digits only; nothing for anything else.
std::optional<std::int64_t> Count(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::optional<PriceSighting> SightingOf(const ItemRecord& row) {
    const std::optional<std::int64_t> price = ParseCents(row[kPriceNumber]);
    if (row[kItemId].empty() || !price) return std::nullopt;
    PriceSighting sighting;
    sighting.itemId = row[kItemId];
    sighting.priceCents = *price;
    sighting.shippingCents = ParseCents(row[kShippingFee]);
    if (!row[kRebateText].empty()) sighting.rebateCents = CashBackCents(row[kRebateText]);
    sighting.sales = Count(row[kSalesCount]);
    return sighting;
}

std::vector<RowHistory> RecordRowHistory(PriceHistory& history, const std::vector<ItemRecord>& rows,
                                         std::string_view day,
                                         const std::function<bool()>& stopRequested) {
    std::vector<PriceSighting> sightings;
    std::vector<std::size_t> rowOf;  // the row of each sighting
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (std::optional<PriceSighting> s = SightingOf(rows[i])) {
            sightings.push_back(std::move(*s));
            rowOf.push_back(i);
        }
    }
    std::vector<RowHistory> result;
    if (sightings.empty()) return result;
    const std::vector<PriceMemory> memories = history.Record(sightings, day, stopRequested);
    if (memories.size() != sightings.size()) return result;
    result.resize(rows.size());
    for (std::size_t k = 0; k < sightings.size(); ++k) {
        const PriceMemory& m = memories[k];
        RowHistory& h = result[rowOf[k]];
        if (!m.previousDay.empty()) {
            const std::int64_t now = sightings[k].priceCents;
            h.trend = now < m.previousCents ? -1 : now > m.previousCents ? 1 : 0;
            h.previousPrice = FormatCents(m.previousCents);
            h.previousDay = m.previousDay;
        }
        if (!m.lowestDay.empty()) {
            h.lowestPrice = FormatCents(m.lowestCents);
            h.lowestDay = m.lowestDay;
        }
        if (!m.highestDay.empty()) {
            h.highestPrice = FormatCents(m.highestCents);
            h.highestDay = m.highestDay;
        }
    }
    return result;
}

}  // namespace kelvo
