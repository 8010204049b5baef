// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextWidth.h"

#include <algorithm>
#include <iterator>

namespace kelvo::cli {

namespace {

// Both ends are inclusive, so a single code point is written as {c, c}.
struct Range {
    char32_t first, last;
};

// East Asian Wide (W) and Fullwidth (F) ranges of Unicode 15's EastAsianWidth.txt, merged.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1AFF0, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E},
    {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596}, {0x1F5A4, 0x1F5A4},
    {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945},
    {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks and zero-width characters that the common ranges cover.
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302D},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

// Both tables are sorted by `first` and do not overlap. The range just before the first one
// starting above `c` is therefore the only one that can hold `c`. For example, 0x2614: upper_bound
// lands on {0x2648, 0x2653}, the range before it is {0x2614, 0x2615}, and 0x2614 <= 0x2615 gives
// true.
template <std::size_t N>
bool In(const Range (&ranges)[N], char32_t c) {
    const Range* it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                       [](char32_t v, const Range& r) { return v < r.first; });
    return it != std::begin(ranges) && c <= (it - 1)->last;
}

// Decodes the character at `text[at]`; returns its length in bytes (1 for a byte that does not
// start a well-formed sequence, and then `c` is U+FFFD).
std::size_t Decode(std::string_view text, std::size_t at, char32_t& c) {
    // `at` must be below `text.size()`; every caller loops only while that holds.
    const auto b = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t min = 0;
    if (b < 0x80) {
        c = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms of ASCII.
        length = 2, c = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, c = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, c = b & 0x07, min = 0x10000;
    } else {
        c = 0xFFFD;
        return 1;
    }
    // A sequence cut short by the end of the text is one bad byte. The bytes after it are then
    // decoded one by one on later calls.
    if (at + length > text.size()) {
        c = 0xFFFD;
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto t = static_cast<unsigned char>(text[at + i]);
        if ((t & 0xC0) != 0x80) {
            c = 0xFFFD;
            return 1;
        }
        c = (c << 6) | (t & 0x3F);
    }
    // This rejects overlong forms, values past U+10FFFF and UTF-16 surrogates. For example, E0 80
    // 80 builds 0, which is below 0x800. Only the lead byte is consumed; each 0x80 then hits the
    // final else, so the three bytes take three columns.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = 0xFFFD;
        return 1;
    }
    return length;
}

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // "…"

}  // namespace

int CodePointWidth(char32_t c) {
    // NUL is kept out of both tables and takes no column.
    if (c == 0) return 0;
    if (In(kZero, c)) return 0;
    return In(kWide, c) ? 2 : 1;
}

int DisplayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        // Decode returns at least 1, so the loop always advances, even over malformed bytes.
        i += Decode(utf8, i, c);
        width += CodePointWidth(c);
    }
    return width;
}

std::string_view PrefixOfWidth(std::string_view utf8, int columns) {
    int width = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t c;
        const std::size_t length = Decode(utf8, i, c);
        const int w = CodePointWidth(c);
        // The loop stops at the first character that would overflow. Zero-width marks after the
        // last fitting character still pass, because width + 0 does not exceed `columns`, so they
        // stay attached to their base.
        if (width + w > columns) break;
        width += w;
        i += length;
    }
    return utf8.substr(0, i);
}

std::string CutToWidth(std::string_view utf8, int columns) {
    // With no room even for the ellipsis, the result is empty rather than wider than `columns`.
    if (columns < 1) return {};
    if (DisplayWidth(utf8) <= columns) return std::string(utf8);
    // One column is held back for "…". For example, "中文字" (6 columns) cut to 4: the prefix of
    // width 3 stops after "中", since "文" would make 4, giving "中…" at 3 columns.
    std::string out(PrefixOfWidth(utf8, columns - 1));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out.append(kEllipsis);
}

// For example, "red apple pie" at 11 columns is 13 wide. At the first space, "red" + 2 = 5 fits.
// At the second, "red apple" + 2 = 11 fits. The result is "red apple …".
std::string CutAtWord(std::string_view utf8, int columns) {
    if (DisplayWidth(utf8) <= columns) return std::string(utf8);
    // The end of the longest run of whole words that fits with " …" after it.
    std::size_t end = std::string_view::npos;
    for (std::size_t space = utf8.find(' '); space != std::string_view::npos;
         space = utf8.find(' ', space + 1)) {
        // Trailing spaces are trimmed so that runs of spaces do not end the kept words. Leading
        // spaces give an empty run, which is skipped.
        std::string_view words = utf8.substr(0, space);
        while (!words.empty() && words.back() == ' ') words.remove_suffix(1);
        if (words.empty()) continue;
        // The runs only grow as spaces go on, so the first one that does not fit ends the search.
        if (DisplayWidth(words) + 2 > columns) break;
        end = words.size();
    }
    // With no space, or no word that fits, the text comes back whole and may be wider than
    // `columns`.
    if (end == std::string_view::npos) return std::string(utf8);
    return std::string(utf8.substr(0, end)) + " " + std::string(kEllipsis);
}

std::string ShortestWordCut(std::string_view utf8) {
    std::string_view rest = utf8;
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t space = rest.find(' ');
    // A space followed only by spaces means there is no second word, so nothing would be cut away.
    if (space == std::string_view::npos ||
        rest.find_first_not_of(' ', space) == std::string_view::npos)
        return std::string(utf8);
    // The leading spaces are put back into the length. For "  big red box": `rest` is 11 bytes,
    // `space` is 3, and the length is 13 - 11 + 3 = 5, giving "  big …".
    return std::string(utf8.substr(0, utf8.size() - rest.size() + space)) + " " +
           std::string(kEllipsis);
}

}  // namespace kelvo::cli
