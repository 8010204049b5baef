// SPDX-License-Identifier: GPL-3.0-or-later
// The byte scans of ByteScan.h: SSE2 where the processor has it, the C library elsewhere.
#include "regex/ByteScan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kelvo::regex_detail {

#if defined(__SSE2__)

namespace {

bool IsMember(unsigned char b, const unsigned char* members, int count) {
    for (int i = 0; i < count; ++i) {
        if (b == members[i]) return true;
    }
    return false;
}

}  // namespace

int FindByteOf(const unsigned char* t, int from, int end, const unsigned char* members, int count) {
    // Unused slots repeat the first member, so every block costs four compares.
    __m128i m[4];
    for (int i = 0; i < 4; ++i) m[i] = _mm_set1_epi8(static_cast<char>(members[i < count ? i : 0]));
    auto hits = [&m](const unsigned char* at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, m[0]), _mm_cmpeq_epi8(block, m[1])),
                         _mm_or_si128(_mm_cmpeq_epi8(block, m[2]), _mm_cmpeq_epi8(block, m[3]))));
    };
    int p = from;
    for (; p + 32 <= end; p += 32) {  // two blocks a round: their compares overlap
        if (const unsigned mask =
                static_cast<unsigned>(hits(t + p)) | static_cast<unsigned>(hits(t + p + 16)) << 16)
            return p + __builtin_ctz(mask);
    }
    for (; p + 16 <= end; p += 16) {
        if (const int mask = hits(t + p)) return p + __builtin_ctz(mask);
    }
    if (end - from >= 16 && p < end) {  // the rest as the end of a block that overlaps the last
        const int mask = hits(t + end - 16) >> (p - (end - 16));
        return mask ? p + __builtin_ctz(mask) : -1;
    }
    for (; p < end; ++p) {
        if (IsMember(t[p], members, count)) return p;
    }
    return -1;
}

int FindLiteral(const unsigned char* t, int from, int end, const unsigned char* literal, int n) {
    if (n == 1) {
        const void* hit = from < end ? std::memchr(t + from, literal[0], end - from) : nullptr;
        return hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - t) : -1;
    }
    // Blocks of 16 candidate starts: those where the literal's first and last bytes both stand
    // are compared in full.
    const __m128i first = _mm_set1_epi8(static_cast<char>(literal[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(literal[n - 1]));
    auto candidates = [&](int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + n - 1));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    };
    // The first candidate from `at` on (bit i: start at + i) where the whole literal stands.
    auto whole = [&](int at, unsigned mask) {
        for (; mask; mask &= mask - 1) {
            const int q = at + __builtin_ctz(mask);
            if (std::memcmp(t + q + 1, literal + 1, n - 2) == 0) return q;
        }
        return -1;
    };
    const int lastStart = end - n;  // the last start at which the literal fits
    int p = from;
    for (; p + 31 <= lastStart; p += 32) {  // two blocks a round: their compares overlap
        if (const unsigned mask = candidates(p) | candidates(p + 16) << 16) {
            if (const int q = whole(p, mask); q >= 0) return q;
        }
    }
    for (; p + 15 <= lastStart; p += 16) {
        if (const int q = whole(p, candidates(p)); q >= 0) return q;
    }
    for (; p <= lastStart; ++p) {
        if (t[p] == literal[0] && std::memcmp(t + p + 1, literal + 1, n - 1) == 0) return p;
    }
    return -1;
}

int FindLastLiteral(const unsigned char* t, int from, int end, const unsigned char* literal,
                    int n) {
    // As FindLiteral, from the end: blocks of 16 candidate starts, the last block first.
    const __m128i first = _mm_set1_epi8(static_cast<char>(literal[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(literal[n - 1]));
    int p = end - n - 15;  // the first start of the block that ends with the last start
    for (; p >= from; p -= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + n - 1));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = 31 - __builtin_clz(mask);
            const int q = p + bit;
            if (n <= 2 || std::memcmp(t + q + 1, literal + 1, n - 2) == 0) return q;
            mask &= ~(1u << bit);
        }
    }
    for (int q = std::min(p + 15, end - n); q >= from; --q) {
        if (t[q] == literal[0] && std::memcmp(t + q + 1, literal + 1, n - 1) == 0) return q;
    }
    return -1;
}

#else

int FindByteOf(const unsigned char* t, int from, int end, const unsigned char* members, int count) {
    // memchr per member, window by window, so that no byte is looked at twice for long.
    constexpr int kWindow = 512;
    for (int at = from; at < end; at += kWindow) {
        const int n = end - at < kWindow ? end - at : kWindow;
        const unsigned char* found = nullptr;
        for (int i = 0; i < count; ++i) {
            const void* hit = std::memchr(t + at, members[i], found ? found - (t + at) : n);
            if (hit) found = static_cast<const unsigned char*>(hit);
        }
        if (found) return static_cast<int>(found - t);
    }
    return -1;
}

int FindLiteral(const unsigned char* t, int from, int end, const unsigned char* literal, int n) {
    if (end - from < n) return -1;
    const void* hit = memmem(t + from, end - from, literal, n);
    return hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - t) : -1;
}

int FindLastLiteral(const unsigned char* t, int from, int end, const unsigned char* literal,
                    int n) {
    for (int hi = end - n; hi >= from;) {
        const void* hit = memrchr(t + from, literal[0], hi - from + 1);
        if (!hit) return -1;
        const int q = static_cast<int>(static_cast<const unsigned char*>(hit) - t);
        if (std::memcmp(t + q + 1, literal + 1, n - 1) == 0) return q;
        hi = q - 1;
    }
    return -1;
}

#endif

}  // namespace kelvo::regex_detail
