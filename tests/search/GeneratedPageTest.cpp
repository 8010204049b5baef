// SPDX-License-Identifier: GPL-3.0-or-later
// The scraper over the marketplace's own pages: every listing of generated pages gives the row,
// the score and the request-list entries the page generator says it should.
#include <gtest/gtest.h>

#include "market/PageGenerator.h"
#include "search/SearchPageScraper.h"

namespace kelvo {
namespace {

// Walks the generator's expected listings in order. Every listing with a nickname adds to the
// expected ";"-joined list, even one that adds no row. Each listing that adds a row takes the next
// scraped row, which is compared cell by cell. At the end, the row count and nickname list must
// match exactly.
void ExpectRows(const market::PageGenerator& generator, const market::SearchResult& result,
                std::string_view viewItemId) {
    const std::vector<market::ExpectedListing> expected = generator.Expect(result, viewItemId);
    const ResultSet rs = ScrapeSearchPage(generator.RenderSearchPage(result), viewItemId);
    std::size_t row = 0;
    std::string nickList;
    int nicks = 0;
    for (const market::ExpectedListing& listing : expected) {
        if (listing.nick) {
            nickList += (nicks++ ? ";" : "") + *listing.nick;
        }
        if (!listing.addsRow) continue;
        // Stops this check before a row past the end would be read.
        ASSERT_LT(row, rs.rows.size());
        for (int cell = 0; cell < kCellCount; ++cell) {
            EXPECT_EQ(rs.rows[row].cells[cell], listing.cells[cell])
                << "row " << row << " cell " << kCellNames[cell];
        }
        ++row;
    }
    EXPECT_EQ(rs.rows.size(), row);
    EXPECT_EQ(rs.nickList, nickList);
}

TEST(GeneratedPageTest, EveryListingOfSampledPages) {
    const market::PageGenerator generator;
    // Forty-four listings sampled for each of several seeds, with no item marked as the viewed
    // one.
    for (std::uint64_t seed : {1u, 2u, 3u, 44u, 2012u}) {
        SCOPED_TRACE(seed);
        ExpectRows(generator, generator.GetCatalog().Sample(seed, 44), "");
    }
}

TEST(GeneratedPageTest, EveryCatalogItemAndTheSameItemMark) {
    const market::PageGenerator generator;
    const auto& items = generator.GetCatalog().Items();
    market::SearchResult all;
    for (std::size_t i = 0; i < items.size(); ++i) all.listings.push_back(static_cast<int>(i));
    // Lists every catalog item once, with the eighth item's id as the viewed item, so its listing
    // carries the same-item mark.
    ExpectRows(generator, all, items[7].id);
}

}  // namespace
}  // namespace kelvo
