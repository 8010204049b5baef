// SPDX-License-Identifier: GPL-3.0-or-later
// GbkFind against the plain walk it must agree with: every character start from `from` on,
// checked in turn.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "search/GbkText.h"

namespace kelvo {
namespace {

int WalkFind(std::string_view text, std::string_view needle, int from) {
    for (std::size_t at = from; at + needle.size() <= text.size();
         at += IsGbkLeadByte(static_cast<unsigned char>(text[at])) ? 2 : 1) {
        if (text.substr(at, needle.size()) == needle) return static_cast<int>(at);
    }
    return -1;
}

TEST(GbkTextTest, FindStartsOnlyAtCharacterStarts) {
    struct Case {
        std::string text;
        std::string needle;
        int from;
        int expected;
    };
    const Case cases[] = {
        {"abc", "c", 0, 2},
        // "\xb0\x41" is one character: its trail byte is the letter A.
        {"\xb0"
         "A"
         "A",
         "A", 0, 2},
        // A run of lead-range bytes before the candidate: pairs from the run's start.
        {"x\xb0\xb0\xb0"
         "A",
         "A", 0, -1},
        {"x\xb0\xb0\xb0\xb0"
         "A",
         "A", 0, 5},
        // A lead byte before a byte that cannot be a trail still takes it.
        {"\x81<<", "<", 0, 2},
        {"ab", "", 1, 1},
        {"ab", "b", 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GbkFind(c.text, c.needle, c.from), c.expected) << c.text << " / " << c.needle;
}

TEST(GbkTextTest, FindAgreesWithTheWalkOnMixedText) {
    std::mt19937 random(7);
    const std::string alphabet = "AB<\x81\xb0\xfe\x40\x7f";
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
        std::string needle;
        for (int i = 0, n = 1 + static_cast<int>(random() % 2); i < n; ++i)
            needle += alphabet[random() % 3];
        ASSERT_EQ(GbkFind(text, needle, 0), WalkFind(text, needle, 0)) << round;
    }
}

}  // namespace
}  // namespace kelvo
