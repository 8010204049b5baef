// SPDX-License-Identifier: GPL-3.0-or-later
// PatternMatcher::Replace with "$" templates, and ExtractLastCapture.
#include <algorithm>
#include <cstring>

#include "regex/PatternMatcher.h"
#include "regex/PatternProgram.h"

namespace kelvo {

namespace {

// One item of a parsed template: literal template text, or a part of the match.
struct TemplateItem {
    enum class Kind { Text, Group, Before, After, LastGroup, WholeText };
    Kind kind;
    int from = 0;  // Text: the bytes of the template
    int length = 0;
    int group = 0;  // Group
};

// The template items are found with the engine itself.
const PatternMatcher& TemplateScanner() {
    static const PatternMatcher scanner("\\$(?:[$&`'+_\\d]|\\{.*?\\})", NoOptions);
    return scanner;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AddText(std::vector<TemplateItem>& items, int from, int length) {
    if (length > 0) items.push_back({TemplateItem::Kind::Text, from, length, 0});
}

std::vector<TemplateItem> ParseTemplate(std::string_view text, const regex_detail::Program& p) {
    std::vector<TemplateItem> items;
    const PatternMatcher& scanner = TemplateScanner();
    SearchContext context;
    scanner.PrepareSearch(context, text, 0);
    int done = 0;  // template bytes already turned into items
    for (MatchRecord m = scanner.NextMatch(context); m.IsMatched();
         m = scanner.NextMatch(context)) {
        const int start = m.MatchStart();
        if (start < done) continue;
        AddText(items, done, start - done);
        const char kind = text[start + 1];
        int end = m.MatchEnd();
        switch (kind) {
            case '$':
                AddText(items, start, 1);
                break;
            case '&':
                items.push_back({TemplateItem::Kind::Group, 0, 0, 0});
                break;
            case '`':
                items.push_back({TemplateItem::Kind::Before});
                break;
            case '\'':
                items.push_back({TemplateItem::Kind::After});
                break;
            case '+':
                items.push_back({TemplateItem::Kind::LastGroup});
                break;
            case '_':
                items.push_back({TemplateItem::Kind::WholeText});
                break;
            case '{': {
                const std::string_view name = text.substr(start + 2, end - start - 3);
                auto named = std::find_if(
                    p.namedGroups.begin(), p.namedGroups.end(),
                    [&](const auto& g) { return regex_detail::GroupNamesEqual(g.first, name); });
                if (named != p.namedGroups.end() && named->second >= 1 &&
                    named->second <= p.maxGroup) {
                    items.push_back({TemplateItem::Kind::Group, 0, 0, named->second});
                } else {
                    AddText(items, start, end - start);  // the whole "${name}" stays
                }
                break;
            }
            default: {  // "$" and up to three digits; drop digits while above the highest group
                int digitsEnd = start + 2;
                while (digitsEnd < start + 4 && digitsEnd < static_cast<int>(text.size()) &&
                       IsDigit(text[digitsEnd]))
                    ++digitsEnd;
                end = digitsEnd;
                int digits = digitsEnd - start - 1;
                int number = 0;
                for (int i = 0; i < digits; ++i) number = number * 10 + (text[start + 1 + i] - '0');
                while (digits > 0 && number > p.maxGroup) {
                    number /= 10;
                    --digits;
                }
                if (digits == 0) {
                    AddText(items, start, end - start);
                } else {
                    items.push_back({TemplateItem::Kind::Group, 0, 0, number});
                    AddText(items, start + 1 + digits, end - start - 1 - digits);
                }
                break;
            }
        }
        done = end;
    }
    AddText(items, done, static_cast<int>(text.size()) - done);
    return items;
}

// A piece of the result: bytes that stay where they are until the result is assembled.
struct Piece {
    const char* data;
    std::size_t length;
};

// Hands the pieces of one match's expansion, in order, to `add(data, length)`.
template <typename Add>
void Expand(const std::vector<TemplateItem>& items, std::string_view text,
            std::string_view replacement, const MatchRecord& m, Add&& add) {
    auto addRange = [&](int from, int to) {
        if (from >= 0 && to > from) add(text.data() + from, static_cast<std::size_t>(to - from));
    };
    for (const TemplateItem& item : items) {
        switch (item.kind) {
            case TemplateItem::Kind::Text:
                add(replacement.data() + item.from, static_cast<std::size_t>(item.length));
                break;
            case TemplateItem::Kind::Group:
                addRange(m.GroupStart(item.group), m.GroupEnd(item.group));
                break;
            case TemplateItem::Kind::Before:
                addRange(0, m.MatchStart());
                break;
            case TemplateItem::Kind::After:
                addRange(m.MatchEnd(), static_cast<int>(text.size()));
                break;
            case TemplateItem::Kind::LastGroup: {
                int g = m.MaxGroupNumber();
                while (g > 0 && m.GroupStart(g) < 0) --g;
                addRange(m.GroupStart(g), m.GroupEnd(g));
                break;
            }
            case TemplateItem::Kind::WholeText:
                add(text.data(), text.size());
                break;
        }
    }
}

// Where the result says what was replaced: its length, the count, and where the last expansion
// stands in it (-1 without one).
void RecordOutcome(MatchRecord* record, std::size_t length, int replaced, std::size_t lastBegin,
                   std::size_t lastEnd) {
    if (!record) return;
    std::vector<int>& v = record->Values();
    v.push_back(static_cast<int>(length));
    v.push_back(replaced);
    v.push_back(replaced ? static_cast<int>(lastBegin) : -1);
    v.push_back(replaced ? static_cast<int>(lastEnd) : -1);
}

}  // namespace

std::optional<std::string> PatternMatcher::Replace(std::string_view text,
                                                   std::string_view replacement, int start,
                                                   int count, MatchRecord* record,
                                                   SearchContext* context) const {
    if (!m_program || text.size() > kMaxTextLength) return std::nullopt;
    const std::vector<TemplateItem> items = ParseTemplate(replacement, *m_program);
    const bool rtl = (m_program->options & RightToLeft) != 0;

    SearchContext own;
    SearchContext& c = context ? *context : own;
    PrepareSearch(c, text, start);
    MatchRecord ownRecord;  // reused by every search: no allocation per match
    MatchRecord& m = record ? *record : ownRecord;
    int replaced = 0;
    auto wanted = [&] { return count < 0 || replaced < count; };

    if (!rtl) {
        // Left to right the result is written as the search goes: gap, expansion, gap, ...,
        // rest. A text of thousands of line breaks costs no list of pieces; a result that would
        // grow past the bound stops being written at once.
        std::string result;
        result.reserve(std::min(text.size(), kMaxReplaceOutput));
        bool tooLong = false;
        auto add = [&](const char* data, std::size_t length) {
            if (tooLong || length > kMaxReplaceOutput - result.size()) {
                tooLong = true;
                return;
            }
            result.append(data, length);
        };
        int previous = 0;  // the end of the last match
        std::size_t lastBegin = 0, lastEnd = 0;
        while (wanted() && !tooLong) {
            NextMatch(c, m);
            if (m.BoundReached()) return std::nullopt;  // not the text asked for: part unsearched
            if (!m.IsMatched()) break;
            if (m.MatchStart() > previous)
                add(text.data() + previous, static_cast<std::size_t>(m.MatchStart() - previous));
            lastBegin = result.size();
            Expand(items, text, replacement, m, add);
            lastEnd = result.size();
            ++replaced;
            previous = m.MatchEnd();
        }
        if (static_cast<std::size_t>(previous) < text.size())
            add(text.data() + previous, text.size() - static_cast<std::size_t>(previous));
        if (tooLong) return std::nullopt;
        RecordOutcome(record, result.size(), replaced, lastBegin, lastEnd);
        return result;
    }

    // Right to left each match adds its expansion and then the gap after it, as pieces; they are
    // put in text order once the search is done, the text before the leftmost match first.
    std::vector<Piece> pieces;
    std::vector<std::size_t> expansionStarts;  // where each match's expansion begins in pieces
    std::size_t lastExpansionEnd = 0;          // where the last one ends
    std::size_t total = 0;
    auto add = [&](const char* data, std::size_t length) {
        if (length == 0) return;
        pieces.push_back({data, length});
        total += length;
    };
    auto addRange = [&](int from, int to) {
        if (from >= 0 && to > from) add(text.data() + from, static_cast<std::size_t>(to - from));
    };
    int previous = static_cast<int>(text.size());  // the start of the last match
    while (wanted() && total <= kMaxReplaceOutput) {
        NextMatch(c, m);
        if (m.BoundReached()) return std::nullopt;
        if (!m.IsMatched()) break;
        expansionStarts.push_back(pieces.size());
        Expand(items, text, replacement, m, add);
        lastExpansionEnd = pieces.size();
        ++replaced;
        addRange(m.MatchEnd(), previous);
        previous = m.MatchStart();
    }
    const std::size_t collected = pieces.size();
    addRange(0, previous);
    if (total > kMaxReplaceOutput) return std::nullopt;

    auto lengthOf = [&](std::size_t from, std::size_t to) {
        std::size_t n = 0;
        for (std::size_t i = from; i < to; ++i) n += pieces[i].length;
        return n;
    };
    std::string result;
    result.reserve(total);
    std::size_t lastBegin = 0;  // where the last expansion stands in the result
    for (std::size_t i = collected; i < pieces.size(); ++i)
        result.append(pieces[i].data, pieces[i].length);
    for (int i = replaced - 1; i >= 0; --i) {
        if (i == replaced - 1) lastBegin = result.size();
        const std::size_t end = i + 1 < replaced ? expansionStarts[i + 1] : collected;
        for (std::size_t j = expansionStarts[i]; j < end; ++j)
            result.append(pieces[j].data, pieces[j].length);
    }
    const std::size_t lastEnd =
        replaced ? lastBegin + lengthOf(expansionStarts.back(), lastExpansionEnd) : 0;
    RecordOutcome(record, result.size(), replaced, lastBegin, lastEnd);
    return result;
}

std::string ExtractLastCapture(std::string_view text, std::string_view pattern,
                               std::int64_t stepLimit) {
    PatternMatcher matcher(pattern, NoOptions);
    matcher.SetStepLimit(stepLimit);
    SearchContext context;
    if (!matcher.PrepareSearch(context, text, 0)) return {};
    std::string_view last;
    MatchRecord m;
    for (m = matcher.NextMatch(context); m.IsMatched(); m = matcher.NextMatch(context))
        last = m.Group(text, 1);
    // A search ended by its bound does not know which match is the last one.
    return m.BoundReached() ? std::string() : std::string(last);
}

}  // namespace kelvo
