// SPDX-License-Identifier: GPL-3.0-or-later
// ItemRecord: one result row of twenty text cells, and ResultSet: the rows of one result view
// with the request lists the enrichment consumes. Numbers are held as text, as the list shows
// them; the cell number is also the list position of the column that shows it. Cells 0 to 18
// come from the page and the enrichment; cell 19, the price the buyer pays, is worked out from
// them once the rebates are in.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

enum Cell : int {
    kItemId = 0,     // 8 to 12 digits
    kRecommendCell,  // " ": the column draws rating stars from kScore
    kPriceText,      // the price, or "￥price\r\n运费:fee" with a shipping fee
    kRebateText,     // the service's rebate text, or "约:amount" for a shop rebate
    kTitle,
    kSellerNick,      // decoded to GBK
    kSalesText,       // long ones are rewritten to two lines
    kProtectionCell,  // " " when the legend was found: the column draws badges from
                      // kProtectionCodes
    kShippingFee,
    kPictureUrl,
    kProtectionCodes,  // badge letters: the mall letter first, then one per protection
    kSalesCount,
    kPriceNumber,  // the price as captured: the key of the price order
    kScore,        // "%d "
    kShopUserId,   // 5 to 12 digits
    kReturnRate,   // rate of a shop-wide rebate
    kReturnLink,   // rebate link of the listing or its shop
    kOnlineFlag,   // "1" when the seller is online
    kSameItem,     // "1" on the listing of the item link that opened the view
    kPaidPrice,    // price + shipping - cash-back, "%.2f" exact to the cent (see PaidPrice.h)
    kCellCount
};
static_assert(kSameItem == 18 && kPaidPrice == 19, "stored layouts name the cells by number");

// The cells' field names, as `kelvo-cli parse --json` prints them.
inline constexpr std::array<std::string_view, kCellCount> kCellNames = {
    "itemId",          "recommendCell", "priceText",      "rebateText",  "title",
    "sellerNick",      "salesText",     "protectionCell", "shippingFee", "pictureUrl",
    "protectionCodes", "salesCount",    "priceNumber",    "score",       "shopUserId",
    "returnRate",      "returnLink",    "onlineFlag",     "sameItem",    "paidPrice"};

struct ItemRecord {
    std::array<std::string, kCellCount> cells;

    std::string& operator[](Cell c) { return cells[c]; }
    const std::string& operator[](Cell c) const { return cells[c]; }
};

// What the price history says about one row, for the price cell's marker and tip. Prices as the
// list shows money ("19.90"), days as "YYYY-MM-DD".
struct RowHistory {
    // -1: the price is lower than in the newest record from before this search; +1: higher;
    // 0: the same, or the item was never seen before.
    int trend = 0;
    std::string previousPrice;  // that record's last price and its day; empty: never seen
    std::string previousDay;
    std::string lowestPrice;   // the lowest and highest price ever seen, this search included,
    std::string lowestDay;     // and the latest day each was seen; empty: the row was not
    std::string highestPrice;  // recorded (no price, or no history)
    std::string highestDay;
};

struct ResultSet {
    std::vector<ItemRecord> rows;  // page order until the user sorts them
    std::string m_strItemId;       // the id of the item link that opened the view, or empty

    // Request lists built while scraping, consumed by the enrichment.
    std::string itemIdList = "ids=";  // item ids joined by ","
    std::string shopIdList = "ids=";  // shop user ids joined by ","
    std::string nickList;             // seller nicknames joined by ";"
    // For each nickname in nickList, in order, the row of the listing that sent it, or -1 when
    // that listing added no row (a block without an item id still sends its nickname).
    std::vector<int> nickRows;

    // Beside `rows`, one entry per row in the same order, once the search was recorded in the
    // price history; empty when the history is off or could not be used. Whoever reorders the
    // rows takes these along.
    std::vector<RowHistory> history;
};

}  // namespace kelvo
