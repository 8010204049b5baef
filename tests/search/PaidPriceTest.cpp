// SPDX-License-Identifier: GPL-3.0-or-later
// The price the buyer pays: price + shipping - cash-back, exact to the cent, and its order.
#include <gtest/gtest.h>

#include "search/PaidPrice.h"
#include "search/ResultOrder.h"
#include "text/TextCodec.h"

namespace kelvo {
namespace {

// Amounts become int64 cents with at most two decimals, so ".5" is 50 and "5." is 500. "1.005", a
// lone point or sign, any space and twenty digits give no amount rather than a rounded or clamped
// one.
TEST(PaidPriceTest, AmountsAreReadAsWholeCents) {
    const struct {
        const char* text;
        std::optional<std::int64_t> cents;
    } cases[] = {
        {"25.00", 2500},
        {"25.5", 2550},
        {"25", 2500},
        {".5", 50},
        {"5.", 500},
        {"0.07", 7},
        {"-0.50", -50},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"1.005", std::nullopt},
        {"12x00", std::nullopt},
        {" 5.00", std::nullopt},
        {"5.00 ", std::nullopt},
        {"1.2.3", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    // The quoted text names the failing case, spaces included.
    for (const auto& c : cases) EXPECT_EQ(ParseCents(c.text), c.cents) << '"' << c.text << '"';
}

TEST(PaidPriceTest, CentsAreShownWithTwoDecimals) {
    EXPECT_EQ(FormatCents(0), "0.00");
    EXPECT_EQ(FormatCents(7), "0.07");
    EXPECT_EQ(FormatCents(2740), "27.40");
    EXPECT_EQ(FormatCents(-201), "-2.01");
    // INT64_MIN has no positive int64 counterpart, yet its digits come out whole after the sign.
    EXPECT_EQ(FormatCents(INT64_MIN), "-92233720368547758.08");
}

TEST(PaidPriceTest, PriceAndShippingLessCashBack) {
    // The shop's cash-back carries this GBK prefix before its amount; a rebate text that is a bare
    // amount is the service's.
    const std::string shopPrefix = Utf8ToGbk("约:");
    const struct {
        const char* name;
        std::string price, shipping, rebate, paid;
    } cases[] = {
        {"price and shipping", "25.00", "10.00", "", "35.00"},
        {"service rebate", "19.90", "10.00", "2.50", "27.40"},
        {"shop rebate", "25.00", "0.00", shopPrefix + "2.50", "22.50"},
        {"sums that binary fractions miss", "0.10", "0.20", "", "0.30"},
        {"", "100.10", "", shopPrefix + "33.37", "66.73"},
        {"one decimal", "25.5", "", "", "25.50"},
        {"missing shipping counts 0", "9.80", "", "", "9.80"},
        {"missing rebate counts 0", "9.80", "6.00", "", "15.80"},
        {"cash-back above the price", "9.99", "", shopPrefix + "12.00", "-2.01"},
        {"a negative shop amount", "10.00", "", shopPrefix + "-0.50", "10.50"},
        {"twelve digits stay exact", "999999999999.99", "999999999999.99", "", "1999999999999.98"},
        {"no price", "", "6.00", "", ""},
        {"a price that is no amount", "12x00", "", "", ""},
        {"a shipping fee that is no amount", "9.80", "6x00", "", ""},
        {"a rebate text without an amount", "25.00", "10.00", "R1", ""},
        {"the shop prefix alone", "25.00", "", shopPrefix, ""},
    };
    // Paid is price + shipping - cash-back in whole cents: 19.90 + 10.00 - 2.50 gives 27.40, and
    // 0.10 + 0.20 gives exactly 0.30. A missing fee or rebate counts 0, while a missing price or
    // any unreadable amount leaves the cell empty.
    std::vector<ItemRecord> rows;
    for (const auto& c : cases) {
        ItemRecord row;
        row[kPriceNumber] = c.price;
        row[kShippingFee] = c.shipping;
        row[kRebateText] = c.rebate;
        // Every row starts with a stale value, so an expected empty cell shows that FillPaidPrices
        // clears the cell rather than leaving it.
        row[kPaidPrice] = "stale";
        rows.push_back(row);
    }
    FillPaidPrices(rows);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i][kPaidPrice], cases[i].paid) << cases[i].name << " / " << cases[i].price;
}

TEST(PaidPriceTest, PaidOrderIsAscendingAndTheHistoryMovesWithItsRows) {
    std::vector<ItemRecord> rows;
    std::vector<RowHistory> history;
    // A row without a paid price (index 5) is not a free item: it comes last.
    for (const char* paid : {"100.00", "9.80", "-2.01", "12.00", "9.80", "", "0.50"}) {
        ItemRecord row;
        row[kPaidPrice] = paid;
        row[kTitle] = std::to_string(rows.size());
        rows.push_back(row);
        RowHistory h;
        h.previousPrice = row[kTitle];  // which row the entry belongs to
        history.push_back(h);
    }
    const auto titles = [](const std::vector<ItemRecord>& sorted) {
        std::string s;
        for (const ItemRecord& r : sorted) s += r[kTitle];
        return s;
    };
    std::vector<ItemRecord> paid = rows;
    std::vector<RowHistory> paidHistory = history;
    // Ascending paid prices -2.01, 0.50, 9.80, 9.80, 12.00, 100.00 are rows 2, 6, 1, 4, 3, 0, and
    // the empty row 5 goes after them.
    SortRows(paid, paidHistory, ResultOrder::Paid);
    EXPECT_EQ(titles(paid), "2614305");  // equal keys keep their order
    // Under each order, the history entry tagged with a row's title must end up beside that row.
    for (const ResultOrder o :
         {ResultOrder::Smart, ResultOrder::Price, ResultOrder::Sales, ResultOrder::Paid}) {
        std::vector<ItemRecord> sorted = rows;
        std::vector<RowHistory> sortedHistory = history;
        SortRows(sorted, sortedHistory, o);
        // Asserted first so the index loop below cannot read past sortedHistory.
        ASSERT_EQ(sortedHistory.size(), sorted.size());
        for (std::size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(sortedHistory[i].previousPrice, sorted[i][kTitle]);
    }
    // A history that is not one entry per row does not belong to the rows.
    std::vector<RowHistory> shortHistory(3);
    // With seven rows and only three history entries, the history is dropped to empty and all
    // seven rows remain.
    SortRows(paid, shortHistory, ResultOrder::Price);
    EXPECT_TRUE(shortHistory.empty());
    EXPECT_EQ(paid.size(), rows.size());
}

}  // namespace
}  // namespace kelvo
