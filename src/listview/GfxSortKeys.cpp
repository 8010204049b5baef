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

// Byte `raw` as the comparison sees it, and whether the next byte is a trail byte. (A byte folded
// equal to another has the same lead-ness: letters are no lead bytes. So two texts equal so far
// are in the same state.)
unsigned char Seen(unsigned char raw, bool& trail) {
    const unsigned char c = trail ? raw : Fold(raw);
    trail = !trail && raw >= 0x81 && raw <= 0xFE;
    return c;
}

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
    bool trailA = false;  // this position is the second byte of a two-byte character
    bool trailB = false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = Seen(static_cast<unsigned char>(a[i]), trailA);
        const unsigned char cb = Seen(static_cast<unsigned char>(b[i]), trailB);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::uint64_t NoCasePrefix(std::string_view text) {
    std::uint64_t prefix = 0;
    bool trail = false;
    for (std::size_t i = 0; i < 8; ++i) {
        const unsigned char c =
            i < text.size() ? Seen(static_cast<unsigned char>(text[i]), trail) : 0;
        prefix = prefix << 8 | c;
    }
    return prefix;
}

}  // namespace kelvo
