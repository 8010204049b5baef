// SPDX-License-Identifier: GPL-3.0-or-later
// The notifications of a round's drops, from the text table's wording.
#include "search/DropNotification.h"

#include <cstdio>
#include <ctime>

#include "kelvo/Texts.h"
#include "search/PaidPrice.h"

namespace kelvo {

namespace {

// printf into a string; `format` comes from the text table.
template <typename... Args>
std::string Formatted(std::string_view format, Args... args) {
    // snprintf needs a NUL-terminated format, which a string_view does not promise, so the format
    // is copied into a std::string first.
    const std::string f(format);
    // With a null buffer and size 0, snprintf writes nothing and returns the length the text would
    // have, not counting the terminator.
    const int needed = std::snprintf(nullptr, 0, f.c_str(), args...);
    // A negative result (an encoding error) and an empty result both give an empty string.
    if (needed <= 0) return {};
    // One extra byte holds the terminator that the second snprintf always writes.
    std::string out(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(out.data(), out.size(), f.c_str(), args...);
    // This drops that terminator, so that size() is the text's length.
    out.resize(static_cast<std::size_t>(needed));
    return out;
}

// "到手价 ￥255.39（原 ￥290.19）", or the price alone when no check saw one before.
std::string PricesOf(const WatchCheck& check) {
    // DropNotices calls this only for checks that carry a paid price, so the 0 fallback is not
    // reached from there.
    const std::string now = FormatCents(check.paidCents.value_or(0));
    if (!check.previousPaidCents) return Formatted(text::kDropPriceFormat, now.c_str());
    const std::string before = FormatCents(*check.previousPaidCents);
    return Formatted(text::kDropPricesFormat, now.c_str(), before.c_str());
}

// The item as the notification names it: its title, else its id.
const std::string& NameOf(const WatchCheck& check) {
    // This returns a reference into `check`, so the caller uses it while the check is alive;
    // DropNotices concatenates it at once.
    return check.title.empty() ? check.itemId : check.title;
}

}  // namespace

std::vector<DropNotice> DropNotices(const std::vector<WatchCheck>& checks) {
    // These are pointers into `checks`, valid while that vector lives. They keep the round's
    // order, so notices and group lines follow the checks.
    std::vector<const WatchCheck*> drops;
    for (const WatchCheck& check : checks)
        if (check.notify && check.paidCents) drops.push_back(&check);
    std::vector<DropNotice> notices;
    // With kMaxSingleDropNotices at 3, three drops give three notices with one item id each. Four
    // drops give a single group notice.
    if (drops.size() <= kMaxSingleDropNotices) {
        for (const WatchCheck* check : drops)
            notices.push_back({std::string(text::kDropSummary),
                               NameOf(*check) + "\n" + PricesOf(*check),
                               {check->itemId}});
        return notices;
    }
    // The group body opens with the count of all drops, passed as int for the format's integer
    // placeholder.
    DropNotice group{std::string(text::kDropSummary),
                     Formatted(text::kDropGroupFormat, static_cast<int>(drops.size())),
                     {}};
    for (const WatchCheck* check : drops) {
        // itemIds gains one id per drop after this test, so its size counts the lines already
        // written. With 5 drops, the body lists the first 3 and itemIds holds all 5.
        if (group.itemIds.size() < kMaxSingleDropNotices)
            group.body += "\n" + NameOf(*check) + " " + PricesOf(*check);
        group.itemIds.push_back(check->itemId);
    }
    group.body += "\n";
    group.body += text::kDropMoreText;
    notices.push_back(std::move(group));
    return notices;
}

std::optional<DropNotice> BlockedRoundNotice(const RoundReport& report) {
    if (report.end != RoundEnd::Blocked) return std::nullopt;
    // The pause ends intervalSeconds after blockedAt; both are added before the cast to time_t.
    const std::time_t until =
        static_cast<std::time_t>(report.pause.blockedAt + report.pause.intervalSeconds);
    std::tm local{};
    // localtime_r fills the caller's tm, so the text is in the local time zone.
    localtime_r(&until, &local);
    char when[32];
    // "YYYY-MM-DD HH:MM" is 16 characters plus the terminator, well within 32 bytes.
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    char body[256];
    std::snprintf(body, sizeof body, std::string(text::kWatchBlockedFormat).c_str(), when);
    // No item ids are given, since there is no item to open from this notice.
    return DropNotice{std::string(text::kDropSummary), body, {}};
}

}  // namespace kelvo
