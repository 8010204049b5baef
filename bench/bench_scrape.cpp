// SPDX-License-Identifier: GPL-3.0-or-later
// The whole scrape of a 44-listing search page (cleaning, code-page round trip, blocks, nine
// fields per block, rules, cells and request lists) against the memmem floor of the same fields;
// then the scrape of a page 16 times as long (the same page over and over: 16 x 43 rows) per
// megabyte beside the scrape of the benchmark page per megabyte. Ends with the median ratios as
// its last lines:  parse/memmem=R  parse-scale/linear=R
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

constexpr int kScale = 16;

const std::string& LongPage() {
    static const std::string page = [] {
        std::string p;
        for (int i = 0; i < kScale; ++i) p += BenchPage();
        return p;
    }();
    return page;
}

void ParseLong(benchmark::State& state) {
    const std::string& page = LongPage();
    for (auto _ : state) benchmark::DoNotOptimize(ScrapeSearchPage(page, ""));
}

void Memmem(benchmark::State& state) {
    const std::string& page = BenchPage();
    for (auto _ : state) benchmark::DoNotOptimize(MemmemFloor(page));
}

BENCHMARK(Parse)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memmem)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseLong)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    const std::size_t rows = kelvo::ScrapeSearchPage(BenchPage(), "").rows.size();
    // Every copy of the page must give all its rows (43: one of its 44 listings has no item id).
    if (rows == 0 || kelvo::ScrapeSearchPage(LongPage(), "").rows.size() != kScale * rows) {
        std::fputs("bench_scrape: the pages did not give their rows\n", stderr);
        return 1;
    }
    RatioReporter reporter;
    RunWithRepetitions(argc, argv, reporter, 5);
    std::printf("%s\n", reporter.Ratio("parse/memmem", "Parse", "Memmem").c_str());
    const double perMb = reporter.Median("Parse") / static_cast<double>(BenchPage().size());
    std::printf("parse-scale/linear=%.3f\n",
                perMb > 0
                    ? reporter.Median("ParseLong") / static_cast<double>(LongPage().size()) / perMb
                    : 0.0);
    return 0;
}
