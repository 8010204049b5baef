// SPDX-License-Identifier: GPL-3.0-or-later
// Byte scans of the matcher's hot paths: the search for a start (a literal or a small set of
// bytes) and the search for the literal that must follow a repeat. On x86-64 they compare 16
// bytes at a time with SSE2, which every such processor has; elsewhere they fall back to the C
// library's memchr and memmem. Both ways give the same answers; the engine's tests run them
// against the plain byte-by-byte search.
#pragma once

namespace kelvo::regex_detail {

// The first position p in [from, end) with t[p] one of the `count` (1 to 4) bytes of
// `members`, or -1.
int FindByteOf(const unsigned char* t, int from, int end, const unsigned char* members, int count);

// The first position p >= from where the `n` bytes of `literal` (n >= 1) stand in t with
// p + n <= end, or -1.
int FindLiteral(const unsigned char* t, int from, int end, const unsigned char* literal, int n);

// The last position p >= from where the `n` bytes of `literal` (n >= 1) stand in t with
// p + n <= end, or -1.
int FindLastLiteral(const unsigned char* t, int from, int end, const unsigned char* literal, int n);

}  // namespace kelvo::regex_detail
