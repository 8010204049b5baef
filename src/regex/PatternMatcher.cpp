// SPDX-License-Identifier: GPL-3.0-or-later
// PatternMatcher: compilation, the search loop and the match record.
#include "regex/PatternMatcher.h"

#include <algorithm>
#include <cstring>

#include "regex/ByteScan.h"
#include "regex/PatternProgram.h"

namespace kelvo {

using regex_detail::Prefilter;
using regex_detail::Program;

std::string_view MatchRecord::Group(std::string_view text, int n) const {
    const int start = GroupStart(n);
    const int end = GroupEnd(n);
    if (start < 0 || end < start || static_cast<std::size_t>(end) > text.size()) return {};
    return text.substr(start, end - start);
}

PatternMatcher::PatternMatcher() = default;
PatternMatcher::~PatternMatcher() = default;
PatternMatcher::PatternMatcher(PatternMatcher&&) noexcept = default;
PatternMatcher& PatternMatcher::operator=(PatternMatcher&&) noexcept = default;

PatternMatcher::PatternMatcher(std::string_view pattern, unsigned options) {
    Compile(pattern, options);
}

void PatternMatcher::Compile(const char* pattern, std::size_t length, unsigned options) {
    Compile(pattern, length, options, true);
}

void PatternMatcher::Compile(const char* pattern, std::size_t length, unsigned options,
                             bool shortcuts) {
    m_program.reset();
    if (!pattern || length > kMaxTextLength) return;
    auto program = std::make_unique<Program>();
    regex_detail::CompilePattern(*program, reinterpret_cast<const unsigned char*>(pattern),
                                 static_cast<int>(length), options, shortcuts);
    m_program = std::move(program);
}

bool PatternMatcher::IsCompiled() const { return m_program != nullptr; }
int PatternMatcher::MaxGroupNumber() const { return m_program ? m_program->maxGroup : 0; }

bool PatternMatcher::PrepareSearch(SearchContext& c, std::string_view text, int start) const {
    if (!m_program || text.size() > kMaxTextLength) return false;
    c.text = reinterpret_cast<const unsigned char*>(text.data());
    c.length = static_cast<int>(text.size());
    const bool rtl = (m_program->options & RightToLeft) != 0;
    if (start < 0) {
        c.position = rtl ? c.length : 0;
    } else if (start > c.length) {
        c.position = rtl ? c.length : c.length + 1;
    } else {
        c.position = start;
    }
    c.begin = c.position;
    c.closingCounter = 0;
    c.backtrack.clear();
    c.captures.clear();
    c.captureIndex.clear();
    return true;
}

std::unique_ptr<SearchContext> PatternMatcher::PrepareSearch(std::string_view text,
                                                             int start) const {
    auto context = std::make_unique<SearchContext>();
    if (!PrepareSearch(*context, text, start)) return nullptr;
    return context;
}

namespace {

// The first position at or after `pos` holding a byte of the prefilter's set, or -1: a small set
// through the byte scan, a larger one byte by byte.
int NextInSet(const Prefilter& p, const unsigned char* t, int pos, int length) {
    if (p.setBytes.empty()) {
        for (int i = pos; i < length; ++i) {
            if (p.set.Has(t[i])) return i;
        }
        return -1;
    }
    return regex_detail::FindByteOf(t, pos, length,
                                    reinterpret_cast<const unsigned char*>(p.setBytes.data()),
                                    static_cast<int>(p.setBytes.size()));
}

// The first position from `pos` to before `end` where a match can begin, or -1.
int NextCandidate(const Prefilter& p, const SearchContext& c, int pos, int end) {
    const unsigned char* t = c.text;
    const int n = end - pos;
    if (n <= 0) return -1;
    switch (p.kind) {
        case Prefilter::Kind::None:
            return pos;
        case Prefilter::Kind::Literal:  // a literal that starts before `end` may run past it
            return regex_detail::FindLiteral(
                t, pos, pos + std::min(c.length - pos, n + p.literalLength - 1), p.literal,
                p.literalLength);
        case Prefilter::Kind::Byte: {
            const void* hit = std::memchr(t + pos, p.byte, n);
            return hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - t) : -1;
        }
        case Prefilter::Kind::Set:
            return NextInSet(p, t, pos, end);
    }
    return -1;
}

}  // namespace

MatchRecord PatternMatcher::NextMatch(SearchContext& c) const {
    MatchRecord record;
    NextMatch(c, record);
    return record;
}

