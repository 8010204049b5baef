// SPDX-License-Identifier: GPL-3.0-or-later
// The scraper's pattern workload on a 44-listing search page: Kelvo's engine against PCRE2's
// interpreter and JIT and a memmem floor, compiled per listing block (so that compiling counts)
// and once per page as the scraper does. All five must extract the same fields. Then a pattern
// that can never match because its look-around can never succeed ("(.)*(?!())", which once
// backtracked through captures and the look-around at every start until its step budget ended
// the search), against the same shape that matches in one pass ("(.)*(?!x)"), on the same 100 KB
// of page text; and a search that really runs until its step budget cuts it ("(.)*\x01": the
// byte never occurs, and every start backtracks through the whole text) against that same plain
// pass. Ends with summary lines of
// median ratios:
//   per-block: kelvo/pcre2jit=R kelvo/pcre2=R kelvo/memmem=R
//   precompiled: kelvo/pcre2jit=R kelvo/pcre2=R kelvo/memmem=R
//   lookaround/plain=R
//   budget-trip/plain=R
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "RatioReporter.h"
#include "ScraperWorkload.h"
#include "regex/PatternMatcher.h"
#include "search/SearchPageScraper.h"

namespace kelvo::bench {
namespace {

template <typename Workload>
void Run(benchmark::State& state, Workload workload) {
    const std::string& page = BenchPage();
    for (auto _ : state) benchmark::DoNotOptimize(workload(page));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}

void PerBlockKelvo(benchmark::State& s) { Run(s, KelvoPerBlock); }
void PerBlockPcre2Jit(benchmark::State& s) {
    Run(s, [](auto& p) { return Pcre2PerBlock(p, true); });
}
void PerBlockPcre2(benchmark::State& s) {
    Run(s, [](auto& p) { return Pcre2PerBlock(p, false); });
}
void PrecompiledKelvo(benchmark::State& s) { Run(s, KelvoPrecompiled); }
void PrecompiledPcre2Jit(benchmark::State& s) {
    Run(s, [](auto& p) { return Pcre2Precompiled(p, true); });
}
void PrecompiledPcre2(benchmark::State& s) {
    Run(s, [](auto& p) { return Pcre2Precompiled(p, false); });
}
void Memmem(benchmark::State& s) { Run(s, MemmemFloor); }

// The first 100 KB of the page without its line breaks, as the scraper's patterns see it.
const std::string& BudgetText() {
    static const std::string text =
        PatternMatcher(kLineBreakPattern, NoOptions).Replace(BenchPage(), "")->substr(0, 100000);
    return text;
}

constexpr const char* kBoundedPattern = "(.)*(?!())";
constexpr const char* kPlainPattern = "(.)*(?!x)";
constexpr const char* kTripPattern = "(.)*\\x01";

// Every match of `pattern` in the budget text; the record that ended the search.
MatchRecord SearchAll(const PatternMatcher& matcher, int& matches) {
    SearchContext context;
    matcher.PrepareSearch(context, BudgetText());
    matches = 0;
    MatchRecord m;
    for (m = matcher.NextMatch(context); m.IsMatched(); m = matcher.NextMatch(context)) ++matches;
    return m;
}

void SearchAllBench(benchmark::State& state, const char* pattern) {
    const PatternMatcher matcher(pattern, NoOptions);
    int matches = 0;
    for (auto _ : state) benchmark::DoNotOptimize(SearchAll(matcher, matches));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * BudgetText().size()));
}

void LookaroundBounded(benchmark::State& s) { SearchAllBench(s, kBoundedPattern); }
void LookaroundPlain(benchmark::State& s) { SearchAllBench(s, kPlainPattern); }
void BudgetTrip(benchmark::State& s) { SearchAllBench(s, kTripPattern); }

BENCHMARK(PerBlockKelvo)->Unit(benchmark::kMicrosecond);
BENCHMARK(PerBlockPcre2Jit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PerBlockPcre2)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecompiledKelvo)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecompiledPcre2Jit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecompiledPcre2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memmem)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookaroundBounded)->Unit(benchmark::kMicrosecond);
BENCHMARK(LookaroundPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BudgetTrip)->Unit(benchmark::kMicrosecond);

// Every way must extract the same fields, or the times compare different work.
bool AllAgree() {
    const std::string& page = BenchPage();
    const PageFields expected = MemmemFloor(page);
    const PageFields results[] = {KelvoPerBlock(page),          KelvoPrecompiled(page),
                                  Pcre2PerBlock(page, true),    Pcre2PerBlock(page, false),
                                  Pcre2Precompiled(page, true), Pcre2Precompiled(page, false)};
    bool agree = expected.size() == 44;
    for (const PageFields& r : results) agree = agree && r == expected;
    return agree;
}

// The three searches must do what their names say: the look-around that can never succeed ends
// without a match and without needing its bound; the plain one finds the whole text in one match
// (and the empty match at its end); the trip finds nothing and is cut by its budget.
bool BudgetSearchesBehave() {
    int bounded = 0;
    int plain = 0;
    int tripped = 0;
    const bool ended =
        !SearchAll(PatternMatcher(kBoundedPattern, NoOptions), bounded).BoundReached();
    const bool finished =
        !SearchAll(PatternMatcher(kPlainPattern, NoOptions), plain).BoundReached();
    const bool cut = SearchAll(PatternMatcher(kTripPattern, NoOptions), tripped).BoundReached();
    return ended && bounded == 0 && finished && plain == 2 && cut && tripped == 0;
}

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    if (!AllAgree()) {
        std::fputs("bench_engine: the workloads do not extract the same fields\n", stderr);
        return 1;
    }
    if (!BudgetSearchesBehave()) {
        std::fputs("bench_engine: the budget searches do not end as expected\n", stderr);
        return 1;
    }
    RatioReporter reporter;
    RunWithRepetitions(argc, argv, reporter, 5);
    std::printf("per-block: %s %s %s\n",
                reporter.Ratio("kelvo/pcre2jit", "PerBlockKelvo", "PerBlockPcre2Jit").c_str(),
                reporter.Ratio("kelvo/pcre2", "PerBlockKelvo", "PerBlockPcre2").c_str(),
                reporter.Ratio("kelvo/memmem", "PerBlockKelvo", "Memmem").c_str());
    std::printf("precompiled: %s %s %s\n",
                reporter.Ratio("kelvo/pcre2jit", "PrecompiledKelvo", "PrecompiledPcre2Jit").c_str(),
                reporter.Ratio("kelvo/pcre2", "PrecompiledKelvo", "PrecompiledPcre2").c_str(),
                reporter.Ratio("kelvo/memmem", "PrecompiledKelvo", "Memmem").c_str());
    const double plain = reporter.Median("LookaroundPlain");
    std::printf("lookaround/plain=%.3f\n",
                plain > 0 ? reporter.Median("LookaroundBounded") / plain : 0.0);
    std::printf("budget-trip/plain=%.3f\n",
                plain > 0 ? reporter.Median("BudgetTrip") / plain : 0.0);
    return 0;
}
