// SPDX-License-Identifier: GPL-3.0-or-later
// A console reporter that also keeps the median time of every benchmark, so that a program can
// end with summary lines of ratios that scripts read.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace kelvo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // The median real time of a benchmark by its name, in nanoseconds (0 when unknown).
    double Median(const std::string& name) const;
    // "a/b=R" with two decimals.
    std::string Ratio(const std::string& label, const std::string& a, const std::string& b) const;

private:
    std::map<std::string, double> m_medians;
};

// Runs the registered benchmarks with `repetitions` repetitions, interleaved in random order,
// unless the command line says otherwise, reporting to `reporter`.
void RunWithRepetitions(int argc, char** argv, RatioReporter& reporter, int repetitions);

}  // namespace kelvo::bench
