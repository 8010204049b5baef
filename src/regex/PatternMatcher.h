// SPDX-License-Identifier: GPL-3.0-or-later
// PatternMatcher: Kelvo's own regular-expression engine, the one every scraping, title-cleaning
// and rule-driven replacement goes through.
//
// What it promises
// - It works on bytes. Page text and patterns are GBK, and a double-byte character is simply two
//   bytes in a row: "." or a bracket class takes one byte, a literal matches wherever its bytes do.
// - It never rejects a pattern. Every byte string compiles; a malformed construct is read by a
//   fixed fallback rule (an unclosed group ends at the end, "x{}" drops the atom, an unknown
//   escape is the letter itself, and so on). Compile has no error result.
// - Matching is backtracking in a fixed, documented order: the leftmost start wins (rightmost when
//   matching right to left), and at that start the first match in backtracking order wins.
// - A compiled matcher is read-only while searching; all search state lives in a SearchContext,
//   so one matcher serves any number of searches, one after another or on several threads.
//
// Bounds, because rules patterns arrive from the network inside the data file:
// - the parser descends at most kMaxNesting groups deep; a pattern nested deeper is read as if it
//   ended where that depth was reached;
// - a group numbered by a numeric name ("(?<12>x)") takes numbers up to 9999; a larger one keeps
//   its digits as a name, since every attempt keeps an index as long as the highest group number;
// - one search (one NextMatch) spends at most a step budget (kDefaultStepLimit, ten million steps)
//   and descends at most kMaxMatchDepth nested node calls, which also bounds "(?R)"-style
//   recursion. Every unit of work costs: each node call is a step, and every 16 bytes scanned or
//   compared (looking for a start, a long literal, a back-reference) and every capture dropped
//   is another, so the budget bounds the time of any pattern on any text. A search that reaches
//   a bound reports no match, says so in its record (BoundReached), and ends the context's
//   search;
// - Replace returns no text when its result would exceed kMaxReplaceOutput (64 MiB) or a bound
//   cut one of its searches, and ExtractLastCapture no value when a bound cut its search: a text
//   searched only in part is no answer;
// - texts longer than kMaxTextLength are not searched.
//
// Stepping after an empty match: the next search starts one step past every empty match, so an
// empty match is never reported twice at the same position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Option bits of PatternMatcher::Compile.
enum PatternOption : unsigned {
    NoOptions = 0,
    DotAll = 1,        // "." also matches line feed
    MultiLine = 2,     // "^" and "$" also match at line starts and ends
    GlobalAnchor = 4,  // "\G" anchors at the start of the search call (else it matches empty)
    IgnoreCase = 8,    // ASCII letters compare without case
    RightToLeft = 16,  // the pattern is matched from right to left
    FreeSpacing = 32,  // unescaped white space and "#" comments are skipped
};

// The state of one search over one text. Created by PatternMatcher::PrepareSearch; the text must
// outlive it. Its stacks are reused by every attempt, so a search allocates only while they grow.
struct SearchContext {
    const unsigned char* text = nullptr;
    int length = 0;
    int position = 0;        // where the next attempt starts; during matching, the position reached
    int begin = 0;           // where the current search call started ("\G" tests it)
    int closingCounter = 0;  // stamped on each capture when it closes
    std::vector<int> backtrack;
    // Entries of five: group, start, end (-1 while open), mark, offset of the group's previous
    // entry (-1 for none).
    std::vector<int> captures;
    std::vector<int> captureIndex;  // per group: offset of its latest entry in captures, or -1

    // Bounds of one search call.
    std::int64_t stepLimit = 0;
    std::int64_t steps = 0;
    int depth = 0;
    bool aborted = false;  // a bound ended the search call
    bool broken = false;   // a fault of the engine ended it (its tests and fuzzer look for this)
};

// The result of one search: empty when unmatched; else 1, the highest group number g, and the
// start and end of every group 0..g (-1, -1 for a group without a capture). An unmatched record
// also says whether the search ended because it reached one of its bounds (the step budget or
// the nesting depth) rather than because no match is left.
class MatchRecord {
public:
    bool IsMatched() const { return !m_values.empty() && m_values[0] != 0; }
    bool BoundReached() const { return m_boundReached; }
    void SetBoundReached(bool reached) { m_boundReached = reached; }
    int MaxGroupNumber() const { return m_values.size() > 1 ? m_values[1] : 0; }
    int GroupStart(int n) const { return At(2 * n + 2); }
    int GroupEnd(int n) const { return At(2 * n + 3); }
    int MatchStart() const { return GroupStart(0); }
    int MatchEnd() const { return GroupEnd(0); }

