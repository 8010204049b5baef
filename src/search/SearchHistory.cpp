// SPDX-License-Identifier: GPL-3.0-or-later
// A search's rows in the price history.
#include "search/SearchHistory.h"

#include <algorithm>
#include <string_view>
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

RowSightings SightingsOfRows(const std::vector<ItemRecord>& rows) {
    RowSightings s;
    s.rowCount = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (std::optional<PriceSighting> sighting = SightingOf(rows[i])) {
            s.sightings.push_back(std::move(*sighting));
            s.rowOf.push_back(i);
        }
    }
    return s;
}

// Whether two searches' rows list the same items at the same prices, row by row.
bool SameItemsAndPrices(const RowSightings& a, const RowSightings& b) {
    return a.rowCount == b.rowCount && a.rowOf == b.rowOf &&
           std::equal(a.sightings.begin(), a.sightings.end(), b.sightings.begin(),
                      b.sightings.end(), [](const PriceSighting& x, const PriceSighting& y) {
                          return x.itemId == y.itemId && x.priceCents == y.priceCents;
                      });
}

// One RowHistory per row from what the store knew of each sighting's item; empty when it said
// nothing.
std::vector<RowHistory> RowHistoryOf(const RowSightings& s,
                                     const std::vector<PriceMemory>& memories) {
    std::vector<RowHistory> result;
    if (s.sightings.empty() || memories.size() != s.sightings.size()) return result;
    result.resize(s.rowCount);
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
                                       const std::vector<ItemRecord>& rows, std::string day,
                                       std::function<bool()> stopRequested)
    : m_history(std::move(history)),
      m_scraped(SightingsOfRows(rows)),
      m_day(std::move(day)),
      m_stopRequested(std::move(stopRequested)) {
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Record reads and writes the store itself.
    }
}

RowHistoryRecorder::~RowHistoryRecorder() {
    if (m_thread.joinable()) {
        m_thread.join();  // done by now when Record was called: the rows waited for it
        // After the delivery, so that the rows are shown before the store is written; the page
        // worker (and with it the search) ends once the records are written.
        if (!m_sightings.empty()) m_history->RecordDays({{m_day, m_sightings}}, m_stopRequested);
    }
    // While the rows are shown: the search's use of the store ends here.
    m_history->CloseIfIdle();
}

void RowHistoryRecorder::Run() {
    // Last in line, as the store's preload is: the enrichment comes first, and this is done long
    // before it is.
    base::LowerThisThreadPriority();
    std::vector<std::string> itemIds;
    for (const PriceSighting& s : m_scraped.sightings) itemIds.push_back(s.itemId);
    std::vector<RowHistory> answers;
    if (!itemIds.empty()) {
        if (const std::optional<PriceMemories> look = m_history->Look(itemIds, m_stopRequested))
            answers = RowHistoryOf(m_scraped, WhatASearchLearns(*look, m_scraped.sightings, m_day));
    }
    const std::lock_guard lock(m_mutex);
    m_answers = std::move(answers);
    m_answered = true;
    m_changed.notify_all();
}

std::vector<RowHistory> RowHistoryRecorder::Record(const std::vector<ItemRecord>& rows) {
    RowSightings s = SightingsOfRows(rows);
    if (s.sightings.empty()) return {};
    if (!m_thread.joinable())
        return RowHistoryOf(s, m_history->Record(s.sightings, m_day, m_stopRequested));
    std::vector<RowHistory> result;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_answered; });
        // Enrichment leaves the items and their prices as they were scraped.
        if (SameItemsAndPrices(s, m_scraped)) result = std::move(m_answers);
    }
    m_sightings = std::move(s.sightings);
    return result;
}

}  // namespace kelvo
