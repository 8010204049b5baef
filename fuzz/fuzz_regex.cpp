// Fuzzes the pattern engine: any bytes compile, and any compiled pattern searches and replaces
// in any text without a crash, a hang or a record that points outside the text.
//
// Input: options byte, pattern length byte, pattern, template length byte, template, text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "regex/PatternMatcher.h"

namespace {

std::string_view Take(const uint8_t*& data, size_t& size, size_t n) {
    n = n < size ? n : size;
    std::string_view part(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    return part;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const unsigned options = data[0] & 63;
    const size_t patternLength = data[1];
    data += 2;
    size -= 2;
    const std::string_view pattern = Take(data, size, patternLength);
    const size_t templateLength = size ? data[0] : 0;
    Take(data, size, 1);
    const std::string_view replacement = Take(data, size, templateLength);
    const std::string_view text = Take(data, size, size);

    kelvo::PatternMatcher matcher(pattern, options);
    matcher.SetStepLimit(200000);  // keeps each input quick; the bound itself is what is tested
    matcher.Dump();

    std::unique_ptr<kelvo::SearchContext> context = matcher.PrepareSearch(text);
    Check(context != nullptr);
    for (int i = 0; i < 1000; ++i) {
        const kelvo::MatchRecord m = matcher.NextMatch(*context);
        if (!m.IsMatched()) break;
        Check(m.MaxGroupNumber() == matcher.MaxGroupNumber());
        for (int g = 0; g <= m.MaxGroupNumber(); ++g) {
            const int start = m.GroupStart(g);
            const int end = m.GroupEnd(g);
            Check((start == -1 && end == -1) ||
                  (start >= 0 && start <= end && static_cast<size_t>(end) <= text.size()));
        }
        Check(m.MatchStart() >= 0);
    }

    kelvo::MatchRecord record;
    const auto replaced = matcher.Replace(text, replacement, -1, -1, &record);
    if (replaced) {
        Check(record.Values().size() >= 4);
        Check(static_cast<size_t>(record.Values()[record.Values().size() - 4]) == replaced->size());
    }
    kelvo::ExtractLastCapture(text, pattern);
    return 0;
}