    // The text of group n cut from `text`, or empty when the group has no capture.
    std::string_view Group(std::string_view text, int n) const;

    const std::vector<int>& Values() const { return m_values; }
    std::vector<int>& Values() { return m_values; }

private:
    int At(int i) const {
        return i >= 0 && static_cast<std::size_t>(i) < m_values.size() ? m_values[i] : -1;
    }
    std::vector<int> m_values;
    bool m_boundReached = false;
};

class PatternMatcher;

namespace regex_detail {
struct Program;
PatternMatcher PlainMatcher(std::string_view pattern, unsigned options);
}  // namespace regex_detail

class PatternMatcher {
public:
    static constexpr int kMaxNesting = 200;
    static constexpr int kMaxMatchDepth = 2000;
    static constexpr std::int64_t kDefaultStepLimit = 10'000'000;
    static constexpr std::size_t kMaxReplaceOutput = 64u << 20;
    static constexpr std::size_t kMaxTextLength = 1u << 30;

    PatternMatcher();
    explicit PatternMatcher(std::string_view pattern, unsigned options = NoOptions);
    ~PatternMatcher();
    PatternMatcher(PatternMatcher&&) noexcept;
    PatternMatcher& operator=(PatternMatcher&&) noexcept;
    PatternMatcher(const PatternMatcher&) = delete;
    PatternMatcher& operator=(const PatternMatcher&) = delete;

    // Discards any previous compilation, then compiles. A null pattern (a null pointer) leaves
    // no compiled pattern: every search on it then fails.
    void Compile(const char* pattern, std::size_t length, unsigned options);
    // An empty view, null or not, is the empty pattern, which matches everywhere.
    void Compile(std::string_view pattern, unsigned options) {
        Compile(pattern.data() ? pattern.data() : "", pattern.size(), options);
    }

    bool IsCompiled() const;
    int MaxGroupNumber() const;

    // Starts a search over `text` at `start` (negative: the text start, or its end when matching
    // right to left). Returns no context without a compiled pattern.
    std::unique_ptr<SearchContext> PrepareSearch(std::string_view text, int start = -1) const;
    // Resets a given context for a new search instead of creating one; false as above.
    bool PrepareSearch(SearchContext& context, std::string_view text, int start = -1) const;

    // The next match of the search, or an unmatched record.
    MatchRecord NextMatch(SearchContext& context) const;
    // The same into `record`, reusing its storage (no allocation once it has grown); whether it
    // matched.
    bool NextMatch(SearchContext& context, MatchRecord& record) const;

    // `text` with up to `count` matches (negative: all) from `start` on replaced by the expanded
    // `replacement` template ("$$", "$&", "$`", "$'", "$+", "$_", "$1".."$999", "${name}").
    // A given record receives each search result, then four values: the result length, the
    // number of replacements, and where the last expansion begins and ends in the result.
    // No text without a compiled pattern, when the result would exceed kMaxReplaceOutput, or when
    // a bound ended one of its searches (a given record then says BoundReached).
    std::optional<std::string> Replace(std::string_view text, std::string_view replacement,
                                       int start = -1, int count = -1,
                                       MatchRecord* record = nullptr,
                                       SearchContext* context = nullptr) const;

    // The step budget of one search; tests lower it to reach the bound quickly.
    void SetStepLimit(std::int64_t steps) { m_stepLimit = steps; }

    // A readable form of the compiled node graph, for tests and for people writing rules.
    std::string Dump() const;

private:
    friend PatternMatcher regex_detail::PlainMatcher(std::string_view pattern, unsigned options);

    // Compile, with the matcher's shortcuts (the analysis passes) on or off; the engine's tests
    // compare every search both ways.
    void Compile(const char* pattern, std::size_t length, unsigned options, bool shortcuts);

    std::unique_ptr<regex_detail::Program> m_program;
    std::int64_t m_stepLimit = kDefaultStepLimit;
};

// Capture group 1 of the last match of `pattern` (options 0) in `text`, or the empty string (also
// when a bound ended the search before its end). `stepLimit` is the budget of each search call.
std::string ExtractLastCapture(std::string_view text, std::string_view pattern,
                               std::int64_t stepLimit = PatternMatcher::kDefaultStepLimit);

}  // namespace kelvo
