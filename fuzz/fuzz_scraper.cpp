// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the scraper: any bytes, scraped as a search page, give rows without a crash or a hang,
// and every row keeps the shape the list relies on.
//
// Pages are cut at kMaxPage bytes: each of the scraper's searches may spend the engine's whole
// step budget, and on a page of 16 KB built for it a run already takes more than a second under
// ASan, which the fuzzer would report as a hang. Several listings fit in 4 KB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "search/SearchPageScraper.h"

namespace {
constexpr size_t kMaxPage = 4096;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxPage) size = kMaxPage;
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
