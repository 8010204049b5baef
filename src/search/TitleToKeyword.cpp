// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/TitleToKeyword.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "data/DataFile.h"
#include "kelvo/Texts.h"
#include "regex/PatternMatcher.h"
#include "search/GbkText.h"
#include "text/TextCodec.h"

namespace kelvo {

namespace {

std::string RemoveMatches(std::string_view text, std::string_view pattern) {
    return PatternMatcher(pattern, NoOptions).Replace(text, "").value_or(std::string(text));
}

void ApplyRule(std::string& s, const std::string& line) {
    const int kind = line[0] >= '0' && line[0] <= '9' ? line[0] - '0' : 0;
    const std::string word =
        DescrambleWord(line.size() >= 2 ? std::string_view(line).substr(1, line.size() - 2) : "");
    if (kind == 0) {
        s = GbkReplaceAll(s, word, "");
    } else if (kind == 1) {
        s = AcpRoundTrip(RemoveMatches(s, word));
    }
}

// Characters for the repeat walk: a byte of 0x80 or more starts a two-byte character.
int WidthAt(const std::string& s, std::size_t pos) {
    return pos < s.size() && static_cast<unsigned char>(s[pos]) >= 0x80 ? 2 : 1;
}

// The repeat walk over a text whose characters are the same for the walk and for the substring
// search (see TextFitsCharacterIndex). The text is a linked list of characters, and every run of
// two to four characters holding Chinese text is indexed by its content, so that asking whether
// a run recurs after the walk's position and replacing its occurrences cost about the number of
// occurrences, not the length of the text. The index is lazy: an entry is checked against the
// text when it is read, and one that no longer holds (its run changed, or the walk passed it) is
// dropped then.
class RepeatWalk {
public:
    explicit RepeatWalk(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
                m_code.push_back(b);
                i += 1;
            } else {
                m_code.push_back(
                    static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(s[i + 1])));
                i += 2;
            }
        }
        const int n = static_cast<int>(m_code.size());
        m_next.resize(n);
        m_prev.resize(n);
        m_alive.assign(n, true);
        for (int i = 0; i < n; ++i) {
            m_next[i] = i + 1 < n ? i + 1 : kNone;
            m_prev[i] = i - 1;
        }
        m_length = static_cast<std::int64_t>(s.size());
        for (auto& table : m_runs) table.reserve(static_cast<std::size_t>(n));
        m_entries.reserve(3 * static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) IndexRuns(i);
    }

    std::string Run() {
        // Byte offset and node of the walk's position; widths of the three characters after
        // the last position that was not a space.
        std::int64_t pos = 0;
        int node = m_code.empty() ? kNone : 0;
        std::int64_t w1 = 0, w2 = 0, w3 = 0;
        while (pos < m_length - w1 - w2 - w3) {
            const int w0 = Width(node);
            m_walked = node;  // only runs after this character count from here on
            if (m_code[node] == ' ') {
                pos += w0;
                node = m_next[node];
                continue;
            }
            const int n1 = m_next[node];
            const int n2 = n1 == kNone ? kNone : m_next[n1];
            const int n3 = n2 == kNone ? kNone : m_next[n2];
            w1 = Width(n1);
            w2 = Width(n2);
            w3 = Width(n3);
            // A run reaching past the end matches nothing, and a run of one-byte characters
            // never counts.
            const std::array<std::pair<int, std::int64_t>, 3> runs = {
                {{4, n3 == kNone ? 0 : w0 + w1 + w2 + w3},
                 {3, n2 == kNone ? 0 : w0 + w1 + w2},
                 {2, n1 == kNone ? 0 : w0 + w1}}};
            for (const auto& [characters, bytes] : runs) {
                if (bytes > characters && ReplaceAll(node, characters, bytes)) break;
            }
            pos += w0;
            node = m_next[node];
        }
        std::string out;
        out.reserve(static_cast<std::size_t>(m_length));
        for (int i = m_code.empty() ? kNone : 0; i != kNone; i = m_next[i]) {
            if (m_code[i] > 0xFF) out += static_cast<char>(m_code[i] >> 8);
            out += static_cast<char>(m_code[i] & 0xFF);
        }
        return out;
    }

