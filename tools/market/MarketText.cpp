// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level text helpers of the page generator.
#include "market/MarketText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/TextCodec.h"

namespace kelvo::market {

namespace {

// Width of the GBK character that starts at text[i]: a lead byte with a byte after it makes two.
inline std::size_t CharWidth(std::string_view text, std::size_t i) {
    // A lead byte in the last position counts as one byte, so a walk by this width never steps
    // past the end.
    return static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
}

// Template and conversion errors abort the page generator, printing what failed and the text
// involved.
[[noreturn]] void Stop(const char* what, std::string_view detail) {
    std::fprintf(stderr, "kelvo_pagegen: %s: %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

}  // namespace

// The boundary only moves forward across hits, so the character walk stays linear. A hit on the
// trail byte of a two-byte character leaves the boundary past it, and the search goes on from hit
// + 1, so overlapping matches are also tried.
std::size_t FindGbk(std::string_view text, std::string_view word) {
    if (word.empty()) return std::string_view::npos;
    // Byte matches come from the library's search; a match counts when it starts on a character
    // boundary, found by walking the characters from the last boundary known.
    std::size_t boundary = 0;
    for (std::size_t hit = text.find(word); hit != std::string_view::npos;
         hit = text.find(word, hit + 1)) {
        while (boundary < hit) boundary += CharWidth(text, boundary);
        if (boundary == hit) return hit;
    }
    return std::string_view::npos;
}

// Keeps printable ASCII and pairs of lead 0x81–0xFE with trail 0x40–0xFE except 0x7F. It stops at
// the first character that would exceed maxBytes, so a pair is never split. Anything else drops
// one byte at a time: after a bad lead, the next byte is judged alone.
std::string SanitizeGbk(std::string_view text, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F) {
            if (out.size() + 1 > maxBytes) break;
            out += text[i++];
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) {
            const auto t = static_cast<unsigned char>(text[i + 1]);
            if (t >= 0x40 && t <= 0xFE && t != 0x7F) {
                if (out.size() + 2 > maxBytes) break;
                out.append(text.substr(i, 2));
                i += 2;
                continue;
            }
        }
        ++i;  // a control byte or a broken sequence
    }
    return out;
}

// Quotes are escaped as well, so the result fits inside attribute values as well as element text.
void AppendHtmlEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
}

// Leaves letters, digits and -_.!~*'() as they are, the set encodeURIComponent keeps, and writes
// every other byte as %XX in uppercase hex: a space becomes %20. The b != 0 test is needed because
// strchr also finds the terminating NUL.
void AppendPercentEscaped(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool plain = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                           (b >= '0' && b <= '9') || (b != 0 && std::strchr("-_.!~*'()", c));
        if (plain) {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

void AppendNumber(std::string& out, std::int64_t value) {
    // 24 bytes hold any int64 with its sign.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

// 64-bit FNV-1a: the result depends only on the bytes, so it is the same on every run and
// platform, unlike std::hash.
std::uint64_t StableHash(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    return h;
}

std::string Gbk(std::string_view utf8) {
    // The converter writes '?' for what GBK cannot hold.
    std::string gbk = kelvo::Utf8ToGbk(utf8);
    // Any '?' beyond those already in the input means a character GBK cannot hold, and the process
    // aborts.
    if (std::count(gbk.begin(), gbk.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
        Stop("text not representable in GBK", utf8);
    return gbk;
}

// Splits the text into segments, each a GBK literal followed by a slot index, the last with -1:
// "a{{home}}b" with slots {"home"} gives ("a", 0) and ("b", -1). The leading newline of a
// raw-string template is dropped, and each '\n' gets a '\r' before it.
PageTemplate::PageTemplate(std::string_view utf8, std::span<const std::string_view> slots) {
    if (!utf8.empty() && utf8.front() == '\n') utf8.remove_prefix(1);
    std::string run;  // UTF-8 literal with CRLF line ends
    auto flush = [&](int slot) {
        Segment s{Gbk(run), slot};
        m_literalSize += s.text.size();
        m_segments.push_back(std::move(s));
        run.clear();
    };
    for (std::size_t i = 0; i < utf8.size();) {
        if (utf8.compare(i, 2, "{{") == 0) {
            const std::size_t end = utf8.find("}}", i + 2);
            // Up to 40 bytes from the slot's start are printed before aborting.
            if (end == std::string_view::npos) Stop("unclosed template slot", utf8.substr(i, 40));
            const std::string_view name = utf8.substr(i + 2, end - i - 2);
            int index = 0;
            for (std::string_view s : slots) {
                if (s == name) break;
                ++index;
            }
            if (index == static_cast<int>(slots.size())) Stop("unknown template slot", name);
            flush(index);
            i = end + 2;
            continue;
        }
        if (utf8[i] == '\n') run += '\r';
        run += utf8[i++];
    }
    flush(-1);
}

}  // namespace kelvo::market
