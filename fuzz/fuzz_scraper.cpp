// Fuzzes the scraper: any bytes, scraped as a search page, give rows without a crash or a hang,
// and every row keeps the shape the list relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/SearchPageScraper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const kelvo::ResultSet results = kelvo::ScrapeSearchPage(page, "12345678");
    for (const kelvo::ItemRecord& row : results.rows) {
        if (row[kelvo::kItemId].size() < 8 || row[kelvo::kItemId].size() > 12) std::abort();
        if (row[kelvo::kRecommendCell] != " " || row[kelvo::kScore].empty()) std::abort();
        const int score = std::atoi(row[kelvo::kScore].c_str());
        if (score < 0 || score > 125) std::abort();
    }
    if (results.nickRows.size() > results.rows.size() + size) std::abort();
    return 0;
}
