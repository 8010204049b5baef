#include "search/ResultOrder.h"

#include <algorithm>
#include <limits>
#include <string>

#include "search/GbkText.h"

namespace kelvo {

int SortKey(std::string_view cellText) {
    std::string digits;
    digits.reserve(cellText.size());
    for (char c : cellText) {
        if (c != '.') digits += c;
    }
    return LeadingNumber(digits);
}

int OrderKey(std::string_view cellText, Cell cell, bool ascending) {
    if (cell == kPaidPrice && cellText.empty())
        return ascending ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return SortKey(cellText);
}

std::vector<std::size_t> OrderByCell(const std::vector<ItemRecord>& rows, Cell cell,
                                     bool ascending) {
    std::vector<std::pair<int, std::size_t>> keyed;
    keyed.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed.emplace_back(OrderKey(rows[i][cell], cell, ascending), i);
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : a.first > b.first;
    });
    std::vector<std::size_t> order;
    order.reserve(rows.size());
    for (const auto& entry : keyed) order.push_back(entry.second);
    return order;
}

void SortByCell(std::vector<ItemRecord>& rows, Cell cell, bool ascending) {
    const std::vector<std::size_t> order = OrderByCell(rows, cell, ascending);
    std::vector<ItemRecord> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t i : order) sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
}

namespace {

struct CellOrder {
    Cell cell;
    bool ascending;
};

CellOrder KeyOf(ResultOrder order) {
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
    return {kScore, false};
}

}  // namespace

void SortRows(std::vector<ItemRecord>& rows, ResultOrder order) {
    const CellOrder key = KeyOf(order);
    SortByCell(rows, key.cell, key.ascending);
}

std::vector<std::size_t> RowOrder(const std::vector<ItemRecord>& rows, ResultOrder order) {
    const CellOrder key = KeyOf(order);
    return OrderByCell(rows, key.cell, key.ascending);
}

}  // namespace kelvo
