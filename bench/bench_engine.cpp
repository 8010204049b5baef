// The scraper's pattern workload on a 44-listing search page: Kelvo's engine against PCRE2's
// interpreter and JIT and a memmem floor, compiled per listing block as the scraper does and once
// per page. All five must extract the same fields. Ends with two summary lines of median ratios:
//   per-block: kelvo/pcre2jit=R kelvo/pcre2=R kelvo/memmem=R
//   precompiled: kelvo/pcre2jit=R kelvo/pcre2=R kelvo/memmem=R
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "RatioReporter.h"
#include "ScraperWorkload.h"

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

BENCHMARK(PerBlockKelvo)->Unit(benchmark::kMicrosecond);
BENCHMARK(PerBlockPcre2Jit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PerBlockPcre2)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecompiledKelvo)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecompiledPcre2Jit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PrecompiledPcre2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Memmem)->Unit(benchmark::kMicrosecond);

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

}  // namespace
}  // namespace kelvo::bench

int main(int argc, char** argv) {
    using namespace kelvo::bench;
    if (!AllAgree()) {
        std::fputs("bench_engine: the workloads do not extract the same fields\n", stderr);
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
    return 0;
}
