// Helpers shared by the engine's tests.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::test {

// Every match of `pattern` in `text`, one "start,end start,end ..." entry per match (groups 0..g),
// entries joined by "; ". Empty when nothing matches.
std::string AllMatches(std::string_view pattern, std::string_view text, unsigned options = 0);

// The compiled form of `pattern`.
std::string Compiled(std::string_view pattern, unsigned options = 0);

}  // namespace kelvo::test
