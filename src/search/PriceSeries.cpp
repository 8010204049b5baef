// SPDX-License-Identifier: GPL-3.0-or-later
// The price series of an item: its records with their paid prices, day numbers and lowest price.
#include "search/PriceSeries.h"

#include <chrono>
#include <utility>

#include "search/PaidPrice.h"

namespace kelvo {

std::optional<std::int32_t> DayNumber(std::string_view day) {
    // Exactly "YYYY-MM-DD", digits where digits belong.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8};
    const std::size_t lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (day[i] < '0' || day[i] > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (day[i] - '0');
        }
    }
    const std::chrono::year_month_day date{std::chrono::year(fields[0]),
                                           std::chrono::month(static_cast<unsigned>(fields[1])),
                                           std::chrono::day(static_cast<unsigned>(fields[2]))};
    if (!date.ok()) return std::nullopt;
    return static_cast<std::int32_t>(std::chrono::sys_days(date).time_since_epoch().count());
}

PriceSeries BuildPriceSeries(std::vector<PriceRecord> records) {
    PriceSeries series;
    series.points.reserve(records.size());
    for (PriceRecord& record : records) {
        const std::optional<std::int32_t> dayNumber = DayNumber(record.day);
        if (!dayNumber) continue;
        // Oldest first: a later day with the same lowest price takes its place.
        if (series.lowestDay.empty() || record.lowestCents <= series.lowestCents) {
            series.lowestCents = record.lowestCents;
            series.lowestDay = record.day;
        }
        PricePoint& point = series.points.emplace_back();
        point.paidCents = PaidCents(record.lastCents, record.shippingCents, record.rebateCents);
        point.dayNumber = *dayNumber;
        point.record = std::move(record);
    }
    return series;
}

std::optional<PriceSeries> LoadPriceSeries(PriceHistory& history, std::string_view itemId) {
    std::optional<std::vector<PriceRecord>> records = history.Records(itemId);
    if (!records) return std::nullopt;
    // An item watched for years has thousands of records: they move into the series.
    return BuildPriceSeries(std::move(*records));
}

}  // namespace kelvo
