// SPDX-License-Identifier: GPL-3.0-or-later
// RowWords: the badges' letters and names (see RowWords.h).
#include "search/RowWords.h"

#include "kelvo/Texts.h"
#include "search/GbkText.h"

namespace kelvo {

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

bool HasBadge(std::string_view codes, Badge badge) {
    return GbkContains(codes, Badges()[static_cast<std::size_t>(badge)].letter);
}

}  // namespace kelvo
