// SPDX-License-Identifier: GPL-3.0-or-later
// ParseResults: a marketplace search page becomes scored rows.
//
// The page is cleaned (line breaks out, then a round trip through the code page), cut into
// listing blocks ("<h3 class=\"summary\">" ... "data-icon"), and each block gives one row from
// nine field patterns: item id, price, title, seller, sales, protection legend, shipping fee,
// picture and shop. Sales, protections, free shipping and the mall mark add to the
// recommendation score (125 at most). Blocks without an item id add no row, but their seller
// and shop still enter the request lists. When rows exist, the enrichment adds rebates and
// online flags. Every block becomes a row, in page order, duplicates included.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/Endpoints.h"
#include "net/HttpSession.h"
#include "search/Enrichment.h"
#include "search/ItemRecord.h"

namespace kelvo {

// The nine field patterns, in the order the scraper applies them to a block (all with DotAll).
enum FieldPattern : int {
    kItemIdPattern,
    kPricePattern,
    kTitlePattern,
    kNickPattern,
    kSalesPattern,
    kLegendPattern,
    kShippingPattern,
    kPicturePattern,
    kShopPattern,
    kFieldPatternCount
};
std::string_view FieldPatternText(FieldPattern which);

// The two patterns around the fields: line breaks removed before anything else, and the block.
inline constexpr std::string_view kLineBreakPattern = "\r\n|\n|x0D";
inline constexpr std::string_view kBlockPattern = "<h3 class=\"summary\">(.*?)data-icon";

// Asked between the pieces of the cleaning and between the blocks of the scrape: true ends them
// early (the search they belong to is closing): the cleaning gives nothing, the scrape the rows it
// had so far. Empty: never.
using ScrapeStop = std::function<bool()>;

// The page as the scraper reads it: every match of kLineBreakPattern removed, then a round trip
// through the code page, run by run with no second copy of the page.
std::string CleanPage(std::string_view page, const ScrapeStop& stopRequested = {});

// The rows of a search page, without enrichment. `viewItemId` is the id of the item link that
// opened the result view (empty for a keyword search): its listings are marked as the same item.
ResultSet ScrapeSearchPage(std::string_view page, std::string_view viewItemId,
                           const ScrapeStop& stopRequested = {});

// What the result view does with a finished search page.
struct ParseOutcome {
    int result = 0;             // 1 when rows were added, 0 when the page held no listing
    ResultSet results;          // scraped and, when rows exist, enriched
    std::string documentTitle;  // the caption of the result window
    // The enrichment's services that gave no usable answer (see EnrichResults): their cells are
    // empty on every row. The rows are still shown; a front end may say what is missing.
    std::vector<EnrichmentFailure> enrichmentFailures;
};

// Scrapes the page, enriches the rows over `endpoints` when there are any, and titles the
// window with the display keyword and the row count, or with the no-results text.
// The three enrichment requests together take at most `enrichmentBudget`. http.stopRequested is
// asked by the scrape too; once it answers true the outcome is incomplete and not enriched.
// `scraped`, when given, is shown the rows as scraped, before they are enriched (only when there
// are rows).
ParseOutcome ParseResults(std::string_view page, std::string_view keyword,
                          std::string_view viewItemId, const Endpoints& endpoints,
                          const HttpOptions& http = {},
                          std::chrono::milliseconds enrichmentBudget = kEnrichmentBudget,
                          const std::function<void(const ResultSet&)>& scraped = {});

}  // namespace kelvo
