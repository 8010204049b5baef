// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli match: a probe for people who write rules. Compiles a pattern, runs it over standard
// input and prints every match's groups, or the result of a replacement.
//
// Exit status: 0 when the search ran to the end of the text (with matches or without), 1 when the
// input cannot be read, 2 on bad usage, and kBoundReached (3) when the engine's bound cut the
// search or a replacement would exceed PatternMatcher::kMaxReplaceOutput: a probe must never pass
// off a cut search as "no match here".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "InputFile.h"
#include "regex/PatternMatcher.h"

namespace kelvo::cli {

namespace {

constexpr int kBoundReached = kExitBound;

std::optional<unsigned> ParseOptions(const char* text) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFF) return std::nullopt;
    return static_cast<unsigned>(value);
}

int BoundReached(const char* what) {
    std::fprintf(stderr,
                 "kelvo-cli: the search stopped at the engine's bound (its step budget or nesting "
                 "depth) before the end of the text; %s\n",
                 what);
    return kBoundReached;
}

}  // namespace

int RunMatch(int argc, char** argv) {
    static constexpr OptionSpec kOptions[] = {
        {"--pattern", "P"}, {"--options", "N"}, {"--replace", "T"}};
    static constexpr Syntax kSyntax{"match", kOptions, "", 0, 0, "match reads standard input"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    const std::optional<std::string> pattern = args.Value("--pattern");
    if (!pattern) return UsageError("match", "missing --pattern");
    const std::optional<std::string> replacement = args.Value("--replace");
    unsigned options = 0;
    if (const std::optional<std::string> text = args.Value("--options")) {
        const std::optional<unsigned> parsed = ParseOptions(text->c_str());
        if (!parsed) {
            return UsageError(
                "match", "invalid value '" + *text + "' for --options (a number up to 0xFFFF)");
        }
        options = *parsed;
    }

    std::string error;
    const std::optional<std::string> input = ReadStandardInput(error);
    if (!input) {
        std::fprintf(stderr, "kelvo-cli: cannot read standard input: %s\n", error.c_str());
        return 1;
    }
    const std::string& text = *input;
    PatternMatcher matcher(pattern->c_str(), options);

    if (replacement) {
        MatchRecord last;
        std::optional<std::string> result =
            matcher.Replace(text, replacement->c_str(), -1, -1, &last);
        if (!result && last.BoundReached()) return BoundReached("nothing was replaced");
        if (!result) {
            std::fputs(
                "kelvo-cli: the result of the replacement would be larger than 64 MiB; "
                "nothing was replaced\n",
                stderr);
            return kBoundReached;
        }
        std::fwrite(result->data(), 1, result->size(), stdout);
        return 0;
    }

    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    if (!context) return 0;
    MatchRecord m;
    for (m = matcher.NextMatch(*context); m.IsMatched(); m = matcher.NextMatch(*context)) {
        std::string line;
        for (int g = 0; g <= m.MaxGroupNumber(); ++g) {
            if (g) line += ' ';
            line += std::to_string(m.GroupStart(g)) + ',' + std::to_string(m.GroupEnd(g));
        }
        std::puts(line.c_str());
    }
    if (m.BoundReached()) return BoundReached("later matches were not looked for");
    return 0;
}

}  // namespace kelvo::cli
