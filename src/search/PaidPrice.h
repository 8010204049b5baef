// SPDX-License-Identifier: GPL-3.0-or-later
// The price the buyer really pays for a listing: its price plus shipping, less the cash-back of
// its rebate text ("27.31" from the service, "约:6.10" for a shop rebate). Worked out in whole
// cents, never in floating point, so that "19.90" + "10.00" - "2.50" is 27.40 and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/ItemRecord.h"

namespace kelvo {

// An amount of yuan as cents: digits with an optional "." and at most two decimals ("25",
// "25.5", "25.00", ".5", "5."), an optional leading "-". Nothing else: no white space, no
// third decimal, no text after it. Empty when the text is no such amount or too large.
std::optional<std::int64_t> ParseCents(std::string_view text);

// Cents as the list shows money: "-" when negative, then yuan and exactly two decimals.
std::string FormatCents(std::int64_t cents);
// Room for any text of FormatCents.
inline constexpr std::size_t kCentsTextSize = 32;
// FormatCents into `buffer`: the text written there. For writers of thousands of amounts.
std::string_view FormatCents(std::int64_t cents, char (&buffer)[kCentsTextSize]);

// The cash-back in a rebate text: the amount itself, or the amount after the shop rebate's
// prefix. An empty text is no cash-back (0); a text that holds no amount gives nothing.
std::optional<std::int64_t> CashBackCents(std::string_view rebateText);

// Price + shipping - cash-back in cents; a missing shipping fee or cash-back counts 0. The one
// sum behind every paid price: the list's rows and the price history's days.
std::int64_t PaidCents(std::int64_t priceCents, std::optional<std::int64_t> shippingCents,
                       std::optional<std::int64_t> cashBackCents);

// Price + shipping - cash-back of a row, in cents. A row without a readable price, with a
// shipping fee that is no amount, or with a rebate text that holds no amount has no paid price:
// a price that cannot be worked out exactly is not shown. No shipping fee counts 0.
std::optional<std::int64_t> PaidPriceCents(const ItemRecord& row);

// Writes every row's kPaidPrice cell: FormatCents of PaidPriceCents, or empty.
void FillPaidPrices(std::vector<ItemRecord>& rows);

}  // namespace kelvo
