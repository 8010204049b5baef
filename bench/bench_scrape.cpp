// SPDX-License-Identifier: GPL-3.0-or-later
// The whole scrape of a 44-listing search page (cleaning, code-page round trip, blocks, nine
// fields per block, rules, cells and request lists) against the memmem floor of the same fields.
// Ends with the median ratio as its last line:  parse/memmem=R
#include <benchmark/benchmark.h>

#include <cstdio>

#include "RatioReporter.h"
#include "ScraperWorkload.h"
#include "search/SearchPageScraper.h"

namespace kelvo::bench {
namespace {

void Parse(benchmark::State& state) {
    const std::string& page = BenchPage();
    for (auto _ : state) benchmark::DoNotOptimize(ScrapeSearchPage(page, ""));
}

void Memmem(benchmark::State& state) {
    const std::string& page = BenchPage();
    for (auto _ : state) benchmark::DoNotOptimize(MemmemFloor(page));
}

BENCHMARK(Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memmem)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    if (kelvo::ScrapeSearchPage(BenchPage(), "").rows.empty()) {
        std::fputs("bench_scrape: the page gave no rows\n", stderr);
        return 1;
    }
    RatioReporter reporter;
    RunWithRepetitions(argc, argv, reporter, 5);
    std::printf("%s\n", reporter.Ratio("parse/memmem", "Parse", "Memmem").c_str());
    return 0;
}