private:
    static constexpr int kNone = -1;
    // The index: for each run's content the first of its entries, each entry a character where
    // the run started when it was indexed and the next entry of the same content.
    struct Entry {
        int node;
        int next;
    };
    using Table = std::unordered_map<std::uint64_t, int>;

    int Width(int node) const { return node == kNone || m_code[node] <= 0xFF ? 1 : 2; }

    // The key of the run of `characters` characters from `node`, or 0 when the text ends before
    // it or it holds no two-byte character (such runs are never asked for).
    std::uint64_t KeyOf(int node, int characters) const {
        std::uint64_t key = 0;
        bool wide = false;
        for (int i = 0; i < characters; ++i, node = m_next[node]) {
            if (node == kNone) return 0;
            key = key << 16 | m_code[node];
            wide = wide || m_code[node] > 0xFF;
        }
        return wide ? key : 0;
    }

    void IndexRuns(int node) {
        for (int characters = 2; characters <= 4; ++characters) {
            const std::uint64_t key = KeyOf(node, characters);
            if (key == 0) continue;
            int& first = m_runs[characters - 2].try_emplace(key, kNone).first->second;
            m_entries.push_back({node, first});
            first = static_cast<int>(m_entries.size()) - 1;
        }
    }

    // True when the entry still stands for an occurrence after the walk's position.
    bool Holds(int node, int characters, std::uint64_t key) const {
        return node > m_walked && m_alive[node] && KeyOf(node, characters) == key;
    }

    // Every occurrence of the run at `node` after it, left to right and without overlap as they
    // stand now, becomes one space; false when there is none.
    bool ReplaceAll(int node, int characters, std::int64_t bytes) {
        const std::uint64_t key = KeyOf(node, characters);
        Table& table = m_runs[characters - 2];
        const auto found = table.find(key);
        if (found == table.end()) return false;
        int& first = found->second;
        while (first != kNone && !Holds(m_entries[first].node, characters, key))
            first = m_entries[first].next;
        if (first == kNone) return false;

        std::vector<int> occurrences;
        for (int e = first; e != kNone; e = m_entries[e].next) {
            if (Holds(m_entries[e].node, characters, key)) occurrences.push_back(m_entries[e].node);
        }
        first = kNone;  // what the replacements index anew starts here
        std::sort(occurrences.begin(), occurrences.end());
        occurrences.erase(std::unique(occurrences.begin(), occurrences.end()), occurrences.end());
        int lastEnd = kNone;
        for (const int start : occurrences) {
            if (lastEnd != kNone && start <= lastEnd) continue;  // overlaps the one before
            int after = start;
            for (int i = 0; i < characters; ++i) {
                lastEnd = after;
                after = m_next[after];
                if (i > 0) m_alive[lastEnd] = false;
            }
            m_code[start] = ' ';
            m_next[start] = after;
            if (after != kNone) m_prev[after] = start;
            m_length -= bytes - 1;
            // The runs that now see the space: from it and from up to three characters before
            // it that lie after the walk's position.
            int first = start;
            for (int back = 0; back < 3 && m_prev[first] > m_walked; ++back) first = m_prev[first];
            for (int i = first;; i = m_next[i]) {
                IndexRuns(i);
                if (i == start) break;
            }
        }
        return true;
    }

    std::vector<std::uint16_t> m_code;  // one character: its byte, or lead << 8 | trail
    std::vector<int> m_next, m_prev;
    std::vector<bool> m_alive;
    std::int64_t m_length = 0;    // bytes of the text as it stands
    int m_walked = kNone;         // the walk's position
    std::array<Table, 3> m_runs;  // runs of 2, 3 and 4 characters by content
    std::vector<Entry> m_entries;
};

// True when every character start of the text is a byte below 0x80 or a GBK lead byte followed
// by a second byte: then the walk's characters and the substring search's are the same.
bool TextFitsCharacterIndex(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b == 0) return false;
        if (b < 0x80) {
            ++i;
        } else if (IsGbkLeadByte(b) && i + 1 < s.size()) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

namespace detail {

std::string RemoveRepeatsByScan(std::string s) {
    std::size_t pos = 0;
    std::int64_t w1 = 0, w2 = 0, w3 = 0;
    while (static_cast<std::int64_t>(pos) < static_cast<std::int64_t>(s.size()) - w1 - w2 - w3) {
        const int w0 = WidthAt(s, pos);
        if (s[pos] == ' ') {
            pos += w0;
            continue;
        }
        const std::size_t restStart = pos + w0;
        w1 = WidthAt(s, restStart);
        w2 = WidthAt(s, restStart + w1);
        w3 = WidthAt(s, restStart + w1 + w2);
        const std::string_view rest = std::string_view(s).substr(std::min(restStart, s.size()));
        const std::int64_t runs[3][2] = {{w0 + w1 + w2 + w3, 4}, {w0 + w1 + w2, 3}, {w0 + w1, 2}};
        for (const auto& [length, characters] : runs) {
            // A run reaching past the end matches nothing.
            if (length <= characters || pos + length > s.size()) continue;
            const std::string_view run = std::string_view(s).substr(pos, length);
            if (!GbkContains(rest, run)) continue;
            s = s.substr(0, restStart) + GbkReplaceAll(rest, run, " ");
            break;
        }
        pos += w0;
    }
    return s;
}

std::string RemoveRepeats(std::string s) {
    // A euro sign (0x80) is one byte to the substring search but starts a character of two to
    // the walk; such rare texts take the plain scan, which the title's length bound keeps short.
    if (!TextFitsCharacterIndex(s)) return RemoveRepeatsByScan(std::move(s));
    return RepeatWalk(s).Run();
}

}  // namespace detail

std::string_view CutLongTitle(std::string_view title) {
    if (title.size() <= kMaxTitleBytes) return title;
    std::size_t end = 0;
    for (std::size_t next = 0; next <= kMaxTitleBytes;) {
        end = next;
        next += IsGbkLeadByte(static_cast<unsigned char>(title[next])) ? 2 : 1;
    }
    return title.substr(0, end);
}

std::string TitleToKeyword(std::string_view title, const std::filesystem::path& dataDir) {
    return TitleToKeyword(title, ReadDataFileLines(dataDir));
}

std::string TitleToKeyword(std::string_view title, const std::vector<std::string>& ruleLines) {
    title = CutLongTitle(title);
    std::string s =
        AcpRoundTrip(GbkReplaceAll(RemoveMatches(title, text::kTitleBracketPattern), ",", ""));
    for (const std::string& line : ruleLines) {
        if (!line.empty()) ApplyRule(s, line);
    }
    return detail::RemoveRepeats(std::move(s));
}

}  // namespace kelvo
