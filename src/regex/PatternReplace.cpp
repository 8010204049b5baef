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

    // Pieces are collected in search order. Left to right that is text order: gap, expansion,
    // gap, ..., rest. Right to left each match adds its expansion and then the gap after it, and
    // the text before the leftmost match comes first when the result is assembled.
    std::vector<Piece> pieces;
    std::vector<std::size_t> expansionStarts;  // where each match's expansion begins in pieces
    std::vector<std::size_t> expansionEnds;    // and where it ends
    std::size_t total = 0;
    int previous = rtl ? static_cast<int>(text.size()) : 0;  // the edge of the last gap

    auto add = [&](const char* data, std::size_t length) {
        if (length == 0) return;
        pieces.push_back({data, length});
        total += length;
    };
    auto addRange = [&](int from, int to) {
        if (from >= 0 && to > from) add(text.data() + from, to - from);
    };

    MatchRecord ownRecord;  // reused by every search: no allocation per match
    MatchRecord& m = record ? *record : ownRecord;
    while ((count < 0 || static_cast<int>(expansionStarts.size()) < count) &&
           total <= kMaxReplaceOutput) {
        NextMatch(c, m);
        if (m.BoundReached()) return std::nullopt;  // not the text asked for: part of it unsearched
        if (!m.IsMatched()) break;
        const int matchStart = m.MatchStart();
        const int matchEnd = m.MatchEnd();
        if (!rtl) addRange(previous, matchStart);
        expansionStarts.push_back(pieces.size());
        for (const TemplateItem& item : items) {
            switch (item.kind) {
                case TemplateItem::Kind::Text:
                    add(replacement.data() + item.from, item.length);
                    break;
                case TemplateItem::Kind::Group:
                    addRange(m.GroupStart(item.group), m.GroupEnd(item.group));
                    break;
                case TemplateItem::Kind::Before:
                    addRange(0, matchStart);
                    break;
                case TemplateItem::Kind::After:
                    addRange(matchEnd, static_cast<int>(text.size()));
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
        expansionEnds.push_back(pieces.size());
        if (rtl) addRange(matchEnd, previous);
        previous = rtl ? matchStart : matchEnd;
    }
    const std::size_t collected = pieces.size();
    if (rtl) {
        addRange(0, previous);
    } else {
        addRange(previous, static_cast<int>(text.size()));
    }
    if (total > kMaxReplaceOutput) return std::nullopt;

    auto lengthOf = [&](std::size_t from, std::size_t to) {
        std::size_t n = 0;
        for (std::size_t i = from; i < to; ++i) n += pieces[i].length;
        return n;
    };
    const int replaced = static_cast<int>(expansionStarts.size());
    std::string result;
    result.reserve(total);
    std::size_t lastBegin = 0;  // where the last expansion stands in the result
    if (!rtl) {
        for (const Piece& piece : pieces) result.append(piece.data, piece.length);
        if (replaced) lastBegin = lengthOf(0, expansionStarts.back());
    } else {
        for (std::size_t i = collected; i < pieces.size(); ++i)
            result.append(pieces[i].data, pieces[i].length);
        for (int i = replaced - 1; i >= 0; --i) {
            if (i == replaced - 1) lastBegin = result.size();
            const std::size_t end = i + 1 < replaced ? expansionStarts[i + 1] : collected;
            for (std::size_t j = expansionStarts[i]; j < end; ++j)
                result.append(pieces[j].data, pieces[j].length);
        }
    }
    if (record) {
        const std::size_t lastEnd =
            replaced ? lastBegin + lengthOf(expansionStarts.back(), expansionEnds.back()) : 0;
        std::vector<int>& v = record->Values();
        v.push_back(static_cast<int>(result.size()));
        v.push_back(replaced);
        v.push_back(replaced ? static_cast<int>(lastBegin) : -1);
        v.push_back(replaced ? static_cast<int>(lastEnd) : -1);
    }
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
