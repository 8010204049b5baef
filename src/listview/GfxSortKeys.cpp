// GfxSortKeys: the sort keys and comparison of header clicks (see GfxSortKeys.h).
#include "listview/GfxSortKeys.h"

#include <algorithm>
#include <limits>

namespace kelvo {
namespace {

bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// Reads like ReadLeadingInt from a sequence produced by `next` (returns -1 at the end).
template <typename Next>
std::int32_t ReadInt(Next next) {
    int c = next();
    while (c >= 0 && IsSpace(static_cast<unsigned char>(c))) c = next();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = next();
    }
    std::int64_t value = 0;
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    while (c >= 0 && IsDigit(static_cast<unsigned char>(c))) {
        value = std::min(kLimit, value * 10 + (c - '0'));
        c = next();
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, kLimit - 1));
}

}  // namespace

std::int32_t ReadLeadingInt(std::string_view text) {
    std::size_t i = 0;
    return ReadInt([&]() -> int {
        if (i >= text.size() || text[i] == '\0') return -1;
        return static_cast<unsigned char>(text[i++]);
    });
}

std::int32_t ReadDotNumeric(std::string_view text) {
    text = text.substr(0, 255);
    std::size_t i = 0;
    return ReadInt([&]() -> int {
        while (i < text.size() && text[i] == '.') ++i;
        if (i >= text.size() || text[i] == '\0') return -1;
        return static_cast<unsigned char>(text[i++]);
    });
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
