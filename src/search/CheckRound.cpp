// SPDX-License-Identifier: GPL-3.0-or-later
// A round over the watch list: the order, the spacing, one item's check along the item link's
// road, what makes a drop, and the pause after a blocked round.
#include "search/CheckRound.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "base/AsciiText.h"
#include "data/PriceHistory.h"
#include "net/UiChannel.h"
#include "search/PaidPrice.h"
#include "search/SearchQuery.h"

namespace kelvo {

namespace {

// What the road of one check showed: the item's own row, or why there was none.
class CheckHooks final : public ResultViewHooks {
public:
    // Keeps its own copy of the id, since the caller's view need not outlive the check.
    explicit CheckHooks(std::string_view itemId) : m_itemId(itemId) {}

    void AddView(const std::string&) override {}
    // `shown` is set even when no row matches, which CheckItem reports as Missing; only the first
    // row marked as the same item with this id is kept.
    void ShowResults(const ParseOutcome& outcome, const std::string&) override {
        shown = true;
        for (const ItemRecord& row : outcome.results.rows) {
            if (row[kSameItem] == "1" && row[kItemId] == m_itemId) {
                ownRow = row;
                return;
            }
        }
    }
    // A later failure overwrites an earlier one, so the last reported failure and its URL are
    // kept.
    void SearchFailed(SearchFailure why, const std::string& url) override {
        failure = why;
        failedUrl = url;
    }

