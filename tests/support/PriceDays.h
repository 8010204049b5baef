// SPDX-License-Identifier: GPL-3.0-or-later
// PriceDays: a long price history of one item for a store, day after day, for the tests and the
// benchmarks of the price series and its chart. Header-only over the price history's types.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/PriceHistory.h"

namespace kelvo::test_support {

// "YYYY-MM-DD" of `first` plus `days` days.
inline std::string DayAfter(std::chrono::year_month_day first, int days) {
    const std::chrono::year_month_day day{std::chrono::sys_days(first) + std::chrono::days(days)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  unsigned(day.month()), unsigned(day.day()));
    return text;
}

// `count` days of the item `itemId` from `first` on, one sighting a day: `price(i)` gives day i's
// sighting (its item id is filled in).
inline std::vector<DaySightings> DailySightings(const std::string& itemId,
                                                std::chrono::year_month_day first, int count,
                                                const std::function<PriceSighting(int)>& price) {
    std::vector<DaySightings> days(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DaySightings& day = days[static_cast<std::size_t>(i)];
        day.day = DayAfter(first, i);
        day.sightings.push_back(price(i));
        day.sightings.back().itemId = itemId;
    }
    return days;
}

}  // namespace kelvo::test_support
