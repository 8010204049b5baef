// SPDX-License-Identifier: GPL-3.0-or-later
// Small text helpers over GBK bytes, shared by the scraper, the enrichment and the title rules.
// Substring searches are character aware: a match never starts at the second byte of a
// double-byte character, even for an ASCII needle (a GBK trail byte can equal an ASCII letter).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo {

// Bytes 0x81-0xFE start a double-byte character in GBK; every other byte is a character alone.
inline bool IsGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Whether byte `candidate` of `text` starts a character, for searches that go forward through a
// text: `boundary` is a known character start at or before the candidate, and moves to the
// character start the walk reached (the candidate, or the start just past it), for the next
// question.
bool IsGbkCharacterStart(std::string_view text, std::size_t candidate, std::size_t& boundary);

// The offset of the first occurrence of `needle` that starts at a character start at or after
// `from` (itself a character start), or -1.
int GbkFind(std::string_view text, std::string_view needle, int from = 0);

inline bool GbkContains(std::string_view text, std::string_view needle) {
    return GbkFind(text, needle) >= 0;
}

// `text` with every occurrence of `needle` replaced by `with`; an empty needle changes nothing.
std::string GbkReplaceAll(std::string_view text, std::string_view needle, std::string_view with);

// The part of `text` from `start`, `length` bytes long: a negative start or length takes
// nothing, and a cut past the end stops at the end.
std::string_view Cut(std::string_view text, std::int64_t start, std::int64_t length);

// The leading decimal number of `text` (white space and a sign may precede it), 0 when there
// is none; kept within 32 bits.
int LeadingNumber(std::string_view text);

}  // namespace kelvo
