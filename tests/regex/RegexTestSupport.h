// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the engine's tests.
#pragma once

#include <string>
#include <string_view>

namespace kelvo::test_support {

// Every match of `pattern` in `text`, one "start,end start,end ..." entry per match (groups 0..g),
// entries joined by "; ". Empty when nothing matches. The search runs twice, with the matcher's
// shortcuts and without them; when the two disagree the answer says so and shows both. After
// every search call the capture index must be exact (a test failure otherwise).
std::string AllMatches(std::string_view pattern, std::string_view text, unsigned options = 0);

// The compiled form of `pattern`.
std::string Compiled(std::string_view pattern, unsigned options = 0);

}  // namespace kelvo::test_support
