// SPDX-License-Identifier: GPL-3.0-or-later
// The words the catalog builds its titles and nicknames from, in UTF-8. Lists are written as one
// text with '|' between entries.
#pragma once

#include <span>

namespace kelvo::market::data {

struct CategorySource {
    const char* name;    // label of the category filter
    const char* nouns;   // product words; the first is the category's own word
    const char* traits;  // descriptive words
    const char* sizes;   // sizes, capacities, models
    int minPrice;        // yuan
    int maxPrice;
};

std::span<const CategorySource> Categories();

extern const char* const kPromotions;    // inside 【】
extern const char* const kYears;         // "2012新款"
extern const char* const kFreeShipping;  // phrases only free-shipping items use
extern const char* const kGuarantees;    // "正品保证"
extern const char* const kNickHeads;     // nickname pieces
extern const char* const kNickCores;
extern const char* const kNickTails;
extern const char* const kNickAscii;  // ASCII nickname words
extern const char* const kNickOdd;    // nicknames with characters that need escaping
extern const char* const kMallHeads;  // invented shop names of mall sellers
extern const char* const kMallCores;
extern const char* const kMallTails;  // "旗舰店"
extern const char* const kLocations;

}  // namespace kelvo::market::data
