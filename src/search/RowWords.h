// SPDX-License-Identifier: GPL-3.0-or-later
// RowWords: what a result row's marks mean, in one place for every front end: the protection
// badges (the letters the scraper writes into kProtectionCodes and their names), the rating's
// stars, and what each cell says in words. The window draws a picture for a mark and tells a
// screen reader its words; the command line prints a badge's letter and explains it in the
// legend.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "search/ItemRecord.h"

namespace kelvo {

enum class Badge { Mall, Consumer, SevenDays, FakeRefund, Repair, Genuine, Inspection };

struct BadgeWords {
    Badge badge;
    std::string_view letter;  // GBK: one character in kProtectionCodes
    std::string_view name;    // GBK
};

// Every badge, the mall first.
const std::array<BadgeWords, 7>& Badges();
const BadgeWords& BadgeWordsOf(Badge badge);

// Whether the badge letters `codes` (kProtectionCodes) hold `badge`'s letter.
bool HasBadge(std::string_view codes, Badge badge);

// The rating's stars for a score (kScore, "%d "), in halves: 1 (half a star) to 10 (five stars);
// 0 for none (a negative score). A score without digits counts as 0.
int RatingHalfStars(std::string_view score);

// What a cell says in words (GBK), its pictures included: the stars as "4.5星", the badges by
// name, the seller with 在线 or 离线, a two-line cell as one line.
std::string CellWords(const ItemRecord& row, Cell cell);

}  // namespace kelvo