    bool shown = false;
    std::optional<ItemRecord> ownRow;
    std::optional<SearchFailure> failure;
    std::string failedUrl;

private:
    std::string m_itemId;
};

}  // namespace

// A bare run of 8 to 12 ASCII digits is taken as the id as it stands (e.g. "123456789"); 7 or 13
// digits fall through to the link test, and anything that is neither yields an empty string.
std::string WatchItemIdOf(std::string_view linkOrId) {
    if (linkOrId.size() >= 8 && linkOrId.size() <= 12 &&
        std::all_of(linkOrId.begin(), linkOrId.end(), base::IsAsciiDigit))
        return std::string(linkOrId);
    return IsItemLinkText(linkOrId) ? ItemIdOf(linkOrId) : std::string();
}

void JudgeCheck(WatchCheck& check, const WatchEntry& before, WatchEntry& after) {
    // `after` starts as a full copy of the stored entry, so fields not touched here keep their
    // values; a check with no title keeps the stored one and reports it.
    after = before;
    after.outcome = check.outcome;
    if (check.title.empty()) {
        check.title = before.title;
    } else {
        after.title = check.title;
    }
    check.previousPaidCents = before.lastPaidCents;
    check.targetCents = before.targetCents;
    check.drop = check.notify = false;
    if (!check.paidCents) return;  // nothing seen: what was seen before stays
    const std::int64_t paid = *check.paidCents;
    const std::optional<std::int64_t>& previous = before.lastPaidCents;
    const std::optional<std::int64_t>& target = before.targetCents;
    // Example: previous 5000, target 4000, paid 4000 gives lower and reachesTarget; previous 3900,
    // target 4000, paid 3800 is lower but does not newly reach the target, because the previous
    // check was already at or under it.
    const bool lower = previous && paid < *previous;
    const bool reachesTarget = target && paid <= *target && (!previous || *previous > *target);
    check.drop = lower || reachesTarget;
    // Once per new low: staying at a price, or coming back to one already told, says nothing.
    check.notify = check.drop && (!before.lowestPaidCents || paid < *before.lowestPaidCents);
    after.lastPaidCents = paid;
    // The first seen price becomes the lowest; later, e.g. lowest 3500 and paid 3800 below a
    // previous 4000, is a drop but no notify and the lowest stays 3500.
    after.lowestPaidCents = std::min(before.lowestPaidCents.value_or(paid), paid);
}

RoundSettings RoundSettings::ForDataDirectory(const std::filesystem::path& dataDirectory,
                                              const Endpoints& endpoints) {
    RoundSettings settings;
    // A watchHours of zero or below falls back to the default.
    settings.interval = std::chrono::hours(
        endpoints.watchHours > 0 ? endpoints.watchHours : Endpoints::kDefaultWatchHours);
    settings.search.dataDirectory = dataDirectory;
    settings.search.history = PriceHistory::ForDataDirectory(dataDirectory);
    // For tests only: a round of several items without the seconds between them.
    if (const char* spacing = std::getenv("KELVO_WATCH_SPACING_MS")) {
        const std::string_view text(spacing);
        // At most seven digits, so stoi cannot overflow an int (9,999,999 fits).
        if (!text.empty() && text.size() <= 7 &&
            std::all_of(text.begin(), text.end(), base::IsAsciiDigit))
            settings.spacing = std::chrono::milliseconds(std::stoi(std::string(text)));
    }
    return settings;
}

std::optional<std::chrono::seconds> NextRoundIn(WatchList& list, std::chrono::seconds interval,
                                                std::int64_t now) {
    const std::optional<std::vector<WatchEntry>> entries = list.Entries();
    if (!entries) return std::nullopt;
    // A checkedAt of 0 counts as never checked, so a list with no checked entry (or none at all)
    // is due at once.
    std::int64_t newest = 0;
    for (const WatchEntry& entry : *entries) newest = std::max(newest, entry.checkedAt);
    if (newest == 0) return std::chrono::seconds(0);
    // Example: interval 3600, newest 1000, now 2000 gives 2600; a clock behind the newest check is
    // clamped to the full interval, one past its end to 0.
    return std::chrono::seconds(
        std::clamp<std::int64_t>(newest + interval.count() - now, 0, interval.count()));
}

bool RoundReport::Answered() const {
    // Ok, Gone and Missing all count; only Blocked checks are not answers.
    return std::any_of(checks.begin(), checks.end(),
                       [](const WatchCheck& c) { return c.outcome != WatchOutcome::Blocked; });
}

CheckRound::CheckRound(const Endpoints& endpoints, std::filesystem::path dataDirectory,
                       RoundSettings settings)
    : m_endpoints(endpoints),
      m_dataDirectory(std::move(dataDirectory)),
      m_settings(std::move(settings)) {
    // The round's directory overrides whatever the search settings held, so every check's history
    // goes where the round's lock and list are.
    m_settings.search.dataDirectory = m_dataDirectory;
}

void CheckRound::Stop() {
    {
        // Setting the flag under the mutex means a Run thread between its predicate test and its
        // wait cannot miss the notify below.
        const std::lock_guard lock(m_mutex);
        m_stop.store(true);
    }
    m_stopped.notify_all();
}

std::int64_t CheckRound::Now() const {
    return m_settings.clock ? m_settings.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

std::optional<WatchOutcome> CheckRound::CheckItem(const WatchEntry& entry, WatchCheck& check,
                                                  SearchFailure& failure, std::string& failedUrl) {
    // The road of a search in a result window of its own, on this thread's message loop.
    auto channel = std::make_shared<MessageLoopChannel>();
    OpenQueryList openQueries;
    CheckHooks hooks(entry.itemId);
    SearchSettings settings = m_settings.search;
    // The previous stop test is kept and combined, so the transfers of this check abort both on
    // Stop() and on whatever the caller already asked.
    settings.http.stopRequested = [this, asked = settings.http.stopRequested] {
        return Stopping() || (asked && asked());
    };
    bool ended = false;
    {
        ResultSearch search(channel, m_endpoints, openQueries, hooks, std::move(settings));
        search.OnInitialUpdate(m_endpoints.ItemPageUrl(entry.itemId), false);
        // A false `ended` means the pump returned without the search finishing, and is reported
        // below as a timeout.
        ended = channel->PumpUntil([&] { return Stopping() || !search.IsBusy(); },
                                   m_settings.checkLimit);
    }
    failedUrl = hooks.failedUrl;
    // Order of outcomes: the own row wins, then any parsed page without it is Missing, then
    // NoSuchItem and Blocked are answers; everything else is unsearchable.
    if (hooks.ownRow) {
        check.title = (*hooks.ownRow)[kTitle];
        // ParseCents may give nothing, leaving paidCents empty and JudgeCheck keeping the stored
        // prices.
        check.paidCents = ParseCents((*hooks.ownRow)[kPaidPrice]);
        return WatchOutcome::Ok;
    }
    if (hooks.shown) return WatchOutcome::Missing;
    if (hooks.failure == SearchFailure::NoSuchItem) return WatchOutcome::Gone;
    if (hooks.failure == SearchFailure::Blocked) return WatchOutcome::Blocked;
    // A timeout takes precedence over any recorded failure; with neither, the failure is
    // Unreadable.
    failure = !ended ? SearchFailure::TimedOut : hooks.failure.value_or(SearchFailure::Unreadable);
    return std::nullopt;
}

RoundReport CheckRound::Run(const std::function<void(const WatchCheck&)>& onChecked) {
    RoundReport report;
    // The lock is taken before the list is opened; a lock in any state other than Held or Busy is
    // reported as a store failure.
    const WatchRoundLock lock(m_dataDirectory);
    if (lock.GetState() != WatchRoundLock::State::Held) {
        report.end =
            lock.GetState() == WatchRoundLock::State::Busy ? RoundEnd::Busy : RoundEnd::StoreFailed;
        report.error = lock.Error();
        return report;
    }
    WatchList list(m_dataDirectory);
    // Returns a copy of the report so each failing step can `return storeFailed();`.
    auto storeFailed = [&] {
        report.end = RoundEnd::StoreFailed;
        report.error = "cannot use the watch list " + list.File().string();
        if (const std::string why = list.LastError(); !why.empty()) report.error += ": " + why;
        return report;
    };
    const std::optional<WatchPause> pause = list.Pause();
    if (!pause) return storeFailed();
    report.pause = *pause;
    const std::int64_t pauseEnd = pause->blockedAt + pause->intervalSeconds;
    // An intervalSeconds of 0 means no pause; e.g. blockedAt 1000, interval 7200 and now 5000 give
    // Paused with 3200 seconds left.
    if (pause->intervalSeconds > 0 && Now() < pauseEnd) {
        report.end = RoundEnd::Paused;
        report.nextRound = std::chrono::seconds(pauseEnd - Now());
        return report;
    }
    std::optional<std::vector<WatchEntry>> due;
    // With onlyItemId set, the whole list is read and filtered to that item regardless of when it
    // was checked, and roundSize does not apply; the assignment inside the condition leaves `due`
    // empty on a read failure.
    if (m_settings.onlyItemId.empty()) {
        due = list.Due(m_settings.roundSize);
    } else if ((due = list.Entries())) {
        std::erase_if(*due, [&](const WatchEntry& e) { return e.itemId != m_settings.onlyItemId; });
    }
    if (!due) return storeFailed();
    report.nextRound = m_settings.interval;

    // The loop runs only while the end is still Done, so a Blocked check recorded below ends it
    // after its own bookkeeping.
    for (std::size_t i = 0; i < due->size() && report.end == RoundEnd::Done; ++i) {
        if (i > 0) {
            // No wait before the first item; Stop() cuts the wait short through the predicate.
            std::unique_lock wait(m_mutex);
            m_stopped.wait_for(wait, m_settings.spacing, [this] { return Stopping(); });
        }
        if (Stopping()) {
            report.end = RoundEnd::Stopped;
            break;
        }
        const WatchEntry& entry = (*due)[i];
        WatchCheck check;
        check.itemId = entry.itemId;
        SearchFailure failure = SearchFailure::Unreadable;
        std::string failedUrl;
        const std::optional<WatchOutcome> outcome = CheckItem(entry, check, failure, failedUrl);
        // A check during which Stop() came may have been abandoned midway, so its result is
        // neither recorded nor reported.
        if (Stopping()) {
            report.end = RoundEnd::Stopped;
            break;
        }
        // An unsearchable check is not recorded, so the item keeps its old checkedAt and stays due
        // for the next round.
        if (!outcome) {
            report.end = RoundEnd::Unsearchable;
            report.failure = failure;
            report.failedUrl = failedUrl;
            break;
        }
        check.outcome = *outcome;
        WatchEntry after;
        JudgeCheck(check, entry, after);
        after.checkedAt = Now();
        after.checkedDay = HistoryDay(static_cast<std::time_t>(after.checkedAt));
        // Not stored, not told: the next round checks the item again and tells it then.
        if (!list.RecordCheck(after)) return storeFailed();
        report.checks.push_back(check);
        if (onChecked) onChecked(report.checks.back());
        // The blocked check is still stored and reported before the round ends.
        if (*outcome == WatchOutcome::Blocked) {
            report.end = RoundEnd::Blocked;
            report.failure = SearchFailure::Blocked;
            report.failedUrl = failedUrl;
        }
    }

    if (report.end == RoundEnd::Blocked) {
        // Example: with no pause and a 6-hour interval the pause becomes 12 hours; another blocked
        // round doubles 12 to 24, and at a 24-hour longestPause it stays there.
        const std::chrono::seconds base = pause->intervalSeconds > 0
                                              ? std::chrono::seconds(pause->intervalSeconds)
                                              : m_settings.interval;
        report.pause = {Now(), std::min(2 * base, m_settings.longestPause).count()};
        report.nextRound = std::chrono::seconds(report.pause.intervalSeconds);
        if (!list.SetPause(report.pause)) return storeFailed();
    } else if (report.Answered() && pause->intervalSeconds > 0) {
        report.pause = {};
        if (!list.SetPause(report.pause)) return storeFailed();
    }
    return report;
}

}  // namespace kelvo
