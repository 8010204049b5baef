#include "RegexTestSupport.h"

#include "regex/PatternMatcher.h"

namespace kelvo::test {

std::string AllMatches(std::string_view pattern, std::string_view text, unsigned options) {
    PatternMatcher matcher(pattern, options);
    std::unique_ptr<SearchContext> context = matcher.PrepareSearch(text);
    std::string out;
    if (!context) return out;
    for (MatchRecord m = matcher.NextMatch(*context); m.IsMatched();
         m = matcher.NextMatch(*context)) {
        if (!out.empty()) out += "; ";
        for (int g = 0; g <= m.MaxGroupNumber(); ++g) {
            if (g) out += ' ';
            out += std::to_string(m.GroupStart(g)) + ',' + std::to_string(m.GroupEnd(g));
        }
    }
    return out;
}

std::string Compiled(std::string_view pattern, unsigned options) {
    return PatternMatcher(pattern, options).Dump();
}

}  // namespace kelvo::test
