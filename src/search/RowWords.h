// SPDX-License-Identifier: GPL-3.0-or-later
// RowWords: what a result row's marks mean, in one place for every front end: the protection
// badges (the letters the scraper writes into kProtectionCodes and their names). The window
// draws a picture for each, the command line prints its letter and explains it in the legend.
#pragma once

#include <array>
#include <string_view>

namespace kelvo {

enum class Badge { Mall, Consumer, SevenDays, FakeRefund, Repair, Genuine, Inspection };

struct BadgeWords {
    Badge badge;
    std::string_view letter;  // GBK: one character in kProtectionCodes
    std::string_view name;    // GBK
};

// Every badge, the mall first.
const std::array<BadgeWords, 7>& Badges();

// Whether the badge letters `codes` (kProtectionCodes) hold `badge`'s letter.
bool HasBadge(std::string_view codes, Badge badge);

}  // namespace kelvo
