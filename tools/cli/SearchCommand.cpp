// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli search: the whole road of one search, headless. The data file's update check, the
// item page for an item link, the search page through the download controller, the scrape, the
// three enrichment requests, the price history and the order, against the configured endpoints;
// then the rows. How it exits is in SearchExitCode; a service of the enrichment that did not
// answer is a warning (stderr, and the JSON's "warnings"), not a failure.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "RowPrinter.h"
#include "SearchFilter.h"
#include "data/DataDirectory.h"
#include "data/DataUpdate.h"
#include "data/PriceHistory.h"
#include "net/FetchFailure.h"
#include "search/ResultOrder.h"
#include "search/ResultSearch.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// Records what the road produced and says in one line why it gave no rows.
class CliHooks final : public ResultViewHooks {
public:
    void AddView(const std::string&) override {}
    void ShowResults(const ParseOutcome& outcome, const std::string& keyword) override {
        ended = true;
        rows = outcome.results.rows;
        history = outcome.results.history;
        enrichmentFailures = outcome.enrichmentFailures;
        if (outcome.result == 0) {
            failure = SearchFailure::NoListings;
            const std::string_view reason = SearchFailureReason(SearchFailure::NoListings);
            std::fprintf(stderr, "kelvo-cli: %.*s for \"%s\"\n", static_cast<int>(reason.size()),
                         reason.data(), GbkToUtf8(keyword).c_str());
        }
    }
    void SearchFailed(SearchFailure why, const std::string& url) override {
        ended = true;
        failure = why;
        const std::string_view reason = SearchFailureReason(why);
        std::fprintf(stderr, "kelvo-cli: %.*s%s%s\n", static_cast<int>(reason.size()),
                     reason.data(), url.empty() ? "" : ": ", GbkToUtf8(url).c_str());
    }

    bool ended = false;  // the rows arrived, or the search failed
    std::vector<ItemRecord> rows;
    std::vector<RowHistory> history;  // empty, or one per row
    std::vector<EnrichmentFailure> enrichmentFailures;
    std::optional<SearchFailure> failure;
};

// One warning line (without the program's name) for a service that did not answer.
std::string WarningOf(const EnrichmentFailure& failed, const Endpoints& endpoints) {
    const bool status = failed.service == EnrichmentService::SellerStatus;
    std::string line(status ? "no seller status: the status service "
                            : "no cash-back: the Kelvo web service ");
    const std::string& host = status ? endpoints.statusHost : endpoints.serviceHost;
    line += host.empty() ? std::string("(no host set)") : host;
    if (failed.failure == FetchFailure::None) {
        line += " answered with an error or an unreadable reply";
    } else {
        line += " failed (";
        line += FetchFailureName(failed.failure);
        line += ')';
    }
    line += status ? "; no seller is marked online"
                   : "; rebates are missing and paid prices count none";
    return line;
}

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

// What the user asked to see of the rows.
struct PrintChoice {
    RowFormat format = RowFormat::Table;
    PrintOrder order;
    FilterChoice filter;
};

constexpr std::pair<SearchFailure, int> kSearchExitCodes[] = {
    {SearchFailure::NoListings, kExitNothing},        // the search ran and found nothing
    {SearchFailure::NoSuchItem, kExitNothing},        //
    {SearchFailure::NoItemId, kExitUsage},            // input that cannot be searched
    {SearchFailure::PromptText, kExitUsage},          //
    {SearchFailure::Blocked, kExitUnsearchable},      // the marketplace could not be searched
    {SearchFailure::Unreadable, kExitUnsearchable},   //
    {SearchFailure::Unreachable, kExitUnsearchable},  //
    {SearchFailure::TimedOut, kExitUnsearchable},     //
};

// Prints what the search ended with (its rows, as chosen, or why there are none); the exit status.
int PrintOutcome(CliHooks& hooks, const Endpoints& endpoints, const PrintChoice& choice) {
    if (hooks.rows.empty())
        return SearchExitCode(hooks.failure.value_or(SearchFailure::NoListings));
    std::vector<std::string> warnings;
    for (const EnrichmentFailure& failed : hooks.enrichmentFailures) {
        warnings.push_back(WarningOf(failed, endpoints));
        std::fprintf(stderr, "kelvo-cli: warning: %s\n", warnings.back().c_str());
    }
    if (const ResultFilter filter(choice.filter); !filter.IsEmpty()) {
        KeepMatchingRows(filter, hooks.rows, hooks.history);
        if (hooks.rows.empty()) {
            std::fputs("kelvo-cli: no rows match the filters\n", stderr);
            return kExitNothing;
        }
    }
    if (!choice.order.pageOrder) SortRows(hooks.rows, hooks.history, choice.order.order);
    PrintRows(hooks.rows, choice.format, hooks.history, warnings);
    return kExitOk;
}

}  // namespace

int SearchExitCode(SearchFailure failure) {
    for (const auto& [kind, code] : kSearchExitCodes)
        if (kind == failure) return code;
    return kExitUnsearchable;  // a kind added to SearchFailure and not yet to the table
}

int RunSearch(int argc, char** argv) {
    static constexpr auto kOptions = [] {
        std::array<OptionSpec, 3 + std::size(kFilterOptions)> options = {
            {{"--sort", "ORDER"}, {"--json", ""}, {"--csv", ""}}};
        std::copy(std::begin(kFilterOptions), std::end(kFilterOptions), options.begin() + 3);
        return options;
    }();
    static constexpr Syntax kSyntax{"search", kOptions, "KEYWORD",
                                    1,        1,        "quote a keyword of several words"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    if (args.Has("--json") && args.Has("--csv"))
        return UsageError("search", "--json and --csv cannot be used together");
    PrintChoice choice;
    choice.format = args.Has("--json")  ? RowFormat::Json
                    : args.Has("--csv") ? RowFormat::Csv
                                        : RowFormat::Table;
    if (const std::optional<std::string> name = args.Value("--sort");
        name && !ParseOrder(name->c_str(), choice.order)) {
        return UsageError("search", "invalid value '" + *name +
                                        "' for --sort (smart, price, sales, paid or page)");
    }
    if (const std::optional<std::string> mistake = ReadFilterChoice(args, choice.filter))
        return UsageError("search", *mistake);
    const char* query = args.operands[0].c_str();
    const std::filesystem::path dataDirectory = EnsureDataDirectory();
    if (dataDirectory.empty()) {
        std::fputs("kelvo-cli: cannot create the data directory\n", stderr);
        return kExitNothing;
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
        auto waitFor = [&](const std::function<bool()>& done) {
            if (channel->PumpUntil(done, kSearchRoadLimit)) return true;
            std::fputs("kelvo-cli: the search did not finish in time\n", stderr);
            return false;
        };
        // The rows are printed as soon as they arrive, while the price history may still be
        // writing them; the search is waited for before kelvo-cli ends.
        if (!waitFor([&] { return hooks.ended || !search.IsBusy(); }))
            return SearchExitCode(SearchFailure::TimedOut);
        const int status = PrintOutcome(hooks, endpoints, choice);
        if (!waitFor([&] { return !search.IsBusy(); }))
            return SearchExitCode(SearchFailure::TimedOut);
        return status;
    }
}

}  // namespace kelvo::cli
