// A whole search as a user runs it: one `kelvo-cli search` process against the bundled local
// marketplace (update check, search page, scrape, three enrichment requests, order, printing),
// beside one `curl` process fetching the same search page from it. Ends with the median ratio as
// its last line:  search/curl=R
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "RatioReporter.h"
#include "support/ChildProcess.h"

namespace kelvo::bench {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::RunProcess;

// The keyword the benchmark searches for: "连衣裙" (dress), a category of the local catalog.
constexpr const char* kKeyword = "\xe8\xbf\x9e\xe8\xa1\xa3\xe8\xa3\x99";
constexpr const char* kKeywordGbkEscaped = "%C1%AC%D2%C2%C8%B9";

struct Market {
    std::unique_ptr<ChildProcess> process;
    std::map<std::string, std::string> settings;
    std::vector<std::string> env;
    std::filesystem::path root;
};
Market* g_market = nullptr;

bool StartMarket(Market& market) {
    market.root =
        std::filesystem::temp_directory_path() / ("kelvo-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(market.root / "data");
    market.process = std::make_unique<ChildProcess>(
        std::vector<std::string>{KELVO_MARKET_PATH, "--state", (market.root / "state").string()},
        std::vector<std::string>{});
    while (market.settings.size() < 7) {
        const std::optional<std::string> line = market.process->ReadLine(30s);
        if (!line || line->find('=') == std::string::npos) return false;
        market.settings[line->substr(0, line->find('='))] = line->substr(line->find('=') + 1);
        market.env.push_back(*line);
    }
    market.env.push_back("KELVO_DATA_DIR=" + (market.root / "data").string());
    market.env.push_back("no_proxy=*");
    return true;
}

void Search(benchmark::State& state) {
    for (auto _ : state) {
        const auto r = RunProcess({KELVO_CLI_PATH, "search", kKeyword}, g_market->env, 60s);
        if (r.exitCode != 0) state.SkipWithError("kelvo-cli search failed");
    }
}

void Curl(benchmark::State& state) {
    const std::string url =
        "http://" + g_market->settings["KELVO_SEARCH_HOST"] +
        "/search?tab=coefp&sort=sale-desc&random=false&style=list&q=" + kKeywordGbkEscaped;
    for (auto _ : state) {
        const auto r =
            RunProcess({"/usr/bin/curl", "-sf", "-o", "/dev/null", url}, g_market->env, 60s);
        if (r.exitCode != 0) state.SkipWithError("curl failed");
    }
}

BENCHMARK(Search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    Market market;
    if (!StartMarket(market)) {
        std::fputs("bench_search: kelvo-market did not start\n", stderr);
        return 1;
    }
    g_market = &market;
    RatioReporter reporter;
    RunWithRepetitions(argc, argv, reporter, 5);
    market.process.reset();
    std::filesystem::remove_all(market.root);
    std::printf("%s\n", reporter.Ratio("search/curl", "Search", "Curl").c_str());
    return 0;
}
