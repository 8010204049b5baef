// SPDX-License-Identifier: GPL-3.0-or-later
// GfxSortKeys: the sort keys and comparison of header clicks (see GfxSortKeys.h).
#include "listview/GfxSortKeys.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/AsciiText.h"

namespace kelvo {
namespace {

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

}  // namespace

std::int32_t ReadLeadingInt(std::string_view text) {
    // A zero byte is no digit: reading stops there as at the end of a C string.
    return static_cast<std::int32_t>(base::LeadingInteger(
        text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t ReadDotNumeric(std::string_view text) {
    // A sort reads one cell of every row: the text without its dots goes to a buffer on the stack.
    std::array<char, 255> buffer;
    std::size_t n = 0;
    for (const char c : text.substr(0, buffer.size()))
        if (c != '.') buffer[n++] = c;
    return ReadLeadingInt(std::string_view(buffer.data(), n));
}

int CompareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    bool trail = false;  // this position is the second byte of a two-byte character
    for (std::size_t i = 0; i < n; ++i) {
        const auto rawA = static_cast<unsigned char>(a[i]);
        const auto rawB = static_cast<unsigned char>(b[i]);
        const unsigned char ca = trail ? rawA : Fold(rawA);
        const unsigned char cb = trail ? rawB : Fold(rawB);
        if (ca != cb) return ca < cb ? -1 : 1;
        // Equal so far; a lead byte makes the next byte a trail byte. (ASCII letters all lie in
        // the trail range, so where only one side has a trail byte there is no letter to fold.)
        trail = !trail && rawA >= 0x81 && rawA <= 0xFE;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace kelvo
