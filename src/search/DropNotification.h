// SPDX-License-Identifier: GPL-3.0-or-later
// DropNotification: what the user is told of a round's drops, made once for every front end
// (kelvo-cli's desktop notification, the window's). One notification per item that reached a new
// low: the summary "降价提醒", the title and the paid price now and before. More than
// kMaxSingleDropNotices of them in one round become one notification that counts them and shows
// the first few. Texts are GBK (the front end converts at its edge); the body is plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/CheckRound.h"

namespace kelvo {

inline constexpr std::size_t kMaxSingleDropNotices = 3;

// Who tells: the application's name, and its desktop entry's id, which is also its icon's name
// (the desktop opens Kelvo from a notification through it).
inline constexpr std::string_view kNotifyingAppName = "Kelvo";
inline constexpr std::string_view kDesktopEntryId = "org.kelvo.Kelvo";

struct DropNotice {
    std::string summary;
    std::string body;
    std::vector<std::string> itemIds;  // the items it tells of (for an action that opens them)
};

// The notifications of one round's checks: only those with `notify` count; empty when none.
std::vector<DropNotice> DropNotices(const std::vector<WatchCheck>& checks);

// What the user is told when a blocked page ended a round: the checks pause, and until when
// (local time). None for a round that ended otherwise.
std::optional<DropNotice> BlockedRoundNotice(const RoundReport& report);

}  // namespace kelvo
