// SPDX-License-Identifier: GPL-3.0-or-later
// What a result row's cells say in words, and the rating's stars.
#include <gtest/gtest.h>

#include "search/ItemRecord.h"
#include "search/RowWords.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

// Half stars rise by one per ten points, rounding up: 11 gives 2 and 55 gives 6. Scores up to 10
// and text without a number give 1, 95 and 500 both give 10, and a negative score gives none.
TEST(RowWordsTest, RatingHalfStarsFollowTheScore) {
    const std::pair<const char*, int> cases[] = {{"-1 ", 0},   {"0 ", 1},  {"10 ", 1},
                                                 {"11 ", 2},   {"55 ", 6}, {"95 ", 10},
                                                 {"500 ", 10}, {"abc", 1}, {"", 1}};
    for (const auto& [score, halves] : cases) EXPECT_EQ(RatingHalfStars(score), halves) << score;
}

TEST(RowWordsTest, CellsSayWhatTheirPicturesShow) {
    ItemRecord row;
    // A space in a picture cell means it shows, and its words come from its data cells, so score
    // 85 is nine half stars and reads as 4.5 stars.
    row[kRecommendCell] = " ";
    row[kScore] = "85 ";
    row[kProtectionCell] = " ";
    row[kProtectionCodes] = Utf8ToGbk("商消正");
    row[kSellerNick] = Utf8ToGbk("小店");
    row[kOnlineFlag] = "1";
    // The price text's line break is said as one space.
    row[kPriceText] = Utf8ToGbk("￥25.00\r\n运费:10.00");
    row[kTitle] = Utf8ToGbk("碎花连衣裙");
    const auto words = [&](Cell cell) { return GbkToUtf8(CellWords(row, cell)); };
    EXPECT_EQ(words(kRecommendCell), "4.5星");
    EXPECT_EQ(words(kProtectionCell), "商城 消费者保障 正品保障");
    EXPECT_EQ(words(kSellerNick), "小店 在线");
    EXPECT_EQ(words(kPriceText), "￥25.00 运费:10.00");
    EXPECT_EQ(words(kTitle), "碎花连衣裙");

    // Score 20 is two half stars, so one star, and an empty online flag says offline.
    row[kScore] = "20 ";
    row[kOnlineFlag] = "";
    EXPECT_EQ(words(kRecommendCell), "1星");
    EXPECT_EQ(words(kSellerNick), "小店 离线");
    row[kScore] = "-1 ";
    EXPECT_EQ(words(kRecommendCell), "") << "no stars drawn, none said";
    // Cells that show nothing say nothing, whatever their data cells hold.
    row[kRecommendCell] = "";
    row[kProtectionCell] = "";
    row[kSellerNick] = "";
    for (Cell cell : {kRecommendCell, kProtectionCell, kSellerNick}) EXPECT_EQ(words(cell), "");
}

}  // namespace
}  // namespace kelvo
