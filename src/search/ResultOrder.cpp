#include "search/ResultOrder.h"

#include <algorithm>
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

void SortByCell(std::vector<ItemRecord>& rows, Cell cell, bool ascending) {
    std::vector<std::pair<int, ItemRecord*>> keyed;
    keyed.reserve(rows.size());
    for (ItemRecord& row : rows) keyed.emplace_back(SortKey(row[cell]), &row);
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : a.first > b.first;
    });
    std::vector<ItemRecord> sorted;
    sorted.reserve(rows.size());
    for (auto& entry : keyed) sorted.push_back(std::move(*entry.second));
    rows = std::move(sorted);
}

void SortRows(std::vector<ItemRecord>& rows, ResultOrder order) {
    switch (order) {
        case ResultOrder::Smart:
            SortByCell(rows, kScore, false);
            break;
        case ResultOrder::Price:
            SortByCell(rows, kPriceNumber, true);
            break;
        case ResultOrder::Sales:
            SortByCell(rows, kSalesCount, false);
            break;
    }
}

}  // namespace kelvo
