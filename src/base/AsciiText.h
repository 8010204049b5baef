// SPDX-License-Identifier: GPL-3.0-or-later
// AsciiText: the ASCII white-space test, trimming, and the readers of a leading decimal number.
// Every function works on bytes: bytes 0x80-0xFF are never white space or digits, so GBK text
// passes through untouched.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvo::base {

// The six ASCII white-space bytes: space, tab, line feed, vertical tab, form feed, carriage
// return (what the C library's isspace takes in the "C" locale).
inline constexpr std::string_view kAsciiSpaces = " \t\n\v\f\r";

constexpr bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// `s` without the bytes of `set` at its start, at its end, or at both ends.
std::string_view TrimAsciiLeft(std::string_view s, std::string_view set = kAsciiSpaces);
std::string_view TrimAsciiRight(std::string_view s, std::string_view set = kAsciiSpaces);
std::string_view TrimAscii(std::string_view s, std::string_view set = kAsciiSpaces);

// The leading-number readers. None of them overflows; they differ in what may come before the
// digits and in what a number too large for the caller becomes. Reading stops at the first byte
// that is not a digit; a text without leading digits reads as 0.

// Decimal digits right at the start of `text` (no white space, no sign). A number above `limit`
// reads as `limit + 1`, so that it still shows as too large ("99999999999" with limit 999 gives
// 1000); with limit UINT64_MAX, a longer number reads as UINT64_MAX.
std::uint64_t LeadingDigits(std::string_view text, std::uint64_t limit);

// White space (IsAsciiSpace), one optional '+' or '-', then decimal digits, the way C's atoi
// reads a number. The number is clamped to [lo, hi] (lo <= hi).
std::int64_t LeadingInteger(std::string_view text, std::int64_t lo, std::int64_t hi);

// Read as LeadingInteger, but a long number keeps its first digits instead of being clamped: a
// digit is added only while the magnitude is still below `cap`; later digits are passed over
// ("1234567" with cap 1000 gives 1234, "-1234567" gives -1234). Caps above
// kMaxLeadingIntegerCap count as that cap, so the value always fits.
inline constexpr std::int64_t kMaxLeadingIntegerCap = 922'337'203'685'477'580;
std::int64_t LeadingIntegerPrefix(std::string_view text, std::int64_t cap);

}  // namespace kelvo::base
