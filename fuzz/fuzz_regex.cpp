// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the pattern engine: any bytes compile, and any compiled pattern searches and replaces
// in any text without a crash, a hang or a record that points outside the text. Every search also
// runs on a plain matcher without the matcher's shortcuts, and the two must give the same records;
// after every search call the capture index must be exact and no node may have met a state the
// backtracking protocol rules out.
//
// Input: options byte, pattern length byte, pattern, template length byte, template, text.
//
// One run stays well under a second under ASan: the text is capped, each search call has a small
// step budget, a whole search (all its calls) stops after kSearchSteps, and the run as a whole
// spends about kRunSteps. Replace and ExtractLastCapture search to the end on their own, so they
// run only after the same search has been seen to finish, and only when its steps still fit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/PatternMatcher.h"
#include "regex/PatternTesting.h"

namespace {

constexpr std::size_t kMaxText = 4096;
constexpr std::int64_t kStepLimit = 50000;     // the budget of one search call
constexpr std::int64_t kSearchSteps = 150000;  // one whole search stops after this
constexpr std::int64_t kRunSteps = 400000;     // no new search starts once a run spent this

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

struct Search {
    std::vector<kelvo::MatchRecord> matches;
    bool complete = false;  // ran to its end: no bound cut it and it kept within kSearchSteps
    std::int64_t steps = 0;
};

Search SearchAll(const kelvo::PatternMatcher& matcher, std::string_view text) {
    Search search;
    std::unique_ptr<kelvo::SearchContext> context = matcher.PrepareSearch(text);
    Check(context != nullptr);
    for (;;) {
        kelvo::MatchRecord m = matcher.NextMatch(*context);
        search.steps += context->steps;
        Check(!context->broken && kelvo::regex_detail::CaptureIndexIsExact(*context));
        if (!m.IsMatched()) {
            search.complete = !m.BoundReached();
            return search;
        }
        Check(!m.BoundReached());
        Check(m.MaxGroupNumber() == matcher.MaxGroupNumber());
        for (int g = 0; g <= m.MaxGroupNumber(); ++g) {
            const int start = m.GroupStart(g);
            const int end = m.GroupEnd(g);
            Check((start == -1 && end == -1) ||
                  (start >= 0 && start <= end && static_cast<size_t>(end) <= text.size()));
        }
        Check(m.MatchStart() >= 0);
        search.matches.push_back(std::move(m));
        if (search.steps > kSearchSteps) return search;
    }
}

// The shortcuts never change a record: both searches agree as far as both got.
void CheckSame(const Search& a, const Search& b) {
    const std::size_t n = std::min(a.matches.size(), b.matches.size());
    for (std::size_t i = 0; i < n; ++i) Check(a.matches[i].Values() == b.matches[i].Values());
    if (a.complete && b.complete) Check(a.matches.size() == b.matches.size());
}

std::optional<std::string> ReplaceAll(const kelvo::PatternMatcher& matcher, std::string_view text,
                                      std::string_view replacement) {
    kelvo::MatchRecord record;
    std::optional<std::string> replaced = matcher.Replace(text, replacement, -1, -1, &record);
    if (replaced) {
        Check(record.Values().size() >= 4);
        Check(static_cast<size_t>(record.Values()[record.Values().size() - 4]) == replaced->size());
    }
    return replaced;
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
    const std::string_view text = Take(data, size, size < kMaxText ? size : kMaxText);

    kelvo::PatternMatcher matcher(pattern, options);
    matcher.SetStepLimit(kStepLimit);
    kelvo::PatternMatcher plain = kelvo::regex_detail::PlainMatcher(pattern, options);
    plain.SetStepLimit(kStepLimit);
    Check(matcher.Dump() == plain.Dump());

    const Search fast = SearchAll(matcher, text);
    const Search slow = SearchAll(plain, text);
    CheckSame(fast, slow);
    std::int64_t spent = fast.steps + slow.steps;
    auto fits = [&](std::int64_t steps) {
        if (spent + steps > kRunSteps) return false;
        spent += steps;
        return true;
    };

    if (fast.complete && fits(fast.steps)) {
        const std::optional<std::string> replaced = ReplaceAll(matcher, text, replacement);
        if (slow.complete && fits(slow.steps))
            Check(ReplaceAll(plain, text, replacement) == replaced);
    }

    // ExtractLastCapture compiles with options 0: its answer is group 1 of that search's last
    // match.
    kelvo::PatternMatcher withoutOptions(pattern, kelvo::NoOptions);
    withoutOptions.SetStepLimit(kStepLimit);
    if (options != 0 && !fits(kSearchSteps + kStepLimit)) return 0;
    const Search extraction = options == 0 ? fast : SearchAll(withoutOptions, text);
    if (extraction.complete && fits(extraction.steps)) {
        const std::string last = extraction.matches.empty()
                                     ? std::string()
                                     : std::string(extraction.matches.back().Group(text, 1));
        Check(kelvo::ExtractLastCapture(text, pattern, kStepLimit) == last);
    }
    return 0;
}
