// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/ResultOrder.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

#include "search/GbkText.h"

namespace kelvo {

// The cell's text with every "." deleted, read by LeadingNumber: "25.00" becomes "2500" and "25.5"
// becomes "255".
int SortKey(std::string_view cellText) {
    std::string digits;
    digits.reserve(cellText.size());
    for (char c : cellText) {
        if (c != '.') digits += c;
    }
    return LeadingNumber(digits);
}

int OrderKey(std::string_view cellText, Cell cell, bool ascending) {
    // An empty paid price gets the key that sorts last in the chosen direction: the int maximum
    // when ascending, the minimum when descending.
    if (cell == kPaidPrice && cellText.empty())
        return ascending ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return SortKey(cellText);
}

namespace {

// The row indexes in the order by `cell`; rows with equal keys keep their order.
std::vector<std::size_t> OrderByCell(const std::vector<ItemRecord>& rows, Cell cell,
                                     bool ascending) {
    // Each key is computed once per row, not once per comparison.
    std::vector<std::pair<int, std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed.emplace_back(OrderKey(rows[i][cell], cell, ascending), i);
    // The stable sort keeps rows with equal keys in their original index order.
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : a.first > b.first;
    });
    std::vector<std::size_t> order;
    order.reserve(rows.size());
    for (const auto& entry : keyed) order.push_back(entry.second);
    return order;
}

}  // namespace

CellOrder OrderOf(ResultOrder order) {
    switch (order) {
        case ResultOrder::Smart:
            return {kScore, false};
        case ResultOrder::Price:
            return {kPriceNumber, true};
        case ResultOrder::Sales:
            return {kSalesCount, false};
        case ResultOrder::Paid:
            return {kPaidPrice, true};
    }
    // Reached only for a value outside the four enumerators; it falls back to the smart order.
    return {kScore, false};
}

void SortRows(std::vector<ItemRecord>& rows, std::vector<RowHistory>& history, ResultOrder order) {
    const CellOrder key = OrderOf(order);
    const std::vector<std::size_t> sorted = OrderByCell(rows, key.cell, key.ascending);
    // The history is reordered only when it has one entry per row. Otherwise sortedHistory stays
    // empty, and the assignment at the end clears the history.
    const bool withHistory = history.size() == rows.size();
    std::vector<ItemRecord> sortedRows;
    std::vector<RowHistory> sortedHistory;
    sortedRows.reserve(rows.size());
    if (withHistory) sortedHistory.reserve(rows.size());
    for (const std::size_t i : sorted) {
        sortedRows.push_back(std::move(rows[i]));
        if (withHistory) sortedHistory.push_back(std::move(history[i]));
    }
    rows = std::move(sortedRows);
    history = std::move(sortedHistory);
}

}  // namespace kelvo
