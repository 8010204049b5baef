// SPDX-License-Identifier: GPL-3.0-or-later
// The matcher's byte scans against plain loops, at every start and end around the 16-byte
// blocks the vector scans work in.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "regex/ByteScan.h"

namespace kelvo::regex_detail {
namespace {

// Views the string's bytes as unsigned without copying, so bytes 0x80 and above reach the scans as
// values over 127; the pointer is valid only as long as the string lives.
const unsigned char* Bytes(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Reference for FindByteOf: the first position in [from, end) whose byte is one of members, or -1,
// which an empty range always gives.
int PlainByteOf(const std::string& t, int from, int end, const std::string& members) {
    for (int p = from; p < end; ++p) {
        if (members.find(t[p]) != std::string::npos) return p;
    }
    return -1;
}

// Reference for FindLiteral: a literal counts only if it ends by end, so with end 5 a three-byte
// literal can start at 2 at most.
int PlainLiteral(const std::string& t, int from, int end, const std::string& literal) {
    for (int p = from; p + static_cast<int>(literal.size()) <= end; ++p) {
        if (t.compare(p, literal.size(), literal) == 0) return p;
    }
    return -1;
}

// Reference for FindLastLiteral: walks down from the last start where the literal still fits and
// stops below from.
int PlainLastLiteral(const std::string& t, int from, int end, const std::string& literal) {
    for (int p = end - static_cast<int>(literal.size()); p >= from; --p) {
        if (t.compare(p, literal.size(), literal) == 0) return p;
    }
    return -1;
}

// The fixed seed keeps every round repeatable; 70 bytes span four whole 16-byte blocks and part of
// a fifth, and every pair of from and end, empty ranges included, is checked against the loops
// above.
TEST(ByteScanTest, ScansAgreeWithPlainLoopsAtEveryBlockEdge) {
    std::mt19937 random(11);
    const std::string alphabet = "ab\r\n\x80\xff";
    for (int round = 0; round < 40; ++round) {
        std::string text;
        for (int i = 0; i < 70; ++i) text += alphabet[random() % alphabet.size()];
        const int size = static_cast<int>(text.size());
        std::string members;
        for (int i = 0, n = 1 + round % 4; i < n; ++i) members += alphabet[(round + i) % 6];
        std::string literal;
        // Literal bytes are drawn only from a, b and CR, so partial matches that break off inside
        // the text are frequent.
        for (int i = 0, n = 1 + round % 5; i < n; ++i) literal += alphabet[random() % 3];
        for (int from = 0; from <= size; ++from) {
            for (int end = from; end <= size; ++end) {
                ASSERT_EQ(FindByteOf(Bytes(text), from, end, Bytes(members),
                                     static_cast<int>(members.size())),
                          PlainByteOf(text, from, end, members))
                    << round << ' ' << from << ' ' << end;
                ASSERT_EQ(FindLiteral(Bytes(text), from, end, Bytes(literal),
                                      static_cast<int>(literal.size())),
                          PlainLiteral(text, from, end, literal))
                    << round << ' ' << from << ' ' << end;
                ASSERT_EQ(FindLastLiteral(Bytes(text), from, end, Bytes(literal),
                                          static_cast<int>(literal.size())),
                          PlainLastLiteral(text, from, end, literal))
                    << round << ' ' << from << ' ' << end;
            }
        }
    }
}

}  // namespace
}  // namespace kelvo::regex_detail
