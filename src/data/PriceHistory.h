// SPDX-License-Identifier: GPL-3.0-or-later
// PriceHistory: the prices Kelvo has seen, remembered across searches in a SQLite database in the
// data directory. One record per item and day keeps the day's lowest, highest and last price, and
// the last shipping fee, cash-back and sales count. A search is recorded in one transaction, and
// the store says, for every listing, what it knew before the search (the newest record) and the
// lowest and highest prices ever seen, with their days: in the same transaction (Record), or
// read just before, so that what a search shows never waits for its writing (Look, then
// RecordDays).
//
// A search writes its records among the recent ones, a small table of their own, so that it
// touches a few dozen pages however large the history; every dozen searches or so the recent
// records settle among the others. A search opens the store as it starts (Preload), while it
// waits for the network, and that is where settling and moving the log are done when due.
//
// The database runs in WAL mode with synchronous=NORMAL: a process killed at any moment loses
// nothing it committed. Writers wait for each other (a busy wait of a few seconds that the caller
// may cut short), so the desktop program and kelvo-cli can record at the same time. A database
// file that SQLite cannot read is moved aside with a one-line note on stderr and a new one is
// started; a log that lost committed searches (damaged or cut short) is said on stderr, and what
// survives of it is kept. The store's own names must not be symbolic links: one there, planted
// by anybody, is left alone and the store is not used (a note on stderr). Nothing about the
// history is ever fatal: a store that cannot be used records nothing.
//
// Threads: one object may be shared by several threads; its calls take turns.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/StoreNames.h"

struct sqlite3;

namespace kelvo {

// The history's file in the data directory (with "-wal" and "-shm" beside it while in use).
inline constexpr std::string_view kPriceHistoryFileName = "price-history.db";

// A day as the history keys it: the local calendar date "YYYY-MM-DD".
std::string HistoryDay(std::time_t when);

// One listing as a search showed it. Money in cents.
struct PriceSighting {
    std::string itemId;
    std::int64_t priceCents = 0;
    std::optional<std::int64_t> shippingCents;
    std::optional<std::int64_t> rebateCents;  // the cash-back
    std::optional<std::int64_t> sales;
};

// The sightings of one day, for PriceHistory::RecordDays.
struct DaySightings {
    std::string day;
    std::vector<PriceSighting> sightings;
};

// One item's day.
struct PriceRecord {
    std::string day;  // "YYYY-MM-DD"
    std::int64_t lowestCents = 0;
    std::int64_t highestCents = 0;
    std::int64_t lastCents = 0;
    std::optional<std::int64_t> shippingCents;
    std::optional<std::int64_t> rebateCents;
    std::optional<std::int64_t> sales;
};

// What the store knows about one sighting's item.
struct PriceMemory {
    // The newest record from before this search: its day and its last price. Empty day: the
    // item was never seen before.
    std::string previousDay;
    std::int64_t previousCents = 0;
    // The lowest and highest price over every record, this search included, and the (latest)
    // day each was seen.
    std::int64_t lowestCents = 0;
    std::string lowestDay;
    std::int64_t highestCents = 0;
    std::string highestDay;
};

// What the store knows of items, by item id (this search not taken in: see PriceMemory).
using PriceMemories = std::map<std::string, PriceMemory, std::less<>>;

// What a search learns of each sighting (same order), from what the store knew of their items
// before it (`before` holds every one): each listing compares with the newest record from before
// the search, and the extremes take in every price of this search, under `day`.
std::vector<PriceMemory> WhatASearchLearns(const PriceMemories& before,
                                           const std::vector<PriceSighting>& sightings,
                                           std::string_view day);

class PriceHistory {
public:
    explicit PriceHistory(std::filesystem::path file);
    ~PriceHistory();
    PriceHistory(const PriceHistory&) = delete;
    PriceHistory& operator=(const PriceHistory&) = delete;

    // The store of `dataDirectory`, or null when KELVO_HISTORY is "off" (recording is off).
    static std::shared_ptr<PriceHistory> ForDataDirectory(
        const std::filesystem::path& dataDirectory);

    const std::filesystem::path& File() const { return m_file; }

    // Records one search's sightings under `day`, in one transaction, and returns what the store
    // knew about each (same order): the newest records are read before anything is written, so
    // an item listed twice compares both listings with the earlier searches. Empty when nothing
    // could be recorded (the store cannot be opened, another writer held it too long, or
    // `stopRequested` said to give up while waiting for it).
    std::vector<PriceMemory> Record(const std::vector<PriceSighting>& sightings,
                                    std::string_view day,
                                    const std::function<bool()>& stopRequested = {});

    // What the store knows of each of `itemIds` now, read in one transaction: for a search that
    // looks its items up while it waits for the network and records them with RecordDays, so
    // that what it shows never waits for the writing. Nothing when the store cannot be read, or
    // when `stopRequested` said to give up while another call of this object held it.
    std::optional<PriceMemories> Look(const std::vector<std::string>& itemIds,
                                      const std::function<bool()>& stopRequested = {});

    // Opens the store, and settles the recent records and moves the log into the database when
    // either is due, so that the look-up or the Record that follows finds the store ready. For a
    // search to call as it starts, while it waits for the network. Waits for nobody: another
    // writer, or a call of this object at work, leaves it undone.
    void Preload();

    // Several days' sightings, oldest day first, in one transaction: what Record does for each,
    // without its answers, for filling a store at once or for a search that looked its items up
    // first (Look). False when nothing could be recorded; `stopRequested` as for Record.
    bool RecordDays(const std::vector<DaySightings>& days,
                    const std::function<bool()>& stopRequested = {});

