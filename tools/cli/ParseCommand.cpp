// kelvo-cli parse: scrapes a saved search page offline (no network, no enrichment) and prints its
// rows, for people who check a changed page layout. Without rebates, the paid price is the price
// and the shipping.
#include <cstdio>
#include <cstring>
#include <string>

#include "Commands.h"
#include "InputFile.h"
#include "RowPrinter.h"
#include "search/PaidPrice.h"
#include "search/SearchPageScraper.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

int RunParse(int argc, char** argv) {
    const char* path = nullptr;
    std::string itemId;
    bool json = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--item-id") == 0 && i + 1 < argc) {
            itemId = Utf8ToGbk(argv[++i]);
        } else if (!path && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return UsageOf("parse");
        }
    }
    if (!path) return UsageOf("parse");
    std::string error;
    const std::optional<std::string> page = ReadInputFile(path, error);
    if (!page) {
        std::fprintf(stderr, "kelvo-cli: cannot read %s: %s\n", path, error.c_str());
        return 1;
    }
    ResultSet results = ScrapeSearchPage(*page, itemId);
    FillPaidPrices(results.rows);
    PrintRows(results.rows, json ? RowFormat::Json : RowFormat::Table);
    return 0;
}

}  // namespace kelvo::cli
