// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli parse: scrapes a saved search page offline (no network, no enrichment) and prints its
// rows, for people who check a changed page layout. Without rebates, the paid price is the price
// and the shipping. "-" reads the page from standard input.
#include <cstdio>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "InputFile.h"
#include "RowPrinter.h"
#include "search/PaidPrice.h"
#include "search/SearchPageScraper.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

int RunParse(int argc, char** argv) {
    static constexpr OptionSpec kOptions[] = {{"--item-id", "ID"}, {"--json", ""}};
    static constexpr Syntax kSyntax{"parse", kOptions, "PAGE", 1, 1, "one page at a time"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    const std::string& path = args.operands[0];
    const std::string itemId = Utf8ToGbk(args.Value("--item-id").value_or(""));

    std::string error;
    const bool standardInput = path == "-";
    const std::optional<std::string> page =
        standardInput ? ReadStandardInput(error) : ReadInputFile(path.c_str(), error);
    if (!page) {
        std::fprintf(stderr, "kelvo-cli: cannot read %s: %s\n",
                     standardInput ? "standard input" : path.c_str(), error.c_str());
        return kExitNothing;
    }
    ResultSet results = ScrapeSearchPage(*page, itemId);
    if (results.rows.empty()) {
        std::fprintf(stderr,
                     "kelvo-cli: %s holds no listing (no \"<h3 class=\\\"summary\\\">\" "
                     "block with an item id)\n",
                     standardInput ? "standard input" : path.c_str());
        return kExitNothing;
    }
    FillPaidPrices(results.rows);
    PrintRows(results.rows, args.Has("--json") ? RowFormat::Json : RowFormat::Table);
    return kExitOk;
}

}  // namespace kelvo::cli
