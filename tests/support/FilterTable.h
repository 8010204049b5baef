// SPDX-License-Identifier: GPL-3.0-or-later
// One table of result rows and of filters over them, with the rows each filter shows: the core's
// filter tests read the filters as choices, kelvo-cli's as the search options a user types.
#pragma once

#include <string>
#include <vector>

#include "search/ItemRecord.h"
#include "search/PaidPrice.h"
#include "search/ResultFilter.h"
#include "text/TextCodec.h"

namespace kelvo::test_support {

// Rows of every kind a filter tells apart, their paid prices worked out as a search does:
//   id        title            seller      price  ship   rebate   online codes same paid
//   11111111  韩版 Dress 连衣裙  小店a       100.00 -      -        1      商消   0    100.00
//   22222222  雪纺连衣裙          dressSHOP   59.00  10.00  5.00     0      消七   1    64.00
//   33333333  價係 高腰裙         係統        30.00  0.00   0.00     1      商     0    30.00
//   44444444  T恤 男             潮牌        39.90  0.00   约:2.00   0      -      0    37.90
//   55555555  dress 無價         小店b       -      -      -        1      商     0    -
// 價 and 係 end in the bytes of 'r' and 'S': a filter for those letters must not find them.
inline std::vector<ItemRecord> FilterRows() {
    struct Line {
        const char *id, *title, *seller, *price, *ship, *rebate, *online, *codes, *same;
    };
    const Line lines[] = {
        {"11111111", "韩版 Dress 连衣裙", "小店a", "100.00", "", "", "1", "商消", "0"},
        {"22222222", "雪纺连衣裙", "dressSHOP", "59.00", "10.00", "5.00", "0", "消七", "1"},
        {"33333333", "價係 高腰裙", "係統", "30.00", "0.00", "0.00", "1", "商", "0"},
        {"44444444", "T恤 男", "潮牌", "39.90", "0.00", "约:2.00", "0", "", "0"},
        {"55555555", "dress 無價", "小店b", "", "", "", "1", "商", "0"},
    };
    std::vector<ItemRecord> rows;
    for (const Line& line : lines) {
        ItemRecord row;
        row[kItemId] = line.id;
        row[kTitle] = Utf8ToGbk(line.title);
        row[kSellerNick] = Utf8ToGbk(line.seller);
        row[kPriceNumber] = line.price;
        row[kShippingFee] = line.ship;
        row[kRebateText] = Utf8ToGbk(line.rebate);
        row[kOnlineFlag] = line.online;
        row[kProtectionCodes] = Utf8ToGbk(line.codes);
        row[kSameItem] = line.same;
        rows.push_back(std::move(row));
    }
    FillPaidPrices(rows);
    return rows;
}

struct FilterCase {
    std::string name;
    std::vector<std::string> args;  // kelvo-cli search's options, UTF-8
    FilterChoice choice;            // the same filter as the core takes it (text in GBK)
    std::vector<std::string> ids;   // the rows it shows, in the table's order
};

inline std::vector<FilterCase> FilterCases() {
    auto text = [](const char* utf8) {
        FilterChoice c;
        c.contains = Utf8ToGbk(utf8);
        return c;
    };
    auto paid = [](std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
        FilterChoice c;
        c.minPaidCents = min;
        c.maxPaidCents = max;
        return c;
    };
    auto toggle = [](bool FilterChoice::*which) {
        FilterChoice c;
        c.*which = true;
        return c;
    };
    FilterChoice combined = text("dress");
    combined.online = true;
    combined.maxPaidCents = 10000;
    const std::vector<std::string> all = {"11111111", "22222222", "33333333", "44444444",
                                          "55555555"};
    return {
        {"nothing set", {}, {}, all},
        {"title in other case",
         {"--contains", "DRESS"},
         text("DRESS"),
         {"11111111", "22222222", "55555555"}},
        {"seller", {"--contains", "shop"}, text("shop"), {"22222222"}},
        {"Chinese text", {"--contains", "连衣裙"}, text("连衣裙"), {"11111111", "22222222"}},
        {"a letter only a trail byte holds",
         {"--contains", "R"},
         text("R"),
         {"11111111", "22222222", "55555555"}},
        {"a trail byte never starts a match",
         {"--contains", "s"},
         text("s"),
         {"11111111", "22222222", "55555555"}},
        {"a character of the text", {"--contains", "係"}, text("係"), {"33333333"}},
        {"text nowhere", {"--contains", "xyz"}, text("xyz"), {}},
        {"paid from", {"--min-paid", "60"}, paid(6000, std::nullopt), {"11111111", "22222222"}},
        {"paid up to, ends included",
         {"--max-paid", "37.90"},
         paid(std::nullopt, 3790),
         {"33333333", "44444444"}},
        {"paid between",
         {"--min-paid", "30.01", "--max-paid=99.99"},
         paid(3001, 9999),
         {"22222222", "44444444"}},
        {"cash-back", {"--rebate"}, toggle(&FilterChoice::rebate), {"22222222", "44444444"}},
        {"online",
         {"--online"},
         toggle(&FilterChoice::online),
         {"11111111", "33333333", "55555555"}},
        {"free shipping",
         {"--free-shipping"},
         toggle(&FilterChoice::freeShipping),
         {"11111111", "33333333", "44444444", "55555555"}},
        {"mall", {"--mall"}, toggle(&FilterChoice::mall), {"11111111", "33333333", "55555555"}},
        {"same item", {"--same"}, toggle(&FilterChoice::sameItem), {"22222222"}},
        {"all together",
         {"--contains", "dress", "--online", "--max-paid", "100"},
         combined,
         {"11111111"}},
    };
}

}  // namespace kelvo::test_support
