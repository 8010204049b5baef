// SPDX-License-Identifier: GPL-3.0-or-later
// RowWords: the badges' letters and names (see RowWords.h).
#include "search/RowWords.h"

#include <algorithm>
#include <cstdio>

#include "kelvo/Texts.h"
#include "search/GbkText.h"

namespace kelvo {

// Built once on first use. Entries follow the Badge enum's order, which lets BadgeWordsOf index by
// enum value and makes CellWords list badge names in that order.
const std::array<BadgeWords, 7>& Badges() {
    static const std::array<BadgeWords, 7> badges = {{
        {Badge::Mall, text::kMallLetter, text::kMallName},
        {Badge::Consumer, text::kBadgeConsumerLetter, text::kBadgeConsumer},
        {Badge::SevenDays, text::kBadgeSevenDaysLetter, text::kBadgeSevenDays},
        {Badge::FakeRefund, text::kBadgeFakeRefundLetter, text::kBadgeFakeRefund},
        {Badge::Repair, text::kBadgeRepairLetter, text::kBadgeRepair},
        {Badge::Genuine, text::kBadgeGenuineLetter, text::kBadgeGenuine},
        {Badge::Inspection, text::kBadgeInspectionLetter, text::kBadgeInspection},
    }};
    return badges;
}

// Uses the enum value as a position in Badges(), so each Badge's entry must sit at that same
// position.
const BadgeWords& BadgeWordsOf(Badge badge) { return Badges()[static_cast<std::size_t>(badge)]; }

bool HasBadge(std::string_view codes, Badge badge) {
    return GbkContains(codes, BadgeWordsOf(badge).letter);
}

// Works in tenths of the score: 0 to 10 gives 1, 37 gives (36/10)+1 = 4 (two stars), and 91 or
// more gives 10.
int RatingHalfStars(std::string_view score) {
    // The leading integer, as the list reads a number: an optional sign, then digits.
    std::size_t i = 0;
    const bool negative = i < score.size() && score[i] == '-';
    if (negative || (i < score.size() && score[i] == '+')) ++i;
    long long value = 0;
    // Digit reading stops once the value reaches a million, so a long digit run cannot overflow.
    for (; i < score.size() && score[i] >= '0' && score[i] <= '9' && value < 1000000; ++i)
        value = value * 10 + (score[i] - '0');
    // A minus sign only counts with a nonzero value, so "-0" or a lone "-" still gives half a
    // star.
    if (negative && value > 0) return 0;
    return value <= 10 ? 1 : static_cast<int>(std::min<long long>(9, (value - 1) / 10)) + 1;
}

std::string CellWords(const ItemRecord& row, Cell cell) {
    const std::string& text = row[cell];
    // The scraper puts a single space into the recommend and protection cells, so they are not
    // empty and reach their cases below.
    if (text.empty()) return {};
    switch (cell) {
        case kRecommendCell: {
            const int halves = RatingHalfStars(row[kScore]);
            if (halves == 0) return {};
            char stars[16];
            // 7 halves print "3.5" and 8 print "4"; that number then replaces the "%s" in the
            // stars format.
            std::snprintf(stars, sizeof stars, halves % 2 ? "%d.5" : "%d", halves / 2);
            std::string words(text::kStarsFormat);
            return GbkReplaceAll(words, "%s", stars);
        }
        case kProtectionCell: {
            std::string words;
            for (const BadgeWords& b : Badges()) {
                if (!HasBadge(row[kProtectionCodes], b.badge)) continue;
                if (!words.empty()) words += ' ';
                words += b.name;
            }
            return words;
        }
        case kSellerNick:
            return text + ' ' +
                   std::string(row[kOnlineFlag] == "1" ? text::kSellerOnline
                                                       : text::kSellerOffline);
        default:
            // Two-line cells, such as the price with its shipping line, become one line.
            return GbkReplaceAll(text, "\r\n", " ");
    }
}

}  // namespace kelvo
