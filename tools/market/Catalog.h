// SPDX-License-Identifier: GPL-3.0-or-later
// Catalog: the local marketplace's merchandise, generated from a seed. Every run with the same
// seed yields the same categories, sellers and items, byte for byte, so that pages built from it
// can be compared across runs and machines. Texts are GBK unless a member's name says Utf8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::market {

// The parts of a listing that the search page can leave out. A catalog item has at most one of
// them missing (most have none).
enum ListingField : unsigned {
    kFieldId = 1u << 0,        // links go through a click redirect instead of item.htm?id=
    kFieldPrice = 1u << 1,     // the price is not shown
    kFieldTitle = 1u << 2,     // the title link has no title attribute
    kFieldNick = 1u << 3,      // the messaging-status span carries no nickname
    kFieldSales = 1u << 4,     // no sales line
    kFieldLegend = 1u << 5,    // no protection legend
    kFieldShipping = 1u << 6,  // no shipping fee
    kFieldPicture = 1u << 7,   // a placeholder picture without a lazy-load address
    kFieldShop = 1u << 8,      // the shop link does not carry the shop's user number id
};
inline constexpr int kListingFieldCount = 9;

// How the sales line of a listing is written.
enum class SalesForm {
    Short,         // ten bytes or less: "成交N笔", or "暂无成交" without sales
    Recent,        // longer, no review link: "最近成交N笔" or "成交N笔（30天内）"
    RecentReview,  // "最近成交N笔 <a ...>M条评价</a>"
    DealReview,    // "成交N笔 <a ...>M条评价</a>"
};

// The six buyer-protection texts a legend can carry, in this order (bit i of CatalogItem::badges).
inline constexpr int kBadgeCount = 6;

struct Category {
    std::string name;  // shown in the category filter
    std::string nameUtf8;
    std::string word;  // the category's own product word, as it occurs in titles
    std::string wordUtf8;
    std::vector<std::string> traits;  // descriptive words (GBK), for item properties
};

struct Seller {
    std::string nick;  // GBK
    std::string nickUtf8;
    // The nickname as the search page carries it in data-nick: percent-escaped UTF-8 or GBK.
    std::string nickEscaped;
    bool nickEscapedAsGbk = false;
    std::string shopId;  // shop user number id, 5 to 12 digits
    bool mall = false;
    std::string location;  // "浙江 杭州"
    int category = 0;      // main category
    int credit = 0;        // seller credit points
};

struct CatalogItem {
    std::string id;  // 8 to 12 digits
    int category = 0;
    int seller = 0;
    std::string title;  // GBK, without & < > " characters
    std::string titleUtf8;
    std::string price;     // yuan with two decimals: "25.00"
    std::string shipping;  // fee with two decimals, "0.00" when free
    int sales = 0;         // recent sales
    int reviews = 0;
    SalesForm salesForm = SalesForm::Recent;
    unsigned badges = 0;      // bit i: protection text i
    int leadBadge = -1;       // badge written as plain text at the very start of the legend, or -1
    std::string picturePath;  // path of the listing picture on the picture host
    unsigned missing = 0;     // ListingField bits left out of the listing
};

// The listings of one search page, in page order; an item may occur more than once.
struct SearchResult {
    std::string keyword;        // GBK, as searched
    int matchCount = 0;         // catalog items whose titles matched the keyword
    std::vector<int> listings;  // indexes into Catalog::Items()
};

class Catalog {
public:
    static constexpr std::uint64_t kDefaultSeed = 20120315;
    static constexpr int kDefaultItemCount = 3000;
    // Listings on a full search page.
    static constexpr int kPageListings = 44;

    explicit Catalog(std::uint64_t seed = kDefaultSeed, int itemCount = kDefaultItemCount);

    const std::vector<Category>& Categories() const { return m_categories; }
    const std::vector<Seller>& Sellers() const { return m_sellers; }
    const std::vector<CatalogItem>& Items() const { return m_items; }
    const Seller& SellerOf(const CatalogItem& item) const { return m_sellers[item.seller]; }

    // The item with this id, or nullptr.
    const CatalogItem* FindItem(std::string_view id) const;
    // Gives the item with this id another price (yuan with two decimals), for tests that need a
    // price of their choosing on every page; false when no item has this id.
    bool SetPrice(std::string_view id, std::string price);

    // The search for a GBK keyword. The keyword is cut at spaces; every piece of two or more bytes
    // is a token. The items whose titles contain any token (GBK aware) are listed in catalog order,
    // then items of the first one's category fill the page up to kPageListings, and the first
    // listing occurs a second time, as a promoted repeat. A keyword that matches no title (or has
    // no token) gives no listings.
    SearchResult Search(std::string_view keyword) const;

    // A page's worth of listings picked by a seed, for benchmarks and tests: `count` listings,
    // among them (from eight listings on) one without an item id, one with another field missing,
    // and a repeat of the first listing. The keyword is the first listing's category word.
    SearchResult Sample(std::uint64_t seed, int count) const;

private:
    std::vector<Category> m_categories;
    std::vector<Seller> m_sellers;
    std::vector<CatalogItem> m_items;
    std::vector<std::pair<std::string, int>> m_byId;  // sorted by id
};

// The catalog of the default seed, built once on first use.
const Catalog& DefaultCatalog();

}  // namespace kelvo::market
