// SPDX-License-Identifier: GPL-3.0-or-later
// CheckRound: one round over the watch list. The items whose last check is oldest (at most
// roundSize of them) are checked one at a time, `spacing` apart, each along the road of an item
// link (item page, title, keyword, search page, the item's own row) and recorded in the price
// history like any search. What a check saw goes into the watch list at once, so a round cut
// short keeps every check it made.
//
// A drop is a paid price below the previous check's, or one that first reaches the target; the
// user hears of a drop once per new low (CheckNotifies). A blocked page (a verification page, a
// redirect away) ends the round at once and pauses the rounds for twice the interval (at most
// longestPause; doubled again by another blocked round); the next round that gets answers lifts
// the pause. A marketplace that cannot be searched (unreachable, timed out, unreadable) ends the
// round too, without a pause. One round at a time per data directory (WatchRoundLock).
//
// Threads: Run() blocks; it runs every check on the calling thread (its own message loop), so
// the desktop program runs it on a worker, never on the GUI thread. Stop() may come from any
// thread: the check under way is abandoned and the round ends.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/WatchList.h"
#include "net/Endpoints.h"
#include "search/ResultSearch.h"

namespace kelvo {

// The id a watch is kept under, from what the user gave: an item id (8 to 12 digits) or an item
// link (its "id=" capture, as the address bar reads one); empty when it is neither.
std::string WatchItemIdOf(std::string_view linkOrId);

// What one check of a watched item saw. Texts GBK, money in cents.
struct WatchCheck {
    std::string itemId;
    std::string title;  // the row's title, else the one stored
    WatchOutcome outcome = WatchOutcome::Ok;
    std::optional<std::int64_t> paidCents;  // Ok only, and only when the row has a paid price
    std::optional<std::int64_t> previousPaidCents;  // the previous check's
    std::optional<std::int64_t> targetCents;
    // Below the previous check's paid price, or first at or below the target.
    bool drop = false;
    // A drop below every paid price the checks saw before: the user is told.
    bool notify = false;
};

// Sets `check.drop` and `check.notify` from its paid price and `before`, the entry as the store
// held it before the check; and the entry as it is after the check into `after`.
void JudgeCheck(WatchCheck& check, const WatchEntry& before, WatchEntry& after);

struct RoundSettings {
    int roundSize = 50;
    // From the end of one check to the start of the next.
    std::chrono::milliseconds spacing{3000};
    // Between rounds when none was blocked; a blocked round doubles it up to longestPause.
    std::chrono::seconds interval{std::chrono::hours(Endpoints::kDefaultWatchHours)};
    std::chrono::seconds longestPause{std::chrono::hours(24)};
    // One check's whole road, as long as any search may take; every transfer keeps its own
    // bounds within it.
    std::chrono::milliseconds checkLimit{kSearchRoadLimit};
    // Seconds since 1970; tests move it.
    std::function<std::int64_t()> clock;
    // Not empty: the round checks this one item alone, whenever it was checked last (the watch
    // window's "check now"); the pause and the lock hold as for any round.
    std::string onlyItemId;
    // The road of each check; its dataDirectory and history are the round's.
    SearchSettings search;

    // The settings of rounds over `dataDirectory`: its price history, the interval of
    // endpoints.watchHours (the default when that is 0, no rounds of the window), and for tests
    // the spacing KELVO_WATCH_SPACING_MS (milliseconds) when set.
    static RoundSettings ForDataDirectory(const std::filesystem::path& dataDirectory,
                                          const Endpoints& endpoints);
};

// How long until a round over `list` is due, when rounds come `interval` apart: zero when its
// newest check is that old or older, or nothing was checked yet; nothing when the store cannot
// be read. `now` in seconds since 1970.
std::optional<std::chrono::seconds> NextRoundIn(WatchList& list, std::chrono::seconds interval,
                                                std::int64_t now);

enum class RoundEnd {
    Done,          // every due item was checked (also none)
    Blocked,       // a blocked page ended the round; the rounds pause
    Unsearchable,  // the marketplace could not be searched (failure says why)
    Paused,        // not run: a blocked round's pause lasts until pause.blockedAt + interval
    Busy,          // not run: another round of this data directory is under way
    Stopped,       // Stop() ended it
    StoreFailed,   // not run: the watch list or its lock cannot be used (error says why)
};

struct RoundReport {
    RoundEnd end = RoundEnd::Done;
    std::vector<WatchCheck> checks;  // in the order made
    // Blocked, Unsearchable: what ended the round, and the request that failed (may be empty).
    std::optional<SearchFailure> failure;
    std::string failedUrl;
    std::string error;  // StoreFailed: why
    // The pause after this round (zero when none), and how long until the next round is due:
    // the interval, or what is left of the pause.
    WatchPause pause;
    std::chrono::seconds nextRound{0};
    // Whether any check got an answer from the marketplace (ok, gone or missing).
    bool Answered() const;
};

class CheckRound {
public:
    CheckRound(const Endpoints& endpoints, std::filesystem::path dataDirectory,
               RoundSettings settings);
    CheckRound(const CheckRound&) = delete;
    CheckRound& operator=(const CheckRound&) = delete;

    // Runs the round; `onChecked` hears of each check as soon as it is stored.
    RoundReport Run(const std::function<void(const WatchCheck&)>& onChecked = {});
    // Any thread: ends the round soon (a check under way is abandoned, a wait cut short).
    void Stop();

private:
    // Checks one item along the item link's road; nothing (and `failure` set) when the
    // marketplace could not be searched.
    std::optional<WatchOutcome> CheckItem(const WatchEntry& entry, WatchCheck& check,
                                          SearchFailure& failure, std::string& failedUrl);
    std::int64_t Now() const;
    bool Stopping() const { return m_stop.load(); }

    Endpoints m_endpoints;
    std::filesystem::path m_dataDirectory;
    RoundSettings m_settings;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_stopped;
};

}  // namespace kelvo
