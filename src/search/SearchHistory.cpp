// SPDX-License-Identifier: GPL-3.0-or-later
// A search's rows in the price history.
#include "search/SearchHistory.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/ThreadPriority.h"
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

// The sightings of a search's rows, and the row of each.
struct RowSightings {
    std::vector<PriceSighting> sightings;
    std::vector<std::size_t> rowOf;
};

RowSightings SightingsOfRows(const std::vector<ItemRecord>& rows) {
    RowSightings s;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (std::optional<PriceSighting> sighting = SightingOf(rows[i])) {
            s.sightings.push_back(std::move(*sighting));
            s.rowOf.push_back(i);
        }
    }
    return s;
}

// One RowHistory per row from what the store knew of each sighting's item; empty when it said
// nothing.
std::vector<RowHistory> RowHistoryOf(std::size_t rowCount, const RowSightings& s,
                                     const std::vector<PriceMemory>& memories) {
    std::vector<RowHistory> result;
    if (s.sightings.empty() || memories.size() != s.sightings.size()) return result;
    result.resize(rowCount);
    for (std::size_t k = 0; k < s.sightings.size(); ++k) {
        const PriceMemory& m = memories[k];
        RowHistory& h = result[s.rowOf[k]];
        if (!m.previousDay.empty()) {
            const std::int64_t now = s.sightings[k].priceCents;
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

RowHistoryRecorder::RowHistoryRecorder(std::shared_ptr<PriceHistory> history,
                                       const std::vector<ItemRecord>& rows,
                                       std::function<bool()> stopRequested)
    : m_history(std::move(history)), m_stopRequested(std::move(stopRequested)) {
    std::vector<std::string> itemIds;
    for (const PriceSighting& s : SightingsOfRows(rows).sightings) itemIds.push_back(s.itemId);
    try {
        m_thread = std::thread(
            [this, itemIds = std::move(itemIds)]() mutable { Run(std::move(itemIds)); });
    } catch (const std::system_error&) {
        // No thread: Record reads and writes the store itself.
    }
}

RowHistoryRecorder::~RowHistoryRecorder() {
    if (!m_thread.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_handedOver = true;  // when Record did not: nothing to record
    }
    m_changed.notify_all();
    m_thread.join();
}

void RowHistoryRecorder::Run(std::vector<std::string> itemIds) {
    // Last in line, as the store's preload is: the enrichment and the delivery of the rows come
    // first, and the look is done long before the enrichment is.
    base::LowerThisThreadPriority();
    std::optional<PriceMemories> look = m_history->Look(itemIds, m_stopRequested);
    {
        std::unique_lock lock(m_mutex);
        m_look = std::move(look);
        m_looked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_handedOver; });
    }
    // Only this thread touches the sightings once they are handed over.
    if (!m_sightings.empty()) m_history->RecordDays({{m_day, m_sightings}}, m_stopRequested);
}

std::vector<RowHistory> RowHistoryRecorder::Record(const std::vector<ItemRecord>& rows,
                                                   std::string_view day) {
    RowSightings s = SightingsOfRows(rows);
    if (s.sightings.empty()) return {};
    if (!m_thread.joinable())
        return RowHistoryOf(rows.size(), s, m_history->Record(s.sightings, day, m_stopRequested));
    std::vector<RowHistory> result;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_looked; });
        // The rows are the scraped ones, enriched: their items were looked up.
        const bool known = m_look && std::all_of(s.sightings.begin(), s.sightings.end(),
                                                 [this](const PriceSighting& sighting) {
                                                     return m_look->contains(sighting.itemId);
                                                 });
        if (known)
            result = RowHistoryOf(rows.size(), s, WhatASearchLearns(*m_look, s.sightings, day));
        m_sightings = std::move(s.sightings);
        m_day = std::string(day);
        m_handedOver = true;
    }
    m_changed.notify_all();
    return result;
}

}  // namespace kelvo
