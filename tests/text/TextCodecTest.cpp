// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the code-page conversions and URL escaping.
#include "text/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace kelvo {
namespace {

using namespace std::string_literals;

// GBK and UTF-8 bytes of the characters used below.
const std::string kZhongGbk = "\xD6\xD0";       // 中
const std::string kWenGbk = "\xCE\xC4";         // 文
const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // 中
const std::string kWenUtf8 = "\xE6\x96\x87";    // 文

struct Case {
    std::string in;
    std::string out;
};

std::string Hex(const std::string& s) {
    static const char* digits = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
        h += ' ';
    }
    return h;
}

TEST(AcpRoundTrip, ValidTextComesBackAndInvalidBecomesQuestionMarks) {
    const Case cases[] = {
        {"", ""},
        {"abc <b>x</b>\r\n", "abc <b>x</b>\r\n"},
        {kZhongGbk + kWenGbk, kZhongGbk + kWenGbk},
        {"a" + kZhongGbk + " b", "a" + kZhongGbk + " b"},
        {"\x81\x40", "\x81\x40"},  // a pair whose trail byte is ASCII (U+4E02)
        {"\x80", "\x80"},          // the euro sign of code page 936
        {"\xFF", "?"},             // never a GBK byte
        {"ab\xD6", "ab?"},         // a lead byte at the end
        {"\xD6 x", "? x"},         // a lead byte before a non-trail byte
        {"\x81\x7F", "?\x7F"},     // 0x7F is no trail byte
        {"\xAA\xA1", "?"},         // an unassigned pair (user-defined area): one '?'
        {"\xAA\xA1" + kZhongGbk, "?" + kZhongGbk},
        {"ab\0cd"s, "ab"},  // the text ends at its zero byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(AcpRoundTrip(c.in)), Hex(c.out)) << Hex(c.in);
        EXPECT_EQ(Hex(detail::AcpRoundTripReference(c.in)), Hex(c.out)) << Hex(c.in);
    }
}

TEST(AcpRoundTrip, EveryAssignedDoubleByteCodeComesBackExactly) {
    int assigned = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            std::string back = AcpRoundTrip(pair);
            if (back == "?") continue;  // unassigned in GBK
            ++assigned;
            EXPECT_EQ(Hex(back), Hex(pair));
        }
    }
    EXPECT_EQ(assigned, 21791);  // the double-byte codes glibc's GBK assigns
}

// The fast path (ASCII runs copied eight bytes at a time, the table for the rest) and the
// piecewise round trip, which must not notice where the pieces were cut.
TEST(AcpRoundTrip, FastPathAndPiecesEqualWholeTextConversion) {
    // Random texts mixing ASCII runs, lead bytes, trail bytes and junk.
    std::mt19937 random(4);
    const unsigned char alphabet[] = {'a',  ' ',  '@',  0x40, 0x7E, 0x7F, 0x80, 0x81, 0xA1,
                                      0xAA, 0xB0, 0xD6, 0xD0, 0xFE, 0xFF, '\n', '?'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int length = static_cast<int>(random() % 80);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0) text += "abcdefghij";
            text += static_cast<char>(alphabet[random() % sizeof alphabet]);
        }
        const std::string whole = detail::AcpRoundTripReference(text);
        ASSERT_EQ(Hex(AcpRoundTrip(text)), Hex(whole)) << Hex(text);

        std::string pieces;
        AcpRoundTripper roundTrip(pieces);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t n = std::min<std::size_t>(random() % 5, text.size() - at);
            roundTrip.Append(std::string_view(text).substr(at, n));
            at += n;
        }
        roundTrip.Finish();
        ASSERT_EQ(Hex(pieces), Hex(whole)) << Hex(text);
    }
}

TEST(AcpRoundTrip, WholePageComesBackExactly) {
    std::string page;
    while (page.size() < 220 * 1024) {
        page += "<li class=\"item\"><a href=\"http://item.taobao.com/item.htm?id=12345678\">";
        page += kZhongGbk + kWenGbk + "\x81\x40 x " + kWenGbk + "</a></li>\r\n";
    }
    EXPECT_TRUE(AcpRoundTrip(page) == page);
}

