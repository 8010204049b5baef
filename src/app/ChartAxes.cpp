// SPDX-License-Identifier: GPL-3.0-or-later
// The price chart's axis marks: money steps and calendar marks.
#include "app/ChartAxes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kelvo::app {

namespace {

using std::chrono::sys_days;
using std::chrono::year_month_day;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); }
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a / b + (a % b != 0 && a > 0); }

year_month_day Date(std::int32_t day) { return year_month_day(sys_days(std::chrono::days(day))); }

std::int32_t Number(const year_month_day& date) {
    return static_cast<std::int32_t>(sys_days(date).time_since_epoch().count());
}

// The first days of the months (or years, months = 12k) from `first` to `last` whose month
// counted from January of year 0 is a multiple of `months`.
std::vector<std::int32_t> MonthStarts(std::int32_t first, std::int32_t last, int months) {
    std::vector<std::int32_t> marks;
    const year_month_day start = Date(first);
    int index = static_cast<int>(start.year()) * 12 + static_cast<int>(unsigned(start.month())) - 1;
    index = (index + months - 1) / months * months;  // the first mark on or after `first`'s month
    if (Number(year_month_day(std::chrono::year(index / 12),
                              std::chrono::month(static_cast<unsigned>(index % 12 + 1)),
                              std::chrono::day(1))) < first)
        index += months;
    for (;; index += months) {
        const std::int32_t day = Number(year_month_day(
            std::chrono::year(index / 12),
            std::chrono::month(static_cast<unsigned>(index % 12 + 1)), std::chrono::day(1)));
        if (day > last) break;
        marks.push_back(day);
    }
    return marks;
}

// Every `step` days from `first` to `last`, on days whose number less `offset` is a multiple of
// the step (weeks start on Mondays: day 4 was the first Monday after 1970-01-01).
std::vector<std::int32_t> EveryDays(std::int32_t first, std::int32_t last, int step, int offset) {
    std::vector<std::int32_t> marks;
    std::int64_t day = CeilDiv(std::int64_t{first} - offset, step) * step + offset;
    for (; day <= last; day += step) marks.push_back(static_cast<std::int32_t>(day));
    return marks;
}

}  // namespace

MoneyAxis MoneyAxisFor(std::int64_t minCents, std::int64_t maxCents, int maxSteps) {
    // Two steps always suffice: a range around zero takes one on each side of it.
    maxSteps = std::max(maxSteps, 2);
    if (maxCents < minCents) std::swap(minCents, maxCents);
    const std::int64_t magnitude = std::max(std::abs(minCents), std::abs(maxCents));
    const std::int64_t narrowest = std::max<std::int64_t>(100, magnitude / 10);
    if (maxCents - minCents < narrowest) {
        const std::int64_t widen = narrowest - (maxCents - minCents);
        minCents -= widen / 2;
        maxCents += widen - widen / 2;
    }
    // The smallest step of 1, 2 or 5 times a power of ten that covers the range in maxSteps.
    for (std::int64_t power = 1;; power *= 10) {
        for (const std::int64_t factor : {1, 2, 5}) {
            const std::int64_t step = factor * power;
            const std::int64_t low = FloorDiv(minCents, step) * step;
            const std::int64_t high = CeilDiv(maxCents, step) * step;
            if ((high - low) / step <= maxSteps) return {low, high, step};
        }
    }
}

std::string MoneyLabel(std::int64_t cents, std::int64_t stepCents) {
    char text[32];
    const bool negative = cents < 0;
    const std::int64_t magnitude = negative ? -cents : cents;
    if (stepCents % 100 == 0) {
        std::snprintf(text, sizeof text, "%s%lld", negative ? "-" : "",
                      static_cast<long long>(magnitude / 100));
    } else {
        std::snprintf(text, sizeof text, "%s%lld.%02lld", negative ? "-" : "",
                      static_cast<long long>(magnitude / 100),
                      static_cast<long long>(magnitude % 100));
    }
    return text;
}

DayMarks DayMarksFor(std::int32_t first, std::int32_t last, int maxMarks) {
    maxMarks = std::max(maxMarks, 1);
    if (last < first) std::swap(first, last);
    DayMarks marks;
    // Days, weeks and fortnights (from Mondays), labelled by month and day.
    for (const int step : {1, 2, 7, 14}) {
        marks.days = EveryDays(first, last, step, step % 7 == 0 ? 4 : 0);
        if (static_cast<int>(marks.days.size()) <= maxMarks) return marks;
    }
    marks.label = DayMarks::kYearMonth;
    for (const int months : {1, 2, 3, 6}) {
        marks.days = MonthStarts(first, last, months);
        if (static_cast<int>(marks.days.size()) <= maxMarks) return marks;
    }
    marks.label = DayMarks::kYear;
    for (const int years : {1, 2, 5, 10}) {
        marks.days = MonthStarts(first, last, 12 * years);
        if (static_cast<int>(marks.days.size()) <= maxMarks) return marks;
    }
    return marks;
}

std::string DayLabel(std::int32_t day, DayMarks::Label label) {
    const std::string text = DayText(day);
    switch (label) {
        case DayMarks::kMonthDay:
            return text.substr(5);
        case DayMarks::kYearMonth:
            return text.substr(0, 7);
        case DayMarks::kYear:
            return text.substr(0, 4);
    }
    return text;
}

std::string DayText(std::int32_t day) {
    const year_month_day date = Date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  unsigned(date.month()), unsigned(date.day()));
    return text;
}

}  // namespace kelvo::app
