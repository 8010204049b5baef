// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the ASCII white-space test, trimming and the leading-number readers.
#include "base/AsciiText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

namespace kelvo::base {
namespace {

using std::string_literals::operator""s;

// Checks all 256 byte values and requires IsAsciiSpace and the kAsciiSpaces set to agree on each.
TEST(AsciiText, SpaceIsTheSixAsciiWhiteSpaceBytesAndNothingElse) {
    for (int b = 0; b < 256; ++b) {
        // Bytes 128 to 255 become chars too, so high bytes such as 0xA0 must also be rejected.
        const char c = static_cast<char>(b);
        const bool expected =
            b == ' ' || b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r';
        EXPECT_EQ(IsAsciiSpace(c), expected) << "byte " << b;
        EXPECT_EQ(kAsciiSpaces.find(c) != std::string_view::npos, expected) << "byte " << b;
    }
}

TEST(AsciiText, Trim) {
    struct Case {
        std::string text;
        std::string set;  // empty: the default set
        std::string left, right, both;
    };
    // Each case gives the expected left, right and both-sides trims; the NUL cases use the s
    // suffix, because a plain literal would end the string at the NUL.
    const Case cases[] = {
        {"", "", "", "", ""},
        {" \t\n\v\f\r", "", "", "", ""},
        {"  a b  ", "", "a b  ", "  a b", "a b"},
        {"\r\nkey = value\r\n", "", "key = value\r\n", "\r\nkey = value", "key = value"},
        // A NUL byte and GBK bytes are not white space.
        {" \0 "s, "", "\0 "s, " \0"s, "\0"s},
        {" \xD6\xD0 ", "", "\xD6\xD0 ", " \xD6\xD0", "\xD6\xD0"},
        {"\xA0x\xA0", "", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},
        // Another set: an HTTP header value keeps a vertical tab.
        {"\t \v5\r\n", " \t\r\n", "\v5\r\n", "\t \v5", "\v5"},
    };
    for (const Case& c : cases) {
        const std::string_view set = c.set.empty() ? kAsciiSpaces : std::string_view(c.set);
        EXPECT_EQ(TrimAsciiLeft(c.text, set), c.left) << '"' << c.text << '"';
        EXPECT_EQ(TrimAsciiRight(c.text, set), c.right) << '"' << c.text << '"';
        EXPECT_EQ(TrimAscii(c.text, set), c.both) << '"' << c.text << '"';
    }
}

// Reads digits only, with no white space and no sign; no digit gives 0. A value above the limit
// comes back as limit + 1 however long the text is, so "1000" and a 26-digit number both give 1000
// under 999; with limit 0, "5" gives 1. When the limit is UINT64_MAX, values beyond it stay at
// UINT64_MAX.
TEST(AsciiText, LeadingDigits) {
    constexpr std::uint64_t kMax = UINT64_MAX;
    struct Case {
        std::string text;
        std::uint64_t limit;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"", 999, 0},
        {"x12", 999, 0},
        {" 12", 999, 0},  // no white space
        {"+12", 999, 0},  // no sign
        {"200 OK", 999, 200},
        {"0042", 999, 42},
        {"999", 999, 999},
        {"1000", 999, 1000},  // just above: limit + 1
        {"99999999999999999999999999", 999, 1000},
        {"67108864", 64u << 20, 64u << 20},
        {"67108865", 64u << 20, (64u << 20) + 1},
        {"18446744073709551614", kMax - 1, kMax - 1},
        {"18446744073709551615", kMax - 1, kMax},
        {"184467440737095516150", kMax - 1, kMax},
        {"18446744073709551615", kMax, kMax},
        {"18446744073709551616", kMax, kMax},
        {"99999999999999999999999", kMax, kMax},
        {"5", 0, 1},
        {"0", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingDigits(c.text, c.limit), c.expected) << c.text << " limit " << c.limit;
}

// Skips leading ASCII white space, takes one optional sign, then digits up to the first non-digit,
// and clamps the value to lo to hi: "-17.9" gives -17, "500" under 0 to 100 gives 100, and a lone
// sign or no digit gives 0.
TEST(AsciiText, LeadingIntegerIsClamped) {
    struct Case {
        std::string text;
        std::int64_t lo, hi;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"", INT_MIN, INT_MAX, 0},
        {"abc", INT_MIN, INT_MAX, 0},
        {"-", INT_MIN, INT_MAX, 0},
        {"+-5", INT_MIN, INT_MAX, 0},
        {"- 5", INT_MIN, INT_MAX, 0},
        {" \t\n\v\f\r-17.9", INT_MIN, INT_MAX, -17},
        {"+25", INT_MIN, INT_MAX, 25},
        {"\xA0"
         "25",
         INT_MIN, INT_MAX, 0},  // a GBK byte is not white space
        {"2147483647", INT_MIN, INT_MAX, INT_MAX},
        {"2147483648", INT_MIN, INT_MAX, INT_MAX},
        {"-2147483648", INT_MIN, INT_MAX, INT_MIN},
        {"-2147483649", INT_MIN, INT_MAX, INT_MIN},
        {"99999999999999999999999999999", INT_MIN, INT_MAX, INT_MAX},
        {"-99999999999999999999999999999", INT_MIN, INT_MAX, INT_MIN},
        {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX},
        {"9223372036854775808", INT64_MIN, INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN},
        {"-9223372036854775809", INT64_MIN, INT64_MAX, INT64_MIN},
        {"-5", 0, 100, 0},
        {"500", 0, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingInteger(c.text, c.lo, c.hi), c.expected) << '"' << c.text << '"';
}

// Appends each digit only while the value so far is below the cap, so the result can reach ten
// times the cap minus one: under a cap of 100000000, "999999999" is read whole, while
// "12345678901234567890" stops at 123456789. The sign applies to that magnitude, and a cap of 0
// reads no digit.
TEST(AsciiText, LeadingIntegerPrefixKeepsTheFirstDigits) {
    // Under this cap a twelve-digit value is read in full.
    constexpr std::int64_t kStampCap = 100'000'000'000'000'000;
    struct Case {
        std::string text;
        std::int64_t cap;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"", 100000000, 0},
        {"x1", 100000000, 0},
        {"  +42)", 100000000, 42},
        {"-7", 100000000, -7},
        {"99999999", 100000000, 99999999},
        {"100000000", 100000000, 100000000},  // the digit that reaches the cap still counts
        {"999999999", 100000000, 999999999},  // the largest value under this cap
        {"1000000000", 100000000, 100000000},
        {"12345678901234567890", 100000000, 123456789},
        {"-12345678901234567890", 100000000, -123456789},
        {"1234567", 1000, 1234},
        {"5", 0, 0},
        {"201203150000", kStampCap, 201203150000},
        {"9999999999999999999999", kStampCap, 999'999'999'999'999'999},
        // A cap beyond what fits counts as the largest one that does.
        {"9223372036854775808", INT64_MAX, kMaxLeadingIntegerCap},
        {"-99999999999999999999", INT64_MAX, -999'999'999'999'999'999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingIntegerPrefix(c.text, c.cap), c.expected) << c.text << " cap " << c.cap;
}

}  // namespace
}  // namespace kelvo::base
