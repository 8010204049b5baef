// SPDX-License-Identifier: GPL-3.0-or-later
// The paid price of a listing, in whole cents.
#include "search/PaidPrice.h"

#include <charconv>

#include "kelvo/Texts.h"

namespace kelvo {

namespace {

// More than any price a page can carry (twelve digits of yuan), far from the 64-bit limits, so
// sums and differences of three amounts never overflow.
constexpr std::int64_t kMaxCents = 1'000'000'000'000'000;

}  // namespace

std::optional<std::int64_t> ParseCents(std::string_view text) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (fraction.size() > 2) return std::nullopt;
    std::int64_t cents = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        cents = cents * 10 + (c - '0');
        if (cents > kMaxCents / 100) return std::nullopt;
    }
    cents *= 100;
    std::int64_t scale = 10;
    for (const char c : fraction) {
        if (c < '0' || c > '9') return std::nullopt;
        cents += (c - '0') * scale;
        scale /= 10;
    }
    return negative ? -cents : cents;
}

std::string_view FormatCents(std::int64_t cents, char (&buffer)[kCentsTextSize]) {
    // The magnitude as unsigned, so that even the smallest 64-bit value has one.
    std::uint64_t magnitude = static_cast<std::uint64_t>(cents);
    if (cents < 0) magnitude = ~magnitude + 1;
    // Written by hand: a history of years prints four of these a line.
    char* p = buffer;
    if (cents < 0) *p++ = '-';
    p = std::to_chars(p, buffer + kCentsTextSize, magnitude / 100).ptr;
    *p++ = '.';
    *p++ = static_cast<char>('0' + magnitude % 100 / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return std::string_view(buffer, static_cast<std::size_t>(p - buffer));
}

std::string FormatCents(std::int64_t cents) {
    char buffer[kCentsTextSize];
    return std::string(FormatCents(cents, buffer));
}

std::optional<std::int64_t> CashBackCents(std::string_view rebateText) {
    if (rebateText.empty()) return 0;
    if (rebateText.starts_with(text::kShopRebatePrefix))
        rebateText.remove_prefix(text::kShopRebatePrefix.size());
    return ParseCents(rebateText);
}

std::int64_t PaidCents(std::int64_t priceCents, std::optional<std::int64_t> shippingCents,
                       std::optional<std::int64_t> cashBackCents) {
    return priceCents + shippingCents.value_or(0) - cashBackCents.value_or(0);
}

std::optional<std::int64_t> PaidPriceCents(const ItemRecord& row) {
    const std::optional<std::int64_t> price = ParseCents(row[kPriceNumber]);
    if (!price) return std::nullopt;
    std::optional<std::int64_t> shipping = 0;
    if (!row[kShippingFee].empty()) shipping = ParseCents(row[kShippingFee]);
    const std::optional<std::int64_t> cashBack = CashBackCents(row[kRebateText]);
    if (!shipping || !cashBack) return std::nullopt;
    return PaidCents(*price, shipping, cashBack);
}

void FillPaidPrices(std::vector<ItemRecord>& rows) {
    for (ItemRecord& row : rows) {
        const std::optional<std::int64_t> cents = PaidPriceCents(row);
        row[kPaidPrice] = cents ? FormatCents(*cents) : std::string();
    }
}

}  // namespace kelvo
