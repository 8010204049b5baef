// SPDX-License-Identifier: GPL-3.0-or-later
// PageGenerator: the marketplace's pages as the local marketplace serves them, in GBK with CRLF
// line ends. A search-result page wraps its listings in the site's page chrome; each listing is one
// block from <h3 class="summary"> to the seller's data-icon attribute and carries the markup the
// scraper reads: the item link (item.htm?id=...), the price, the title attribute, the seller's
// percent-escaped nickname, the sales line, the protection legend, the shipping fee, the
// lazy-loaded picture, the shop link and, for mall shops, the mall icon. Item pages and the home
// page complete the set.
//
// Rendering only copies prepared text: the templates are converted to GBK once per process, the
// catalog holds its texts in GBK already, and a page of 44 listings (about 220 KB) takes well under
// a millisecond. A generator is read-only after construction and may serve several threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/Catalog.h"
#include "search/ItemRecord.h"

namespace kelvo::market {

// Host names (with an optional :port) the pages link to.
struct MarketHosts {
    std::string home = "www.market.localhost";
    std::string search = "s.market.localhost";
    std::string item = "item.market.localhost";
    std::string mallItem = "detail.mall.localhost";
    std::string shop = "store.market.localhost";
    std::string rate = "rate.market.localhost";
    std::string picture = "img.market.localhost";
    std::string assets = "a.market.localhost";
};

// What the scraper should make of one listing of a search page.
struct ExpectedListing {
    int item = -1;  // index into Catalog::Items()
    // Capture group 1 of the first match of each of the nine field patterns in the listing's
    // block (item id, price, title, escaped nickname, sales text, legend, shipping fee, picture
    // address, shop id), or nothing when the pattern finds no match there.
    std::array<std::optional<std::string>, 9> captures;
    bool addsRow = false;  // the listing has an item id and becomes a row
    // The row's cells after scraping, before enrichment (cells 3, 15, 16 and 17 stay empty, and
    // so does the paid price, cell 19, which follows the rebates). All empty when the listing
    // adds no row.
    std::array<std::string, kCellCount> cells;
    std::optional<std::string> nick;    // entry of the nickname list (GBK, decoded)
    std::optional<std::string> shopId;  // entry of the shop id list
    int score = 0;                      // the recommendation score (cell 13 is "%d ")
};

class PageGenerator {
public:
    // The generator refers to `catalog`, which must outlive it.
    explicit PageGenerator(const Catalog& catalog = DefaultCatalog(), MarketHosts hosts = {});

    const Catalog& GetCatalog() const { return m_catalog; }
    const MarketHosts& Hosts() const { return m_hosts; }

    // The search-result page of a result; without listings, the page that says nothing was found.
    std::string RenderSearchPage(const SearchResult& result) const;
    // The page of Catalog::Sample(seed, listingCount).
    std::string RenderSearchPage(std::uint64_t seed, int listingCount) const;
    // An item's own page (mall items in the mall's dress); its <title> is the item title.
    std::string RenderItemPage(const CatalogItem& item) const;
    // The marketplace's home page, served for items that do not exist.
    std::string RenderHomePage() const;

    // "http://<item or mall item host>/item.htm?id=<id>"
    std::string ItemUrl(const CatalogItem& item) const;
    std::string PictureUrl(const CatalogItem& item) const;

    // What scraping the page of `result` should give, listing by listing (worked out from the
    // catalog in PageOracle.cpp, apart from the rendering). `viewItemId` is the id of the item
    // link that opened the result view (empty for a keyword search): cell 18 is "1" exactly for
    // the listings with that id.
    std::vector<ExpectedListing> Expect(const SearchResult& result,
                                        std::string_view viewItemId = {}) const;
    ExpectedListing Expect(const CatalogItem& item, std::string_view viewItemId = {}) const;

private:
    void AppendListing(std::string& out, const CatalogItem& item, int position) const;
    // The markup of a listing's sales line and protection legend, which their field patterns
    // capture whole (shared by the page and the oracle).
    void AppendSalesText(std::string& out, const CatalogItem& item) const;
    void AppendLegend(std::string& out, const CatalogItem& item) const;

    const Catalog& m_catalog;
    MarketHosts m_hosts;
    std::vector<std::vector<int>> m_byCategory;  // item indexes per category
    std::string m_categoryNav;                   // the category filter of search pages
};

// The page of DefaultCatalog().Sample(seed, listingCount) with the default hosts: the benchmarks'
// page.
std::string RenderSearchPage(std::uint64_t seed, int listingCount);

}  // namespace kelvo::market
