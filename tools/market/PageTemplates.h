// SPDX-License-Identifier: GPL-3.0-or-later
// The page texts of the local marketplace: one listing of a search page, the search page around
// its listings, the no-result notice, the item page and the home page. Each is compiled once per
// process; its slots are numbered by the enums below.
#pragma once

#include "market/MarketText.h"

namespace kelvo::market::pages {

enum ListingSlot {
    kLsPosition,
    kLsNid,
    kLsCategory,
    kLsMallClass,
    kLsItemUrl,
    kLsTitleAttr,
    kLsTitleText,
    kLsAttrs,
    kLsHome,
    kLsSearch,
    kLsProps,
    kLsPromises,
    kLsScoreDesc,
    kLsScoreServ,
    kLsScoreShip,
    kLsTitleAlt,
    kLsPicture,
    kLsPicTags,
    kLsPriceLine,
    kLsPromo,
    kLsShippingLine,
    kLsSalesLine,
    kLsRate,
    kLsShopId,
    kLsCredit,
    kLsAssets,
    kLsRankIcon,
    kLsLegendLine,
    kLsShopUrl,
    kLsNick,
    kLsMallIcon,
    kLsLocation,
    kLsGoodRate,
    kLsWangWang,
    kLsSimilar,
    kLsSlotCount
};
const PageTemplate& Listing();

enum SearchSlot {
    kSpKeyword,
    kSpKeywordUrl,
    kSpHome,
    kSpSearch,
    kSpAssets,
    kSpTotal,
    kSpCategoryName,
    kSpCategoryNav,
    kSpListings,
    kSpShown,
    kSpSlotCount
};
const PageTemplate& SearchPage();

enum EmptySlot { kEmKeyword, kEmSearch, kEmSlotCount };
const PageTemplate& EmptyResult();

enum ItemSlot {
    kItTitle,
    kItNid,
    kItHome,
    kItSearch,
    kItAssets,
    kItShop,
    kItRate,
    kItCategoryName,
    kItCategoryUrl,
    kItPrice,
    kItShipping,
    kItSales,
    kItReviews,
    kItPicture,
    kItProps,
    kItBadges,
    kItNick,
    kItShopUrl,
    kItLocation,
    kItCredit,
    kItSite,
    kItSiteClass,
    kItSlotCount
};
const PageTemplate& ItemPage();

enum HomeSlot { kHmHome, kHmSearch, kHmAssets, kHmCategories, kHmHotItems, kHmSlotCount };
const PageTemplate& HomePage();

}  // namespace kelvo::market::pages
