// kelvo-cli match: a probe for people who write rules. Compiles a pattern, runs it over standard
// input and prints every match's groups, or the result of a replacement.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "Commands.h"
#include "regex/PatternMatcher.h"

namespace kelvo::cli {

namespace {

std::optional<unsigned> ParseOptions(const char* text) {
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0' || value > 0xFFFF) return std::nullopt;
    return static_cast<unsigned>(value);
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

    std::string text(std::istreambuf_iterator<char>(std::cin), {});
    PatternMatcher matcher(pattern, options);

    if (replacement) {
        std::optional<std::string> result = matcher.Replace(text, replacement);
        if (result) std::fwrite(result->data(), 1, result->size(), stdout);
        return 0;
    }

    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    if (!context) return 0;
    for (MatchRecord m = matcher.NextMatch(*context); m.IsMatched();
         m = matcher.NextMatch(*context)) {
        std::string line;
        for (int g = 0; g <= m.MaxGroupNumber(); ++g) {
            if (g) line += ' ';
            line += std::to_string(m.GroupStart(g)) + ',' + std::to_string(m.GroupEnd(g));
        }
        std::puts(line.c_str());
    }
    return 0;
}

}  // namespace kelvo::cli
