// SPDX-License-Identifier: GPL-3.0-or-later
// A search's rows and the price history: what a row contributes to the history (its price,
// shipping, cash-back and sales), and what the history says back about it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/PriceHistory.h"
#include "search/ItemRecord.h"

namespace kelvo {

// The sighting a row gives the history; nothing for a row without an item id or a readable price.
std::optional<PriceSighting> SightingOf(const ItemRecord& row);

// Records one search's rows in the price history on a thread of its own, which starts as soon
// as the page is scraped: it looks the page's items up in the store while their rows are
// enriched (PriceHistory::Look), and writes the records (one transaction) while the rows are
// delivered. What the rows show is what the store knew when the page was scraped, with this
// search's prices taken in. Without a thread of its own, Record does it all itself.
// Threads: one thread (the search's page worker) makes it, uses it and destroys it.
class RowHistoryRecorder {
public:
    // Starts looking up the items of the scraped `rows` in `history`. `stopRequested` (asked on
    // the recorder's thread) ends any wait for another writer of the store, as it does for
    // PriceHistory::Record.
    RowHistoryRecorder(std::shared_ptr<PriceHistory> history, const std::vector<ItemRecord>& rows,
                       std::function<bool()> stopRequested);
    // Waits until the records are written; without a Record, nothing is recorded.
    ~RowHistoryRecorder();
    RowHistoryRecorder(const RowHistoryRecorder&) = delete;
    RowHistoryRecorder& operator=(const RowHistoryRecorder&) = delete;

    // Records the enriched `rows` under `day` and returns one RowHistory per row, in the rows'
    // order, without waiting for the records to be written. Rows that give no sighting get an
    // empty RowHistory. Empty when the store could not be read. Once per recorder.
    std::vector<RowHistory> Record(const std::vector<ItemRecord>& rows, std::string_view day);

private:
    void Run(std::vector<std::string> itemIds);

    std::shared_ptr<PriceHistory> m_history;
    std::function<bool()> m_stopRequested;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // From the recorder's thread: what the store knew of the items (nothing: it could not say).
    bool m_looked = false;
    std::optional<PriceMemories> m_look;
    // From the page worker: the sightings to record under m_day (none: nothing to record).
    bool m_handedOver = false;
    std::vector<PriceSighting> m_sightings;
    std::string m_day;
    std::thread m_thread;  // last: it starts once the rest is in place
};

}  // namespace kelvo