TEST(Utf8PercentEscape, EscapesEveryByteButTheSixteenKeptOnes) {
    const Case cases[] = {
        {"abc", "%61%62%63"},
        {"a;b", "%61;%62"},
        {"\t", "%09"},
        {"a b", "%61%20%62"},
        {kZhongGbk, "%E4%B8%AD"},
        {kZhongGbk + ";" + kWenGbk, "%E4%B8%AD;%E6%96%87"},
        {"!@#$&*()=:/;?+'.", "!@#$&*()=:/;?+'."},
        {"%-_~", "%25%2D%5F%7E"},
        {"\x80", "%E2%82%AC"},
        {"\xFF", "?"},  // invalid GBK becomes '?', which is kept
        {"", ""},
        {"a\0b"s, "%61"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8PercentEscape(c.in), c.out) << Hex(c.in);
}

TEST(Utf8PercentEscape, LongTextEndsAfterTheLastWholeCharacterThatFits) {
    EXPECT_EQ(Utf8PercentEscape(std::string(5119, '!')).size(), 5119u);
    EXPECT_EQ(Utf8PercentEscape(std::string(5120, '!')).size(), 5119u);
    EXPECT_EQ(Utf8PercentEscape(std::string(1706, 'a')).size(), 5118u);  // 1706 * 3
    EXPECT_EQ(Utf8PercentEscape(std::string(1707, 'a')).size(), 5118u);  // one more does not fit

    std::string chinese;
    for (int i = 0; i < 1000; ++i) chinese += kZhongGbk;
    std::string escaped = Utf8PercentEscape(chinese);
    EXPECT_EQ(escaped.size(), 568u * 9);  // 568 whole characters of nine bytes each
    EXPECT_EQ(escaped.substr(escaped.size() - 9), "%E4%B8%AD");

    // A kept byte may still fit after the last character that did not.
    std::string mixed(5112, '!');
    mixed += kZhongGbk + "!";
    EXPECT_EQ(Utf8PercentEscape(mixed), std::string(5112, '!'));
}

TEST(PercentDecode, DecodesEscapesAndCopiesEverythingElse) {
    const Case cases[] = {
        {"%E4%B8%AD", kZhongUtf8},
        {"100%", "100%"},
        {"%4G", "\x04"},  // the first digit alone; all three characters consumed
        {"%4Gx", "\x04x"},
        {"%4", "\x04"},
        {"%41%4", "A\x04"},
        {"%%41", "%A"},
        {"%zz", "%zz"},
        {"a+b", "a+b"},
        {"%e4%b8%ad", kZhongUtf8},
        {"%00a", "\0a"s},
        {"ab\0%41"s, "ab"},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_TRUE(PercentDecode(c.in, out));
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.in;
    }
}

TEST(PercentDecode, NoInputIsFalse) {
    std::string out = "junk";
    EXPECT_FALSE(PercentDecode("", out));
    EXPECT_EQ(out, "");
}

TEST(PercentDecode, OutputMayAliasInput) {
    std::string text = "%41%42c";
    EXPECT_TRUE(PercentDecode(text, text));
    EXPECT_EQ(text, "ABc");
}

TEST(DecodeQueryText, ThreeByteUtf8BecomesGbkAndEverythingElseStaysRaw) {
    const Case cases[] = {
        {"%E4%B8%AD%E6%96%87", kZhongGbk + kWenGbk},
        {"%D6%D0%CE%C4", kZhongGbk + kWenGbk},  // GBK already: not valid UTF-8
        {"plain ascii+text", "plain ascii+text"},
        {"a%20b", "a b"},
        {"caf%C3%A9", "caf\xC3\xA9"},  // a two-byte sequence fails the three-byte test
        // Four-byte sequences (two UTF-16 units each) fail the count, even three of them.
        {"%F0%9F%98%80%F0%9F%98%80%F0%9F%98%80",
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        {"%EA%B0%80", "?"},  // a three-byte character GBK lacks (Hangul)
        {"%E4%B8%AD%C3%A9%E6%96%87",
         "\xE4\xB8\xAD\xC3\xA9\xE6\x96\x87"},  // one two-byte among them
        {"%E4%B8", "\xE4\xB8"},                // a cut sequence is not valid UTF-8
        {"%00abc", ""},                        // the decoded text ends at its zero byte
        {"", ""},
    };
    for (const Case& c : cases) {
        std::string out = "junk";
        EXPECT_TRUE(DecodeQueryText(c.in, out));
        EXPECT_EQ(Hex(out), Hex(c.out)) << c.in;
    }
}

TEST(DecodeQueryText, LongTextIsDecodedWhole) {
    std::string escaped;
    std::string gbk;
    for (int i = 0; i < 2000; ++i) {  // 6000 decoded bytes: more than a 4096-byte buffer would hold
        escaped += "%E4%B8%AD";
        gbk += kZhongGbk;
    }
    std::string out;
    EXPECT_TRUE(DecodeQueryText(escaped, out));
    EXPECT_TRUE(out == gbk);
}

TEST(EdgeConversions, ConvertExactlyAndReplaceWithQuestionMarks) {
    EXPECT_EQ(GbkToUtf8(kZhongGbk + "a" + kWenGbk), kZhongUtf8 + "a" + kWenUtf8);
    EXPECT_EQ(Utf8ToGbk(kZhongUtf8 + "a" + kWenUtf8), kZhongGbk + "a" + kWenGbk);
    EXPECT_EQ(GbkToUtf8("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToGbk("\xE2\x82\xAC"), "\x80");

    const Case gbkIn[] = {
        {"\xFF", "?"}, {"\xAA\xA1", "?"}, {"x\xD6", "x?"}, {"\xD6 ", "? "}, {"a\0b"s, "a"},
    };
    for (const Case& c : gbkIn) EXPECT_EQ(GbkToUtf8(c.in), c.out) << Hex(c.in);

    const Case utf8In[] = {
        {"\xC3", "?"},       // cut two-byte sequence
        {"\xE4\xB8", "??"},  // cut three-byte sequence: each byte on its own
        {"\xE4\xB8x", "??x"},
        {"\xC0\xAF", "??"},            // overlong
        {"\xED\xA0\x80", "???"},       // an encoded surrogate
        {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
        {"\xEA\xB0\x80", "?"},         // well-formed, but GBK lacks it: one '?'
        {"\xF0\x9F\x98\x80", "?"},     // four-byte character: one '?'
        {"\x80" + kZhongUtf8, "?" + kZhongGbk},
    };
    for (const Case& c : utf8In) EXPECT_EQ(Hex(Utf8ToGbk(c.in)), Hex(c.out)) << Hex(c.in);
}

}  // namespace
}  // namespace kelvo