bool PatternMatcher::NextMatch(SearchContext& c, MatchRecord& record) const {
    record.Values().clear();
    record.SetBoundReached(false);
    if (!m_program || !m_program->top) return false;
    const Program& program = *m_program;
    const bool rtl = (program.options & RightToLeft) != 0;
    const int step = rtl ? -1 : 1;
    const int stop = rtl ? -1 : c.length + 1;
    const int groups = program.maxGroup + 1;
    c.stepLimit = m_stepLimit;
    c.steps = 0;
    c.depth = 0;
    c.aborted = false;
    c.broken = false;
    if (program.cannotMatch) {  // a definite no-match, not a search cut short
        c.position = stop;
        return false;
    }

    using regex_detail::kScanBytes;
    while (c.position != stop) {
        int start = c.position;
        if (program.prefilter.kind != Prefilter::Kind::None) {
            // The scan for a start costs as any scan does, so it goes only as far as the budget
            // pays for; a start beyond that is the budget's bound.
            const std::int64_t remaining = c.stepLimit - c.steps;
            int end = c.length;
            if (remaining <= (c.length - c.position) / kScanBytes)
                end = c.position + static_cast<int>(remaining) * kScanBytes;
            start = NextCandidate(program.prefilter, c, c.position, end);
            regex_detail::SpendScan(c, (start < 0 ? end : start) - c.position);
            if (start < 0) {
                if (end < c.length) c.aborted = true;
                break;
            }
        }
        // Setting up an attempt, and building the record after it, costs in proportion to the
        // number of groups.
        if (!regex_detail::Spend(c, 1 + groups / 16)) break;
        if (!program.literalChoice.empty()) {
            // What the alternation and its literals would do, and charge, at this start.
            int end = -1;
            if (program.choiceIsAlternation && !regex_detail::Spend(c)) break;
            for (const regex_detail::LiteralNode* literal : program.literalChoice) {
                if (!regex_detail::Spend(c, literal->Cost())) break;
                if (literal->StandsAt(c, start)) {
                    end = start + literal->Length();
                    break;
                }
            }
            if (c.aborted) break;
            if (end < 0) {
                c.position = start + step;
                continue;
            }
            std::vector<int>& v = record.Values();
            v.assign({1, 0, start, end});
            c.position = end;  // a literal is never empty
            c.begin = c.position;
            return true;
        }
        c.backtrack.clear();
        c.captures.resize(regex_detail::kCaptureEntry);  // group 0's entry, open
        int* const entry = c.captures.data();
        entry[regex_detail::kCapGroup] = 0;
        entry[regex_detail::kCapStart] = start;
        entry[regex_detail::kCapEnd] = -1;
        entry[regex_detail::kCapMark] = -1;
        entry[regex_detail::kCapPrevious] = -1;
        // Filled in place: most patterns have a group or two, and a call to assign() costs more
        // than the filling.
        c.captureIndex.resize(groups);
        int* const index = c.captureIndex.data();
        index[0] = 0;
        for (int g = 1; g < groups; ++g) index[g] = -1;
        c.position = start;
        if (program.top->Match(c)) {
            const int end = c.position;
            std::vector<int>& v = record.Values();
            v.resize(2 + 2 * groups);  // empty, or as large from an earlier search
            std::fill(v.begin() + 4, v.end(), -1);
            v[0] = 1;
            v[1] = program.maxGroup;
            v[2] = std::min(start, end);
            v[3] = std::max(start, end);
            for (int g = 1; g < groups; ++g) {
                const int e = regex_detail::LatestCapture(c, g);
                if (e < 0) continue;
                const int from = c.captures[e + regex_detail::kCapStart];
                const int to = c.captures[e + regex_detail::kCapEnd];
                if (to == -1) continue;
                v[2 * g + 2] = std::min(from, to);
                v[2 * g + 3] = std::max(from, to);
            }
            // The next search starts at the match end, and one step further after an empty
            // match, so that no empty match is found twice.
            c.position = end == start ? end + step : end;
            c.begin = c.position;
            return true;
        }
        if (c.aborted) break;
        c.position = start + step;
    }
    c.position = stop;  // later calls find nothing until the context is prepared again
    record.SetBoundReached(c.aborted);
    return false;
}

std::string PatternMatcher::Dump() const {
    if (!m_program || !m_program->top) return "none";
    std::string out;
    m_program->top->Dump(out);
    return out;
}

}  // namespace kelvo
