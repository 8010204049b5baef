#include "search/TitleToKeyword.h"

#include <algorithm>

#include "data/DataFile.h"
#include "kelvo/Texts.h"
#include "net/TextCodec.h"
#include "regex/PatternMatcher.h"
#include "search/GbkText.h"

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

// A phrase of two to four characters that holds Chinese text and recurs later is kept once;
// each later occurrence becomes one space.
void RemoveRepeats(std::string& s) {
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
}

}  // namespace

std::string TitleToKeyword(std::string_view title) {
    return TitleToKeyword(title, ReadDataFileLines());
}

std::string TitleToKeyword(std::string_view title, const std::vector<std::string>& ruleLines) {
    std::string s =
        AcpRoundTrip(GbkReplaceAll(RemoveMatches(title, text::kTitleBracketPattern), ",", ""));
    for (const std::string& line : ruleLines) {
        if (!line.empty()) ApplyRule(s, line);
    }
    RemoveRepeats(s);
    return s;
}

}  // namespace kelvo
