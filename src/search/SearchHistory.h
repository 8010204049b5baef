// SPDX-License-Identifier: GPL-3.0-or-later
// A search's rows and the price history: what a row contributes to the history (its price,
// shipping, cash-back and sales), and what the history says back about it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/PriceHistory.h"
#include "search/ItemRecord.h"

namespace kelvo {

// The sighting a row gives the history; nothing for a row without an item id or a readable price.
std::optional<PriceSighting> SightingOf(const ItemRecord& row);

// The sightings of a search's rows, and the row of each.
struct RowSightings {
    std::size_t rowCount = 0;
    std::vector<PriceSighting> sightings;
    std::vector<std::size_t> rowOf;
};

// Records one search's rows in the price history. A thread of its own starts as soon as the page
// is scraped: while the rows are enriched, it looks the page's items up in the store
// (PriceHistory::Look) and works out what each row shows. Record hands that over, and the records
// are written (one transaction) as the recorder goes, once the rows are delivered; then the
// connection to the store is closed, unless another search is using it. What the rows show is
// what the store knew when the page was scraped, with this search's prices taken in. Without a
// thread of its own, Record does it all itself.
// Threads: one thread (the search's page worker) makes it, uses it and destroys it.
class RowHistoryRecorder {
public:
    // Starts looking up the items of the scraped `rows` in `history`, to be recorded under
    // `day`. `stopRequested` (asked on the recorder's thread and on the destroying one) ends any
    // wait for another writer of the store, as it does for PriceHistory::Record.
    RowHistoryRecorder(std::shared_ptr<PriceHistory> history, const std::vector<ItemRecord>& rows,
                       std::string day, std::function<bool()> stopRequested);
    // Writes the records that Record took, on the calling thread (without a Record, nothing is
    // recorded), and closes the connection to the store when nothing else is using it.
    ~RowHistoryRecorder();
    RowHistoryRecorder(const RowHistoryRecorder&) = delete;
    RowHistoryRecorder& operator=(const RowHistoryRecorder&) = delete;

    // Takes the enriched `rows` to record and returns one RowHistory per row, in the rows' order,
    // without waiting for the records to be written. Rows that give no sighting get an empty
    // RowHistory. Empty when the store could not be read, or when the rows' items or prices
    // are no longer those scraped (they are still recorded). Once per recorder.
    std::vector<RowHistory> Record(const std::vector<ItemRecord>& rows);

private:
    void Run();

    std::shared_ptr<PriceHistory> m_history;
    const RowSightings m_scraped;
    const std::string m_day;
    std::function<bool()> m_stopRequested;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // From the recorder's thread: what the scraped rows show (nothing: the store could not say).
    bool m_answered = false;
    std::vector<RowHistory> m_answers;
    // From Record: the sightings to record (none: nothing to record).
    std::vector<PriceSighting> m_sightings;
    std::thread m_thread;  // last: it starts once the rest is in place
};

}  // namespace kelvo
