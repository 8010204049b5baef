// SPDX-License-Identifier: GPL-3.0-or-later
// The filter rules over the shared table of rows: each filter shows exactly its rows.
#include <gtest/gtest.h>

#include "search/ResultFilter.h"
#include "support/FilterTable.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

std::vector<std::string> ShownIds(const ResultFilter& filter) {
    std::vector<std::string> ids;
    for (const ItemRecord& row : test_support::FilterRows())
        if (filter.Matches(row)) ids.push_back(row[kItemId]);
    return ids;
}

TEST(ResultFilterTest, EachFilterShowsItsRows) {
    for (const test_support::FilterCase& c : test_support::FilterCases()) {
        const ResultFilter filter(c.choice);
        EXPECT_EQ(ShownIds(filter), c.ids) << c.name;
        EXPECT_EQ(filter.IsEmpty(), c.args.empty()) << c.name;
    }
}

TEST(ResultFilterTest, MinimumAboveMaximumShowsNothing) {
    FilterChoice choice;
    choice.minPaidCents = 5000;
    choice.maxPaidCents = 4999;
    const ResultFilter filter(choice);
    EXPECT_TRUE(filter.IsContradictory());
    EXPECT_TRUE(ShownIds(filter).empty());
    choice.maxPaidCents = 5000;  // one price is a range too
    EXPECT_FALSE(ResultFilter(choice).IsContradictory());
}

TEST(ResultFilterTest, TextMatchesAtCharacterStartsOnly) {
    const struct {
        const char* text;    // UTF-8
        const char* needle;  // UTF-8
        bool found;
    } cases[] = {
        {"ABC", "abc", true},     {"abc", "ABC", true},
        {"xAbCx", "aBc", true},   {"價", "r", false},  // 83 72: the trail byte is 'r'
        {"價r", "r", true},                            // the same letter standing alone after it
        {"價R", "r", true},                            //
        {"係s", "S", true},        // 82 53: skips the trail 'S', finds the letter
        {"價係", "r\x82", false},  // a needle that starts inside a character
        {"a價", "a價", true},      // letters and characters mixed
        {"A價", "a價", true},      //
        {"A係", "a價", false},     //
        {"连衣裙", "衣", true},   {"", "a", false},
    };
    for (const auto& c : cases) {
        ItemRecord row;
        row[kTitle] = Utf8ToGbk(c.text);
        FilterChoice choice;
        choice.contains = Utf8ToGbk(c.needle);
        EXPECT_EQ(ResultFilter(choice).Matches(row), c.found) << c.text << " / " << c.needle;
    }
}

TEST(ResultFilterTest, RowsWithoutAPaidPriceFailOnlyAPriceRange) {
    ItemRecord row;  // no price, no rebate: no paid price
    FilterChoice choice;
    EXPECT_TRUE(ResultFilter(choice).Matches(row));
    choice.minPaidCents = -100000;  // even the widest range needs a price
    EXPECT_FALSE(ResultFilter(choice).Matches(row));
}

}  // namespace
}  // namespace kelvo
