// SPDX-License-Identifier: GPL-3.0-or-later
// The scraper's pattern workload, done five ways so that they can be timed side by side:
// Kelvo's engine with the nine field patterns compiled for every listing block (so that
// compiling counts) and compiled once per page as the scraper does, PCRE2's interpreter and JIT
// the same two ways, and a hand-written memmem extraction of the same fields (the floor).
//
// Each way deletes the line breaks ("\r\n", "\n" and the letters "x0D") from the page, walks the
// listing blocks and takes the first match of each field pattern in each block.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::bench {

using BlockFields = std::array<std::optional<std::string>, 9>;
using PageFields = std::vector<BlockFields>;

// The benchmarks' page: 44 listings from the marketplace's page generator (about 220 KB, GBK).
const std::string& BenchPage();

PageFields KelvoPerBlock(const std::string& page);
PageFields KelvoPrecompiled(const std::string& page);
PageFields Pcre2PerBlock(const std::string& page, bool jit);
PageFields Pcre2Precompiled(const std::string& page, bool jit);
PageFields MemmemFloor(const std::string& page);

}  // namespace kelvo::bench
