// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern lexer; see PatternLexer.h.
#include "regex/PatternLexer.h"

#include "base/AsciiText.h"

namespace kelvo::regex_detail {

namespace {

int HexDigit(unsigned char c) {
    // Returns the digit's value from 0 to 15, or -1 for a byte that is not a hex digit.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

PatternToken PatternLexer::Make(unsigned char byte, bool meta, int offset, int length) {
    PatternToken t{byte, meta, offset, length};
    // Only tokens built here move the history held in `m_last` and `m_before`. That history is
    // what decides whether ':' and '^' are meta inside brackets, and skipped text never shifts it.
    m_before = m_last;
    m_last = t;
    return t;
}

PatternToken PatternLexer::Next() {
    PatternToken token;
    // LexOne returns false when it used up text without producing a token (spaces, comments, \Q,
    // \E), so this loops until a token comes out.
    while (!LexOne(token)) {
    }
    return token;
}

int PatternLexer::ReadHex(int at, int maxDigits, unsigned& value) const {
    int n = 0;
    value = 0;
    // Reads at most `maxDigits` hex digits starting at `at`, stopping at the pattern's end or at a
    // non-hex byte. It returns how many it read and leaves `m_pos` alone. For example "4g" with a
    // maximum of 2 gives value 4 and returns 1.
    while (n < maxDigits && at + n < m_length) {
        const int d = HexDigit(m_pattern[at + n]);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
        ++n;
    }
    return n;
}

bool PatternLexer::LexOne(PatternToken& token) {
    const int start = m_pos;
    if (m_pos >= m_length) {
        // At the end, a meta NUL token of length 0 at `m_length` is returned on this call and on
        // every later call. It is not built through Make, so the history is unchanged.
        token = PatternToken{0, true, m_length, 0};
        return true;
    }
    const unsigned char b = m_pattern[m_pos];

    // While quoting, every byte is plain until \E, which ends both the quoting and the case
    // conversion. For example \Uab\E gives the tokens 'A' and 'B'.
    if (m_quote) {
        if (b == '\\' && m_pos + 1 < m_length && m_pattern[m_pos + 1] == 'E') {
            m_pos += 2;
            m_quote = false;
            m_case = CaseConversion::None;
            return false;
        }
        ++m_pos;
        unsigned char converted = b;
        if (m_case == CaseConversion::Lower && b >= 'A' && b <= 'Z') converted = b + 32;
        if (m_case == CaseConversion::Upper && b >= 'a' && b <= 'z') converted = b - 32;
        token = Make(converted, false, start, 1);
        return true;
    }

    // In free-spacing mode ASCII white space is skipped, and this happens inside brackets too.
    if (m_freeSpacing && base::IsAsciiSpace(static_cast<char>(b))) {
        ++m_pos;
        return false;
    }
    if (m_freeSpacing && b == '#') {
        while (m_pos < m_length && m_pattern[m_pos] != '\n' && m_pattern[m_pos] != '\r') ++m_pos;
        return false;
    }

    const bool inBrackets = m_depth > 0;
    // `following` is the byte after `b`, or 0 at the end of the pattern.
    const unsigned char following = m_pos + 1 < m_length ? m_pattern[m_pos + 1] : 0;
    ++m_pos;
    switch (b) {
        case '$':
        case ')':
        case '*':
        case '+':
        case '.':
        case '?':
        case '{':
        case '}':
        case '|':
            // These bytes are meta only outside brackets; inside brackets they are plain.
            token = Make(b, !inBrackets, start, 1);
            return true;
        case '(':
            // "(?#" opens a comment that runs to the next ')', with no nesting. An unterminated
            // comment runs to the end of the pattern.
            if (following == '?' && m_pos + 1 < m_length && m_pattern[m_pos + 1] == '#') {
                while (m_pos < m_length && m_pattern[m_pos] != ')') ++m_pos;
                if (m_pos < m_length) ++m_pos;  // the ")" belongs to the comment
                return false;
            }
            token = Make(b, !inBrackets, start, 1);
            return true;
        case '-':
            // '-' is meta only inside brackets, where it marks a range.
            token = Make(b, inBrackets, start, 1);
            return true;
        case ':':
            // ':' is meta only right after a meta '['.
            token = Make(b, m_last.IsMeta('['), start, 1);
            return true;
        case '[':
            // Inside brackets '[' is plain unless ':' follows it. Each meta '[' raises the depth,
            // so [[:alpha:]] goes to depth 1, then 2, and each ']' lowers it back to 0.
            if (inBrackets && following != ':') {
                token = Make(b, false, start, 1);
            } else {
                ++m_depth;
                token = Make(b, true, start, 1);
            }
            return true;
        case ']':
            // ']' is meta only when it closes a bracket; outside brackets it is plain.
            if (inBrackets) --m_depth;
            token = Make(b, inBrackets, start, 1);
            return true;
        case '^': {
            const bool meta =
                !inBrackets || m_last.IsMeta('[') || (m_last.IsMeta(':') && m_before.IsMeta('['));
            token = Make(b, meta, start, 1);
            return true;
        }
        case '\\':
            return LexEscape(token);
        default:
            token = Make(b, false, start, 1);
            return true;
    }
}

bool PatternLexer::LexEscape(PatternToken& token) {
    // LexOne has already stepped past the backslash, so `start` points back at it.
    const int start = m_pos - 1;  // at the backslash
    if (m_pos >= m_length) {
        // A backslash at the very end of the pattern becomes a plain '\' token.
        token = Make('\\', false, start, 1);
        return true;
    }
    const unsigned char e = m_pattern[m_pos];
    const bool inBrackets = m_depth > 0;
    if (e >= '0' && e <= '9') {  // a back-reference: the digits follow as tokens of their own
        // Before a digit, only a meta '\' is returned, and `m_pos` is left at the digit.
        token = Make('\\', true, start, 1);
        return true;
    }
    ++m_pos;
    switch (e) {
        case 'A':
        case 'B':
        case 'D':
        case 'S':
        case 'W':
        case 'Z':
        case 'd':
        case 'g':
        case 'k':
        case 's':
        case 'w':
        case 'z':
            // These escapes come back as meta tokens of the letter itself, two bytes long.
            token = Make(e, true, start, 2);
            return true;
        case 'b':
            // Inside brackets \b means backspace (0x08); outside it is a meta 'b'.
            token = inBrackets ? Make(0x08, false, start, 2) : Make('b', true, start, 2);
            return true;
        case 'G':
            // Inside brackets \G is consumed and produces no token.
            if (inBrackets) return false;
            token = Make('G', true, start, 2);
            return true;
        case 'a':
            token = Make(0x07, false, start, 2);
            return true;
        case 'e':
            token = Make(0x1B, false, start, 2);
            return true;
        case 'f':
            token = Make(0x0C, false, start, 2);
            return true;
        case 'n':
            token = Make(0x0A, false, start, 2);
            return true;
        case 'r':
            token = Make(0x0D, false, start, 2);
            return true;
        case 't':
            token = Make(0x09, false, start, 2);
            return true;
        case 'v':
            token = Make(0x0B, false, start, 2);
            return true;
        case 'x':
        case 'u': {
            unsigned value = 0;
            if (m_pos < m_length && m_pattern[m_pos] == '{') {
                ReadHex(m_pos + 1, 8, value);
                while (m_pos < m_length && m_pattern[m_pos] != '}') ++m_pos;
                if (m_pos < m_length) ++m_pos;
                token = Make(static_cast<unsigned char>(value & 0xFF), false, start, m_pos - start);
                return true;
            }
            const int digits = ReadHex(m_pos, e == 'x' ? 2 : 4, value);
            if (digits == 0) {
                token = Make(e, false, start, 2);
                return true;
            }
            m_pos += digits;
            token = Make(static_cast<unsigned char>(value & 0xFF), false, start, 2 + digits);
            return true;
        }
        case 'Q':
            m_quote = true;
            return false;
        case 'L':
        case 'U':
            // \L and \U also start quoting. A conversion already in force is kept, so \L\U still
            // lowers.
            m_quote = true;
            if (m_case == CaseConversion::None)
                m_case = e == 'L' ? CaseConversion::Lower : CaseConversion::Upper;
            return false;
        case 'E':
            // \E resets the case conversion even when no quoting is open.
            m_quote = false;
            m_case = CaseConversion::None;
            return false;
        default:
            // Any other escaped byte stands for itself as a plain token, as in \. or \[.
            token = Make(e, false, start, 2);
            return true;
    }
}

}  // namespace kelvo::regex_detail
