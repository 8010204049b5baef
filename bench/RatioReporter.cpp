// SPDX-License-Identifier: GPL-3.0-or-later
#include "RatioReporter.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace kelvo::bench {

// Google Benchmark reports each benchmark's repetitions and then aggregate runs such as mean and
// median; only the median aggregate is kept, keyed by function name, so a later median of the same
// name overwrites the earlier one. The runs are still passed to the console reporter, so the usual
// table prints as well.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
            m_medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::Median(const std::string& name) const {
    auto it = m_medians.find(name);
    return it == m_medians.end() ? 0 : it->second;
}

std::string RatioReporter::Ratio(const std::string& label, const std::string& a,
                                 const std::string& b) const {
    // An unknown or zero denominator prints 0.00 instead of dividing by zero; for example, medians
    // of 300 and 120 give "kelvo/pcre2=2.50". Output longer than the 128-byte buffer is truncated.
    const double denominator = Median(b);
    char text[128];
    std::snprintf(text, sizeof text, "%s=%.2f", label.c_str(),
                  denominator > 0 ? Median(a) / denominator : 0.0);
    return text;
}

void RunWithRepetitions(int argc, char** argv, RatioReporter& reporter, int repetitions) {
    std::vector<char*> args(argv, argv + argc);
    std::string flag = "--benchmark_repetitions=" + std::to_string(repetitions);
    // The machine is shared: contenders run interleaved in random order, so that a burst of
    // someone else's work does not fall on one of them alone.
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // Flags are matched by prefix, so a repetition count or interleaving choice given on the
    // command line, with any value, is used as it stands and not added a second time.
    bool given = false;
    bool order = false;
    for (char* a : args) {
        given = given || std::string_view(a).starts_with("--benchmark_repetitions");
        order = order || std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
    }
    // The pushed pointers point into `flag` and `interleave`, which stay alive until the function
    // returns, after Initialize and the runs.
    if (!given) args.push_back(flag.data());
    if (!order) args.push_back(interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

}  // namespace kelvo::bench
