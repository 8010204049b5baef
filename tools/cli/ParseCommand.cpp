// kelvo-cli parse: scrapes a saved search page offline (no network, no enrichment) and prints its
// rows, for people who check a changed page layout.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "Commands.h"
#include "RowPrinter.h"
#include "net/TextCodec.h"
#include "search/SearchPageScraper.h"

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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "kelvo-cli: cannot read %s\n", path);
        return 1;
    }
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    const ResultSet results = ScrapeSearchPage(page, itemId);
    PrintRows(results.rows, json);
    return 0;
}

}  // namespace kelvo::cli
