// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level text helpers of the page generator: GBK-aware search, escaping for HTML and URLs,
// and PageTemplate, a page text written once in UTF-8 and rendered many times as GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::market {

// Offset of the first occurrence of `word` in the GBK text `text` that starts on a character
// boundary (never at the second byte of a two-byte character), or npos. An empty word is never
// found.
std::size_t FindGbk(std::string_view text, std::string_view word);
inline bool ContainsGbk(std::string_view text, std::string_view word) {
    return FindGbk(text, word) != std::string_view::npos;
}

// The well-formed part of `text` as GBK: printable ASCII and complete two-byte characters; control
// bytes and broken sequences are dropped. At most `maxBytes` bytes, cut on a character boundary.
std::string SanitizeGbk(std::string_view text, std::size_t maxBytes);

// Appends `text` with & < > " ' written as character references.
void AppendHtmlEscaped(std::string& out, std::string_view text);

// Appends `bytes` percent-escaped as a URL component: letters, digits and - _ . ! ~ * ' ( ) stay,
// every other byte becomes %XX (upper-case hexadecimal).
void AppendPercentEscaped(std::string& out, std::string_view bytes);

// Appends a decimal number.
void AppendNumber(std::string& out, std::int64_t value);

// 64-bit FNV-1a hash: a stable value for a keyword or a nickname.
std::uint64_t StableHash(std::string_view bytes);

// Splitmix64: the one random source of the catalog, the same numbers on every compiler.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number in [0, n); n > 0.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // A number in [lo, hi].
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Percent(int p) { return Below(100) < p; }
    template <class T>
    const T& Pick(const std::vector<T>& v) {
        return v[static_cast<std::size_t>(Below(static_cast<int>(v.size())))];
    }

private:
    std::uint64_t m_state;
};

// A page text written in UTF-8 with LF line ends and {{slot}} markers. Compiling converts it once
// to GBK with CRLF line ends; rendering copies the literal runs and asks a filler for each slot:
//
//     constexpr std::string_view kSlots[] = {"name"};
//     PageTemplate t(R"(<b>{{name}}</b>
//     )", kSlots);
//     t.Render(out, [&](int slot, std::string& o) { o += nameOf(slot); });
//
// A leading line feed (after the raw string's opening) is dropped. An unknown slot name or text
// that GBK cannot hold is a programming error and stops the program.
class PageTemplate {
public:
    PageTemplate(std::string_view utf8, std::span<const std::string_view> slots);

    template <class Fill>
    void Render(std::string& out, Fill&& fill) const {
        for (const Segment& s : m_segments) {
            out += s.text;
            if (s.slot >= 0) fill(s.slot, out);
        }
    }
    // Bytes of literal text in one rendering.
    std::size_t LiteralSize() const { return m_literalSize; }

private:
    struct Segment {
        std::string text;  // GBK literal run
        int slot;          // slot rendered after it, or -1
    };
    std::vector<Segment> m_segments;
    std::size_t m_literalSize = 0;
};

// UTF-8 text converted to GBK; stops the program when the text cannot be converted (the
// generator's own texts are fixed, so that is a programming error).
std::string Gbk(std::string_view utf8);

}  // namespace kelvo::market
