// SPDX-License-Identifier: GPL-3.0-or-later
// ResultFilter: which rows of a result list the user wants to see. The one home of the filter
// rules, read by kelvo-cli's search and by the result window's filter bar alike:
// - a text that the title or the seller contains (ASCII letters in either case; matched at
//   character starts of the GBK cells, so a trail byte never matches an ASCII letter);
// - a range of the paid price, in cents, either end open (a row without a paid price is out as
//   soon as either end is set);
// - toggles: cash-back (the rebate cell holds an amount above 0), seller online, no shipping
//   fee, the mall badge, the searched item's own listing.
// Every part that is set must hold (AND); a filter with nothing set shows every row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo {

// What the user asked for.
struct FilterChoice {
    std::string contains;  // GBK; empty: any text
    std::optional<std::int64_t> minPaidCents;
    std::optional<std::int64_t> maxPaidCents;
    bool rebate = false;        // 有返利
    bool online = false;        // 在线
    bool freeShipping = false;  // 包邮
    bool mall = false;          // 商城
    bool sameItem = false;      // 同款

    bool operator==(const FilterChoice&) const = default;
};

// A row's cells as the filter reads them, wherever the row keeps them (an ItemRecord, the
// list's own row storage).
class RowCells {
public:
    virtual std::string_view operator[](Cell cell) const = 0;
    // The paid price cell in cents as ParseCents reads it; a storage that keeps it parsed with
    // the row answers without reading the text.
    virtual std::optional<std::int64_t> PaidCents() const;

protected:
    ~RowCells() = default;
};

class ResultFilter {
public:
    ResultFilter() = default;
    explicit ResultFilter(FilterChoice choice);

    const FilterChoice& Choice() const { return m_choice; }
    // Nothing is set: every row matches.
    bool IsEmpty() const { return m_choice == FilterChoice(); }
    // The minimum is above the maximum: no row can match.
    bool IsContradictory() const;

    bool Matches(const ItemRecord& row) const;
    bool Matches(const RowCells& row) const;

private:
    FilterChoice m_choice;
    std::string m_folded;  // `contains` with its ASCII letters in lower case
};

// Keeps the rows that `filter` matches, in their order. A `history` with one entry per row keeps
// the entries of the kept rows; any other history cannot belong to them and is cleared.
void KeepMatchingRows(const ResultFilter& filter, std::vector<ItemRecord>& rows,
                      std::vector<RowHistory>& history);

}  // namespace kelvo
