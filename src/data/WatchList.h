// SPDX-License-Identifier: GPL-3.0-or-later
// WatchList: the items the user watches for a lower price, kept in a SQLite database of its own in
// the data directory (watch-list.db), apart from the price history, so that clearing the history
// or moving an unreadable history aside never touches it. Each entry holds the item id (the link
// to check is built from the endpoints of the day), its title, the day it was added, an optional
// target paid price, and what the last check saw: the paid price, the lowest paid price of every
// check, the time and day, and the outcome. Beside the entries the store keeps the pause of the
// rounds after the marketplace blocked one.
//
// The same durability as the price history: WAL with synchronous=NORMAL and one transaction per
// change, so a process killed at any moment loses nothing it committed and never leaves half a
// change; the store's names must not be symbolic links (CheckStoreNames). Unlike the history, a
// store that SQLite cannot read is left where it is and every call fails: it holds the user's own
// choices, which nothing could rebuild. Writers wait for each other a few seconds.
//
// Threads: one object may be shared by several threads; its calls take turns.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Files.h"

struct sqlite3;

namespace kelvo {

// The store's file in the data directory, and the file beside it that one round at a time locks.
inline constexpr std::string_view kWatchListFileName = "watch-list.db";
inline constexpr std::string_view kWatchRoundLockFileName = "watch-list.lock";

// How one check of a watched item ended.
enum class WatchOutcome {
    Ok,       // the item's own row was on the search page
    Gone,     // the item page is gone (the marketplace shows its home page)
    Missing,  // the search page did not list the item
    Blocked,  // a verification page or a redirect away came instead
};

// "ok", "gone", "missing", "blocked": the names kelvo-cli prints and the store keeps.
std::string_view WatchOutcomeName(WatchOutcome outcome);
std::optional<WatchOutcome> WatchOutcomeFromName(std::string_view name);

// One watched item. Texts are GBK, money in cents.
struct WatchEntry {
    std::string itemId;
    std::string title;     // empty until a check saw the item's row (or the adder knew it)
    std::string addedDay;  // "YYYY-MM-DD"
    std::optional<std::int64_t> targetCents;
    // What the checks saw: the last paid price, and the lowest of all of them (a drop must go
    // below it to be told again).
    std::optional<std::int64_t> lastPaidCents;
    std::optional<std::int64_t> lowestPaidCents;
    std::int64_t checkedAt = 0;  // the last check's time (seconds since 1970); 0: never checked
    std::string checkedDay;      // and its day; empty: never checked
    std::optional<WatchOutcome> outcome;
};

// The rounds' pause after a blocked round: the round ended blocked at `blockedAt` (seconds since
// 1970) and the next one waits `intervalSeconds` from then. Zero: no pause.
struct WatchPause {
    std::int64_t blockedAt = 0;
    std::int64_t intervalSeconds = 0;
};

enum class WatchAddResult { Added, Updated, Failed };
enum class WatchRemoveResult { Removed, Unknown, Failed };

class WatchList {
public:
    explicit WatchList(const std::filesystem::path& dataDirectory);
    ~WatchList();
    WatchList(const WatchList&) = delete;
    WatchList& operator=(const WatchList&) = delete;

    const std::filesystem::path& File() const { return m_file; }
    // Why the last call failed, in one line ("database disk image is malformed"); empty when it
    // did not or the reason went to stderr already (a symbolic link).
    std::string LastError() const;

    // Watches `itemId` from `day`, or updates an entry that exists: its target becomes `target`
    // (none clears it), and a non-empty `title` replaces the stored one. `seenPaidCents` is the
    // paid price the adder saw (a result row's): the last paid price of an entry that has none
    // yet, so that the first check can already tell a drop. One transaction.
    WatchAddResult Add(std::string_view itemId, std::string_view title, std::string_view day,
                       std::optional<std::int64_t> targetCents,
                       std::optional<std::int64_t> seenPaidCents = std::nullopt);
    WatchRemoveResult Remove(std::string_view itemId);
    // Whether `itemId` is on the list (false when there is no store yet); nothing when the store
    // cannot be read.
    std::optional<bool> Watches(std::string_view itemId);

    // Every entry in the order they were added; empty when there is no store yet (nothing is
    // created); nothing when the store cannot be read.
    std::optional<std::vector<WatchEntry>> Entries();
    // The `limit` entries whose last check is oldest, never-checked ones first (then in the order
    // they were added).
    std::optional<std::vector<WatchEntry>> Due(int limit);
    // Stores what a check saw of `entry`: its title, last and lowest paid price, check time, day
    // and outcome (its target and added day stay as they are in the store). An entry removed
    // meanwhile stays removed. One transaction.
    bool RecordCheck(const WatchEntry& entry);

    // The rounds' pause (zero when none was set); nothing when the store cannot be read.
    std::optional<WatchPause> Pause();
    bool SetPause(const WatchPause& pause);

private:
    enum class Open { Ready, Missing, Failed };
    // Opens (and with `create`, makes) the store when it is not open.
    Open OpenStore(bool create);
    // The entries in `order` (an ORDER BY clause, with LIMIT ?1 when `limit` is not negative);
    // nothing when the store cannot be read. The caller holds m_mutex.
    std::optional<std::vector<WatchEntry>> Select(const char* order, int limit);
    void Close();
    // Keeps the connection's error as LastError() and traces it; returns false.
    bool Fail(const char* what);
    // Runs `change` in one immediate transaction on the store, created when missing; false (and
    // nothing changed) when anything fails.
    bool InTransaction(const std::function<bool()>& change);

    std::filesystem::path m_file;
    std::filesystem::path m_path;  // m_file in the resolved data directory
    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    std::string m_error;
};

// One round at a time per data directory, whoever runs it: an exclusive lock (flock) on
// kWatchRoundLockFileName beside the store, held while the object lives and let go by the system
// when the process ends. A symbolic link at the lock's name is not followed: the lock fails.
class WatchRoundLock {
public:
    enum class State {
        Held,    // this object holds the lock
        Busy,    // another round holds it
        Failed,  // the lock file cannot be opened (the reason is in Error())
    };
    explicit WatchRoundLock(const std::filesystem::path& dataDirectory);
    State GetState() const { return m_state; }
    const std::string& Error() const { return m_error; }

private:
    base::UniqueFd m_fd;
    State m_state = State::Failed;
    std::string m_error;
};

}  // namespace kelvo
