// SPDX-License-Identifier: GPL-3.0-or-later
// AsciiText: white space, trimming and leading numbers; see AsciiText.h.
#include "base/AsciiText.h"

#include <algorithm>
#include <limits>

namespace kelvo::base {

namespace {

// Skips white space and reads one sign; `text` is left at the first digit (or what stands there).
bool ReadSign(std::string_view& text) {
    // Returns true only for '-'; no sign, or '+', gives false. White space is skipped only before
    // the sign, so "- 5" reads no digits and gives 0.
    text = TrimAsciiLeft(text);
    if (text.empty() || (text.front() != '+' && text.front() != '-')) return false;
    const bool negative = text.front() == '-';
    text.remove_prefix(1);
    return negative;
}

}  // namespace

std::string_view TrimAsciiLeft(std::string_view s, std::string_view set) {
    const std::size_t first = s.find_first_not_of(set);
    // find_first_not_of gives npos when every byte is in `set` or `s` is empty; the result is then
    // an empty view, because substr(npos) would throw.
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view TrimAsciiRight(std::string_view s, std::string_view set) {
    const std::size_t last = s.find_last_not_of(set);
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string_view TrimAscii(std::string_view s, std::string_view set) {
    return TrimAsciiRight(TrimAsciiLeft(s, set), set);
}

std::uint64_t LeadingDigits(std::string_view text, std::uint64_t limit) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsAsciiDigit(c)) break;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit > limit, asked without computing it.
        if (digit > limit || value > (limit - digit) / 10) return limit == kMax ? kMax : limit + 1;
        value = value * 10 + digit;
    }
    return value;
}

std::int64_t LeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi) {
    constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;  // of INT64_MIN
    const bool negative = ReadSign(text);
    // Above kMinMagnitude the magnitude reads as kMinMagnitude + 1: beyond every int64_t.
    const std::uint64_t magnitude = LeadingDigits(text, kMinMagnitude);
    std::int64_t value;
    if (negative) {
        // A magnitude of exactly 2^63 belongs to INT64_MIN itself and maps to it; the positive
        // side saturates there instead. Negation happens only below 2^63, where it fits.
        value = magnitude >= kMinMagnitude ? std::numeric_limits<std::int64_t>::min()
                                           : -static_cast<std::int64_t>(magnitude);
    } else {
        value = magnitude >= kMinMagnitude ? std::numeric_limits<std::int64_t>::max()
                                           : static_cast<std::int64_t>(magnitude);
    }
    return std::clamp(value, lo, hi);
}

std::int64_t LeadingIntegerPrefix(std::string_view text, std::int64_t cap) {
    cap = std::min(cap, kMaxLeadingIntegerCap);
    const bool negative = ReadSign(text);
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsAsciiDigit(c)) break;
        // Because value < cap <= kMaxLeadingIntegerCap, value * 10 + 9 is at most
        // 9223372036854775799, inside int64_t; with cap 1000, "1234567" stops growing at 1234.
        if (value < cap) value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace kelvo::base