    // Closes the connection to the store unless a call is at work (the next call opens it
    // again): for a search whose records are written, so that closing it is part of the search
    // rather than of whatever ends later (kelvo-cli's exit). The next search opens the store
    // while its page downloads.
    void CloseIfIdle();

    // An item's records, oldest day first; empty when it has none; nothing when the store cannot
    // be read. A store that does not exist yet is not created.
    std::optional<std::vector<PriceRecord>> Records(std::string_view itemId);

    // How many records the store holds (every item and day); nothing when it cannot be read.
    std::optional<std::int64_t> RecordCount();

    // Deletes every record and compacts the file, and removes the copies of unreadable stores
    // moved aside, so nothing of the old records stays on disk.
    bool Clear();

private:
    enum class Outcome { Done, Failed, Corrupt };
    using Names = StoreNames;

    // What the log's index (the -shm file) says: how many frames of the log were committed and
    // how many of them are in the database already.
    struct LogIndex {
        bool inUse = false;  // a connection has the store open: it has replayed the log already
        bool known = false;  // the index is whole
        std::uint32_t committed = 0;
        std::uint32_t backfilled = 0;
        unsigned char salts[8] = {};  // the log generation it belongs to
    };
    // The write-ahead log as found before SQLite opens the store: whole, known to have lost
    // committed searches, or to be judged by what SQLite replays of it (LostInReplay).
    enum class LogFound { Whole, Lost, CompareReplay };

    // The index of `name`; with `probe`, only whether a connection has it open when one has.
    static LogIndex ReadLogIndex(const std::string& name, bool probe);
    // The log of the store `file` before it is opened; `index` is what the index said.
    static LogFound CheckLogBeforeOpen(const std::filesystem::path& file, LogIndex& index);
    // Whether SQLite, having replayed the log of `file`, kept fewer committed frames than the
    // index said before (`before`) and the database does not hold them either.
    static bool LostInReplay(const std::filesystem::path& file, const LogIndex& before);

    // CheckStoreNames of the store into m_path.
    Names CheckNames();
    // Keeps a copy of a damaged log beside the store and says on stderr what was lost.
    void KeepDamagedLog();
    // Removes the copies moved aside (and their logs); false when one stays.
    bool RemoveAsideCopies();

    // Opens the database when it is not open; false when it cannot be opened. `create`: a
    // missing file is created.
    bool Open(bool create);
    void Close();
    // The store's settings and layout, once per connection.
    Outcome Prepare();
    // Closes the database and moves its file aside with a note on stderr, unless another
    // connection already did.
    void MoveAside();
    // Runs `step` on the open database; a database found corrupt is moved aside and `step` runs
    // once more on a new one. Without `create`, a store that does not exist (or no longer does)
    // is not created: `step` does not run, m_missing is set, and the result is true.
    bool WithDatabase(bool create, const std::function<Outcome()>& step);

    // Settles the recent records and moves the write-ahead log into the database and starts it
    // over, each once it is `overdue` times as long as it may grow; waits for nobody.
    void Tidy(int overdue);
    // Moves the recent records among the settled ones and sums their items up anew, in the
    // open transaction. An SQLite result code.
    int Settle();
    // How many recent records the store holds; nothing when it cannot be read.
    std::optional<std::int64_t> RecentCount();

    // Runs `body` (an SQLite result code) in an immediate transaction and commits, or rolls back.
    Outcome InTransaction(const std::function<int()>& body);
    // Records one day's sightings in the open transaction; with `memories`, fills in what the
    // store knew about each. An SQLite result code.
    int RecordDay(const std::vector<PriceSighting>& sightings, std::string_view day,
                  std::vector<PriceMemory>* memories);
    // Takes the lock of this object's calls, waiting for another call as long as `stopRequested`
    // does not say to give up; false when it said so.
    bool LockFor(std::unique_lock<std::timed_mutex>& lock,
                 const std::function<bool()>& stopRequested);
    // Prepares the search's statements for m_db unless they are; an SQLite result code.
    int PrepareStatements();
    // Fills in what the store knows of each item in `memories` (the keys): its settled sum and
    // then its recent records. An SQLite result code.
    int ReadMemories(PriceMemories& memories);
    // Adds the item's recent records to its settled `records` (oldest day first). An SQLite
    // result code.
    int MergeRecent(std::string_view itemId, std::vector<PriceRecord>& records);

    static int OnBusy(void* self, int attempt);
    // After each commit: how many frames the log holds now.
    static int OnCommit(void* self, sqlite3* db, const char* name, int logFrames);

    struct Statements;
    std::unique_ptr<Statements> m_statements;  // of m_db, once PrepareStatements() is done
    std::filesystem::path m_file;
    std::filesystem::path m_path;  // m_file in the resolved data directory (CheckNames)
    std::timed_mutex m_mutex;
    sqlite3* m_db = nullptr;
    bool m_ready = false;                   // Prepare() is done on m_db
    LogFound m_logFound = LogFound::Whole;  // the log as Open found it, for Prepare
    LogIndex m_logIndex;
    std::uint64_t m_device = 0;  // the opened file's identity, to tell whether it was replaced
    std::uint64_t m_inode = 0;
    bool m_missing = false;
    int m_logFrames = 0;  // in the log after this connection's last commit
    // While a call waits for another writer: when the wait began, and whether to give up.
    std::int64_t m_busySince = 0;
    const std::function<bool()>* m_stopRequested = nullptr;
    bool m_noWaiting = false;  // another connection's lock ends the call at once
};

}  // namespace kelvo
