// SPDX-License-Identifier: GPL-3.0-or-later
// GfxSortKeys: how a header click compares two cells. Numbers are read the way a C runtime reads
// them (leading white space, an optional sign, digits; 0 when there are none); a dot-numeric text
// loses its dots first, so "12.50" reads as 1250; texts compare without regard to the case of
// ASCII letters. Pure functions, shared by the list and its benchmark's yardstick.
#pragma once

#include <cstdint>
#include <string_view>

namespace kelvo {

// The leading decimal integer of `text`, saturated to the 32-bit range; 0 without digits.
std::int32_t ReadLeadingInt(std::string_view text);

// ReadLeadingInt of the first 255 bytes of `text` with every '.' removed.
std::int32_t ReadDotNumeric(std::string_view text);

// <0, 0, >0 as `a` sorts before, with, after `b`: byte order with single-byte ASCII letters folded
// to lower case. GBK aware: the second byte of a two-byte character is never folded, so two
// different Chinese characters never compare equal.
int CompareNoCase(std::string_view a, std::string_view b);

// The first eight bytes of `text` as CompareNoCase sees them (letters folded where it folds
// them), big-endian, zero-padded. For texts without zero bytes: when two prefixes differ, the
// texts compare as their prefixes do; when they are equal and both texts are at most eight bytes
// long, the texts compare equal. So a sort compares most pairs without reading their texts.
std::uint64_t NoCasePrefix(std::string_view text);

}  // namespace kelvo
