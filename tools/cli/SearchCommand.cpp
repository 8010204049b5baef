// kelvo-cli search: the whole road of one search, headless. The data file's update check, the
// item page for an item link, the search page through the download controller, the scrape, the
// three enrichment requests, the price history and the order, against the configured endpoints;
// then the rows.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "RowPrinter.h"
#include "data/DataDirectory.h"
#include "data/DataUpdate.h"
#include "data/PriceHistory.h"
#include "search/ResultOrder.h"
#include "search/ResultSearch.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// How long the whole road may take before the command gives up: well past every transfer's own
// bounds, so only a fault of Kelvo's own can reach it.
constexpr std::chrono::minutes kRoadLimit{5};

// Records what the road produced and says in one line why it gave no rows.
class CliHooks final : public ResultViewHooks {
public:
    void AddView(const std::string&) override {}
    void ShowResults(const ParseOutcome& outcome, const std::string& keyword) override {
        rows = outcome.results.rows;
        history = outcome.results.history;
        if (outcome.result == 0) {
            const std::string_view reason = SearchFailureReason(SearchFailure::NoListings);
            std::fprintf(stderr, "kelvo-cli: %.*s for \"%s\"\n", static_cast<int>(reason.size()),
                         reason.data(), GbkToUtf8(keyword).c_str());
        }
    }
    void SearchFailed(SearchFailure failure, const std::string& url) override {
        const std::string_view reason = SearchFailureReason(failure);
        std::fprintf(stderr, "kelvo-cli: %.*s%s%s\n", static_cast<int>(reason.size()),
                     reason.data(), url.empty() ? "" : ": ", GbkToUtf8(url).c_str());
    }

    std::vector<ItemRecord> rows;
    std::vector<RowHistory> history;  // empty, or one per row
};

// The order of the printed rows: one of the list's orders, or the page's own.
struct PrintOrder {
    bool pageOrder = false;
    ResultOrder order = ResultOrder::Smart;
};

bool ParseOrder(const char* name, PrintOrder& print) {
    print.pageOrder = std::strcmp(name, "page") == 0;
    if (std::strcmp(name, "smart") == 0) {
        print.order = ResultOrder::Smart;
    } else if (std::strcmp(name, "price") == 0) {
        print.order = ResultOrder::Price;
    } else if (std::strcmp(name, "sales") == 0) {
        print.order = ResultOrder::Sales;
    } else if (std::strcmp(name, "paid") == 0) {
        print.order = ResultOrder::Paid;
    } else if (!print.pageOrder) {
        return false;
    }
    return true;
}

}  // namespace

int RunSearch(int argc, char** argv) {
    const char* query = nullptr;
    PrintOrder order;
    RowFormat format = RowFormat::Table;
    for (int i = 0; i < argc; ++i) {
        const bool json = std::strcmp(argv[i], "--json") == 0;
        if (json || std::strcmp(argv[i], "--csv") == 0) {
            if (format != RowFormat::Table) return UsageOf("search");  // one format only
            format = json ? RowFormat::Json : RowFormat::Csv;
        } else if (std::strcmp(argv[i], "--sort") == 0 && i + 1 < argc) {
            if (!ParseOrder(argv[++i], order)) return UsageOf("search");
        } else if (!query && argv[i][0] != '-') {
            query = argv[i];
        } else {
            return UsageOf("search");
        }
    }
    if (!query || !*query) return UsageOf("search");
    const std::filesystem::path dataDirectory = EnsureDataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: cannot create the data directory\n", stderr);
        return 1;
    }

    const Endpoints endpoints = Endpoints::FromEnvironment();
    CheckDataFileUpdate(dataDirectory, endpoints);

    auto channel = std::make_shared<MessageLoopChannel>();
    OpenQueryList openQueries;
    CliHooks hooks;
    const std::string text = Utf8ToGbk(query);
    openQueries.Navigate(ClassifyQuery(text));
    {
        SearchSettings settings;
        settings.dataDirectory = dataDirectory;
        settings.history = PriceHistory::ForDataDirectory(dataDirectory);
        ResultSearch search(channel, endpoints, openQueries, hooks, std::move(settings));
        search.OnInitialUpdate(text);
        if (!channel->PumpUntil([&] { return !search.IsBusy(); }, kRoadLimit)) {
            std::fputs("kelvo-cli: the search did not finish in time\n", stderr);
            return 1;
        }
    }
    if (hooks.rows.empty()) return 1;
    if (!order.pageOrder) SortRows(hooks.rows, hooks.history, order.order);
    PrintRows(hooks.rows, format, hooks.history);
    return 0;
}

}  // namespace kelvo::cli
