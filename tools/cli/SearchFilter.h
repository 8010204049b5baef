// SPDX-License-Identifier: GPL-3.0-or-later
// The filter options of kelvo-cli search: which rows to print, as the result window's filter bar
// shows them (search/ResultFilter.h holds the rules). All given options must hold.
#pragma once

#include <optional>
#include <string>

#include "Arguments.h"
#include "search/ResultFilter.h"

namespace kelvo::cli {

inline constexpr OptionSpec kFilterOptions[] = {
    {"--contains", "TEXT"}, {"--min-paid", "PRICE"}, {"--max-paid", "PRICE"}, {"--rebate", ""},
    {"--online", ""},       {"--free-shipping", ""}, {"--mall", ""},          {"--same", ""},
};

// The filter the options of `args` ask for (the text turned into GBK). The mistake in one line,
// naming the value, when a price is no amount in yuan, the text is empty, or the minimum is above
// the maximum; nothing is set then.
std::optional<std::string> ReadFilterChoice(const Arguments& args, FilterChoice& choice);

}  // namespace kelvo::cli
