// SPDX-License-Identifier: GPL-3.0-or-later
// ChartAxes: where the price chart puts its axis marks. Money in steps a reader counts in (1, 2 or
// 5 times a power of ten cents) over a range that starts and ends on a step; days at calendar
// marks (every day, week or fortnight, the first of every one, two, three or six months, or of
// every one, two, five or ten years), as many as the axis has room for. Pure arithmetic, so the
// steps are checked without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::app {

struct MoneyAxis {
    std::int64_t lowCents = 0;   // the axis starts here...
    std::int64_t highCents = 0;  // ...and ends here, both multiples of the step
    std::int64_t stepCents = 1;
};

// The money axis for prices from `minCents` to `maxCents` with at most `maxSteps` steps (at least
// 2). A range of one price, or one narrower than a tenth of its prices (at least 1.00), is widened
// around its middle, so that a flat history lies in the middle of the chart, not on its edge.
MoneyAxis MoneyAxisFor(std::int64_t minCents, std::int64_t maxCents, int maxSteps);

// An axis label of money: yuan, with two decimals only when the step has cents ("120", "12.50").
std::string MoneyLabel(std::int64_t cents, std::int64_t stepCents);

struct DayMarks {
    std::vector<std::int32_t> days;  // day numbers (days since 1970-01-01), ascending
    enum Label { kMonthDay, kYearMonth, kYear } label = kMonthDay;
};

// The marks between the day numbers `first` and `last` (inclusive), at most `maxMarks` of them
// (at least 1) unless even ten-year marks are more.
DayMarks DayMarksFor(std::int32_t first, std::int32_t last, int maxMarks);

// A mark's label: "MM-DD", "YYYY-MM" or "YYYY".
std::string DayLabel(std::int32_t day, DayMarks::Label label);

// "YYYY-MM-DD" of a day number.
std::string DayText(std::int32_t day);

}  // namespace kelvo::app
