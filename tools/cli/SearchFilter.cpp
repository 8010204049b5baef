// SPDX-License-Identifier: GPL-3.0-or-later
#include "SearchFilter.h"

#include "search/PaidPrice.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

namespace {

// The message names the option and repeats the value as typed. An absent option leaves `cents`
// untouched and is no mistake. A present option always overwrites `cents`, even when the value
// does not parse.
std::optional<std::string> ReadPrice(const Arguments& args, std::string_view option,
                                     std::optional<std::int64_t>& cents) {
    const std::optional<std::string> value = args.Value(option);
    if (!value) return std::nullopt;
    cents = ParseCents(*value);
    if (cents) return std::nullopt;
    return "invalid value '" + *value + "' for " + std::string(option) +
           " (an amount in yuan, like 25.50)";
}

}  // namespace

// The options are gathered into the local `read`, and `choice` is assigned only at the end. A call
// that returns a mistake therefore leaves the caller's earlier choice as it was.
std::optional<std::string> ReadFilterChoice(const Arguments& args, FilterChoice& choice) {
    FilterChoice read;
    if (const std::optional<std::string> text = args.Value("--contains")) {
        if (text->empty()) return std::string("invalid value '' for --contains (a text to find)");
        read.contains = Utf8ToGbk(*text);
    }
    if (auto mistake = ReadPrice(args, "--min-paid", read.minPaidCents)) return mistake;
    if (auto mistake = ReadPrice(args, "--max-paid", read.maxPaidCents)) return mistake;
    // This check needs both prices parsed first. Its message quotes both options exactly as the
    // user typed them, not as parsed cents.
    if (ResultFilter(read).IsContradictory())
        return "--min-paid " + *args.Value("--min-paid") + " is above --max-paid " +
               *args.Value("--max-paid");
    read.rebate = args.Has("--rebate");
    read.online = args.Has("--online");
    read.freeShipping = args.Has("--free-shipping");
    read.mall = args.Has("--mall");
    read.sameItem = args.Has("--same");
    choice = std::move(read);
    return std::nullopt;
}

}  // namespace kelvo::cli
