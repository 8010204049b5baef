// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/GbkText.h"

#include <climits>
#include <cstring>

#include "base/AsciiText.h"

namespace kelvo {

bool IsGbkCharacterStart(std::string_view text, std::size_t candidate, std::size_t& boundary) {
    // Walking from a character start, the position after any byte that is no lead byte is a
    // character start too (that byte stands alone, or ends a pair). So the walk only needs to
    // cover the run of lead bytes just before the candidate.
    const char* base = text.data();
    std::size_t sync = candidate;
    while (sync > boundary && IsGbkLeadByte(static_cast<unsigned char>(base[sync - 1]))) --sync;
    boundary = sync;
    while (boundary < candidate)
        boundary += IsGbkLeadByte(static_cast<unsigned char>(base[boundary])) ? 2 : 1;
    return boundary == candidate;
}

int GbkFind(std::string_view text, std::string_view needle, int from) {
    if (from < 0 || static_cast<std::size_t>(from) > text.size()) return -1;
    if (needle.empty()) return from;
    const char* base = text.data();
    std::size_t boundary = from;  // a known character start at or before the candidate
    std::size_t at = from;
    while (at + needle.size() <= text.size()) {
        const void* hit = memmem(base + at, text.size() - at, needle.data(), needle.size());
        if (!hit) return -1;
        const std::size_t candidate = static_cast<const char*>(hit) - base;
        if (IsGbkCharacterStart(text, candidate, boundary)) return static_cast<int>(candidate);
        at = candidate + 1;  // the candidate was a second byte
    }
    return -1;
}

std::string GbkReplaceAll(std::string_view text, std::string_view needle, std::string_view with) {
    if (needle.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    int from = 0;
    for (int hit = GbkFind(text, needle, 0); hit >= 0; hit = GbkFind(text, needle, from)) {
        out.append(text.substr(from, hit - from));
        out.append(with);
        from = hit + static_cast<int>(needle.size());
    }
    out.append(text.substr(from));
    return out;
}

std::string_view Cut(std::string_view text, std::int64_t start, std::int64_t length) {
    if (start < 0 || length < 0 || static_cast<std::uint64_t>(start) >= text.size()) return {};
    return text.substr(start, length);
}

int LeadingNumber(std::string_view text) {
    return static_cast<int>(base::LeadingInteger(text, INT_MIN, INT_MAX));
}

}  // namespace kelvo
