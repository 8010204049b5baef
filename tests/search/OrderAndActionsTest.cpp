// SPDX-License-Identifier: GPL-3.0-or-later
// Ordering rows, and what opening a row or its seller leads to.
#include <gtest/gtest.h>

#include "search/ItemActions.h"
#include "search/ResultOrder.h"

namespace kelvo {
namespace {

// The decimal point is dropped, not read, so "25.00" and "25.5" key as 2500 and 255. A trailing
// space is allowed, text without digits keys as 0, and a number past the int range stops at
// 2147483647.
TEST(OrderTest, SortKeys) {
    EXPECT_EQ(SortKey("25.00"), 2500);
    EXPECT_EQ(SortKey("25.5"), 255);
    EXPECT_EQ(SortKey("125 "), 125);
    EXPECT_EQ(SortKey(""), 0);
    EXPECT_EQ(SortKey("abc"), 0);
    EXPECT_EQ(SortKey("99999999999999"), 2147483647);
}

// Builds one row per value, with the value in `cell` and the row's index as its title, so a sorted
// list reads back as a string of indexes.
std::vector<ItemRecord> RowsWith(Cell cell, std::initializer_list<const char*> values) {
    std::vector<ItemRecord> rows;
    int n = 0;
    for (const char* v : values) {
        ItemRecord r;
        r[cell] = v;
        r[kTitle] = std::to_string(n++);
        rows.push_back(r);
    }
    return rows;
}

// The titles of `rows` once put in `order`.
std::string Titles(std::vector<ItemRecord> rows, ResultOrder order) {
    // SortRows moves a history along with the rows; these rows have none to move.
    std::vector<RowHistory> noHistory;
    SortRows(rows, noHistory, order);
    std::string s;
    for (const ItemRecord& r : rows) s += r[kTitle];
    return s;
}

// Smart and Sales put the largest key first and Price puts the smallest first. For example, scores
// 35, 125, 40, 40 give rows 1, 2, 3, 0.
TEST(OrderTest, SmartPriceAndSalesOrders) {
    // Equal keys keep their order.
    EXPECT_EQ(Titles(RowsWith(kScore, {"35 ", "125 ", "40 ", "40 "}), ResultOrder::Smart), "1230");
    // "9.8" is 98, before "9.80" (980).
    EXPECT_EQ(
        Titles(RowsWith(kPriceNumber, {"100.00", "9.80", "12.00", "9.8"}), ResultOrder::Price),
        "3120");
    // An empty sales cell keys as 0, so 300, 5, 0, 0 give rows 3 and 1, then 0 before 2.
    EXPECT_EQ(Titles(RowsWith(kSalesCount, {"", "5", "", "300"}), ResultOrder::Sales), "3102");
}

ItemRecord Row(const char* id, const char* link, const char* rate) {
    ItemRecord r;
    r[kItemId] = id;
    r[kReturnLink] = link;
    r[kReturnRate] = rate;
    r[kSellerNick] = "a b";
    return r;
}

TEST(ActionsTest, OpeningARow) {
    Endpoints e;
    e.itemHost = "item.example:8080";
    const std::string page = "http://item.example:8080/item.htm?id=12345678";
    using Links = std::vector<std::string>;
    EXPECT_EQ(OpenCommandLinks(Row("12345678", "", ""), 4, e), Links{page});
    // With a rebate link, the open command goes there alone; a double click opens the rebate link
    // and then the item page.
    EXPECT_EQ(OpenCommandLinks(Row("12345678", "http://r/1", "10"), 4, e), Links{"http://r/1"});
    EXPECT_EQ(DoubleClickLinks(Row("12345678", "http://r/1", "10.5"), 4, e),
              (Links{"http://r/1", page}));
    // The five-digit id gives no link at all, where the eight-digit one gave the item page.
    EXPECT_EQ(OpenCommandLinks(Row("12345", "", ""), 4, e), Links{});
    // A rebate link that is no web link is never handed to the desktop.
    EXPECT_EQ(OpenCommandLinks(Row("12345678", "file:///etc/passwd", "10.5"), 4, e), Links{page});

    const std::string chat =
        "aliim:sendmsg?touid=cntaobao%61%20%62&siteid=cntaobao&status=2&portalId=&gid=12345678"
        "&itemsId=";
    // The seller column opens a chat link, with the nick "a b" escaped byte by byte and the item
    // id as gid.
    EXPECT_EQ(OpenCommandLinks(Row("12345678", "", ""), kSellerColumn, e), Links{chat});
    EXPECT_EQ(OpenCommandLinks(Row("123", "", ""), kSellerColumn, e).size(), 1u);
    EXPECT_EQ(DoubleClickLinks(Row("123", "", ""), kSellerColumn, e), Links{});
}

}  // namespace
}  // namespace kelvo
