// kelvo-cli match: a probe for people who write rules. Compiles a pattern, runs it over standard
// input and prints every match's groups, or the result of a replacement.
//
// Exit status: 0 when the search ran to the end of the text (with matches or without), 1 when the
// input cannot be read, 2 on bad usage, and kBoundReached when the engine's bound cut the search
// or a replacement would exceed PatternMatcher::kMaxReplaceOutput: a probe must never pass off a
// cut search as "no match here".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "InputFile.h"
#include "regex/PatternMatcher.h"

namespace kelvo::cli {

namespace {

constexpr int kBoundReached = 3;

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
    const char* pattern = nullptr;
    const char* replacement = nullptr;
    unsigned options = 0;
    for (int i = 0; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--pattern") == 0 && hasValue) {
            pattern = argv[++i];
        } else if (std::strcmp(argv[i], "--replace") == 0 && hasValue) {
            replacement = argv[++i];
        } else if (std::strcmp(argv[i], "--options") == 0 && hasValue) {
            std::optional<unsigned> parsed = ParseOptions(argv[++i]);
            if (!parsed) return UsageOf("match");
            options = *parsed;
        } else {
            return UsageOf("match");
        }
    }
    if (!pattern) return UsageOf("match");

    std::string error;
    const std::optional<std::string> input = ReadStandardInput(error);
    if (!input) {
        std::fprintf(stderr, "kelvo-cli: cannot read standard input: %s\n", error.c_str());
        return 1;
    }
    const std::string& text = *input;
    PatternMatcher matcher(pattern, options);

    if (replacement) {
        MatchRecord last;
        std::optional<std::string> result = matcher.Replace(text, replacement, -1, -1, &last);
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
