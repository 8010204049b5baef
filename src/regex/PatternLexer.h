// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern lexer: turns pattern bytes into tokens, one at a time, for the parser's window.
//
// A token is a byte and a meta flag: meta when the byte has syntactic meaning where it stands,
// literal otherwise. What is meta depends on the bracket depth ("." is a class outside brackets,
// a plain byte inside), on the last tokens lexed (":" right after a meta "[" opens a named class)
// and on quote mode ("\Q" ... "\E" makes everything literal). Escapes of letters with a meaning
// ("\d", "\b", "\k") are meta tokens of that letter; every other escaped byte is a literal.
#pragma once

namespace kelvo::regex_detail {

struct PatternToken {
    unsigned char byte = 0;
    bool meta = true;  // the default token is the end of the pattern
    int offset = 0;    // where the token starts in the pattern
    int length = 0;    // how many pattern bytes it took

    bool Is(unsigned char b, bool isMeta) const { return byte == b && meta == isMeta; }
    bool IsMeta(unsigned char b) const { return Is(b, true); }
    bool IsEnd() const { return Is(0, true); }
};

class PatternLexer {
public:
    PatternLexer(const unsigned char* pattern, int length, bool freeSpacing)
        : m_pattern(pattern), m_length(length), m_freeSpacing(freeSpacing) {}

    // The next token; past the end, the end token again and again.
    PatternToken Next();

private:
    enum class CaseConversion { None, Lower, Upper };

    bool LexOne(PatternToken& token);  // false when the bytes read yield no token
    bool LexEscape(PatternToken& token);
    PatternToken Make(unsigned char byte, bool meta, int offset, int length);
    int ReadHex(int at, int maxDigits, unsigned& value) const;

    const unsigned char* m_pattern;
    int m_length;
    bool m_freeSpacing;
    int m_pos = 0;
    int m_depth = 0;  // open "[" levels
    bool m_quote = false;
    CaseConversion m_case = CaseConversion::None;
    PatternToken m_last{0, false, 0, 0};    // the last token lexed
    PatternToken m_before{0, false, 0, 0};  // the one before it
};

}  // namespace kelvo::regex_detail
