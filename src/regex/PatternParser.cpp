// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern parser: recursive descent over a window of three tokens (current, next and the
// one after next) that turns a pattern into its node graph.
#include "regex/PatternParser.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/AsciiText.h"
#include "regex/PatternLexer.h"

namespace kelvo::regex_detail {

namespace {

constexpr int kUnbounded = RepeatNode::kUnbounded;
// A group numbered by a numeric name above this keeps the name instead: the capture index of
// every attempt is as long as the highest group number, so the number is bounded.
constexpr int kMaxExplicitGroup = 9999;
constexpr long kNumberCap = 100000000;  // digits beyond this do not make a number any larger

// Only a non-meta token counts as a digit, so a digit token the lexer marks as meta ends any
// number read from tokens.
bool IsDigitToken(const PatternToken& t) { return !t.meta && t.byte >= '0' && t.byte <= '9'; }

// A name made only of digits (white space around allowed) is a group number.
bool NumericName(std::string_view name, int& number) {
    // Only the ends are trimmed: " 12 " is the number 12, while "1 2" has a space among its digits
    // and stays a name.
    const std::string_view digits = base::TrimAscii(name);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), base::IsAsciiDigit))
        return false;
    number = static_cast<int>(base::LeadingIntegerPrefix(digits, kNumberCap));
    return true;
}

// `text` read as a number: leading white space, a sign, digits (0 without digits), kept in range.
int LeadingNumber(std::string_view text) {
    return static_cast<int>(base::LeadingIntegerPrefix(text, kNumberCap));
}

// The predefined classes, in the order of the parser's cache.
enum Predefined { kAny, kAnyButNewline, kWord, kNotWord, kSpace, kNotSpace, kDigit, kNotDigit };
// Indexed by the Predefined values, so kPredefinedLabels[kDigit] is the label of the digit class.
constexpr const char* kPredefinedLabels[] = {".s", ".", "\\w", "\\W", "\\s", "\\S", "\\d", "\\D"};

ByteSet PredefinedSet(int which, bool rtl) {
    ByteSet s;
    // Each class and its negation sit next to each other, with the negation odd, so clearing bit 0
    // picks the base set. For example, kWord (2) and kNotWord (3) both build the word bytes here,
    // and the code below inverts the odd ones.
    switch (which & ~1) {
        case kAny:
            break;
        case kWord:
            s.AddRange('A', 'Z');
            s.AddRange('a', 'z');
            s.AddRange('0', '9');
            s.Add('_');
            break;
        case kSpace:
            for (unsigned char b : {' ', '\t', '\r', '\n'}) s.Add(b);
            if (rtl) {  // right-to-left parts also take form feed and vertical tab
                s.Add('\f');
                s.Add('\v');
            }
            break;
        case kDigit:
            s.AddRange('0', '9');
            break;
    }
    // kAny adds nothing in the switch and becomes the full set by inversion. kAnyButNewline is odd
    // too, so it must be caught before the general odd case: '\n' is added first, and the
    // inversion then leaves every byte but newline.
    if (which == kAny) {
        s.Invert();
    } else if (which == kAnyButNewline) {
        s.Add('\n');
        s.Invert();
    } else if (which & 1) {
        s.Invert();
    }
    return s;
}

// The classifications of "[:name:]" classes over ASCII; bytes 0x80-0xFF belong to none. They are
// spelled out rather than asked of the C library so that no locale changes what a class holds.
constexpr bool IsUpper(int c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLower(int c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(int c) { return IsUpper(c) || IsLower(c); }
constexpr bool IsGraph(int c) { return c > ' ' && c < 0x7F; }

// Each table name carries its closing ':'. For "[:alpha:]" the collected text is ":alpha:", whose
// body after the opening ':' is "alpha:".
struct NamedClassDef {
    const char* name;
    bool (*test)(int);
};
constexpr NamedClassDef kNamedClasses[] = {
    {"alnum:", [](int c) { return IsAlpha(c) || IsDigit(c); }},
    {"alpha:", [](int c) { return IsAlpha(c); }},
    {"ascii:", [](int c) { return c >= 0 && c < 0x80; }},
    {"cntrl:", [](int c) { return (c >= 0 && c < ' ') || c == 0x7F; }},
    {"digit:", [](int c) { return IsDigit(c); }},
    {"graph:", [](int c) { return IsGraph(c); }},
    {"lower:", [](int c) { return IsLower(c); }},
    {"print:", [](int c) { return c == ' ' || IsGraph(c); }},
    {"punct:", [](int c) { return IsGraph(c) && !IsAlpha(c) && !IsDigit(c); }},
    {"space:", [](int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
    {"upper:", [](int c) { return IsUpper(c); }},
    {"xdigit:",
     [](int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }},
    {"blank:", [](int c) { return c == ' ' || c == '\t'; }},
};

// Adds the bytes from `lo` to `hi` compared as signed 8-bit values: bytes 0x80-0xFF order below
// 0x00-0x7F, so a range from below 0x80 to 0x80 or above holds nothing.
void AddSignedRange(ByteSet& set, unsigned char lo, unsigned char hi) {
    // The int loop variable lets hi 0x7F end the loop at 128 instead of wrapping. Example: lo
    // 0xF0, hi 0x10 runs -16..16, adding 0xF0-0xFF and 0x00-0x10; lo 'a', hi 0x80 runs 97..-128
    // and adds nothing.
    for (int s = static_cast<signed char>(lo); s <= static_cast<signed char>(hi); ++s)
        set.Add(static_cast<unsigned char>(s));
}

// Makes letter membership case-blind: if either case of a letter is in the set, both are. 32 is
// the distance from 'A' to 'a'. Bytes other than ASCII letters are left as they are.
void FoldLetters(ByteSet& set) {
    for (int b = 'A'; b <= 'Z'; ++b) {
        const bool upper = set.Has(static_cast<unsigned char>(b));
        const bool lower = set.Has(static_cast<unsigned char>(b + 32));
        if (upper || lower) {
            set.Add(static_cast<unsigned char>(b));
            set.Add(static_cast<unsigned char>(b + 32));
        }
    }
}

// Work lists of the parse. Patterns are compiled often and one at a time per thread, so the lists
// live on with the thread and keep their capacity from one compilation to the next.
struct ParseScratch {
    std::vector<PatternNode*> items;  // items of the sequences and alternations being built
    std::string literal;              // the literal run being read
};

ParseScratch& ThreadScratch() {
    thread_local ParseScratch scratch;
    return scratch;
}

class PatternParser {
public:
    PatternParser(Program& program, ParsedPattern& parsed)
        : m_program(program),
          m_parsed(parsed),
          m_lexer(reinterpret_cast<const unsigned char*>(program.pattern.data()),
                  static_cast<int>(program.pattern.size()), program.options & FreeSpacing),
          m_scratch(ThreadScratch()) {
        // Fills the three-token window before any grammar rule looks at m_cur, m_next or m_next2.
        m_cur = m_lexer.Next();
        m_next = m_lexer.Next();
        m_next2 = m_lexer.Next();
        // Items left by an earlier parse on this thread are dropped; their capacity stays.
        m_scratch.items.clear();
        m_parsed.plainGroups.assign(1, nullptr);  // entry 0: the top node, set after parsing
    }

    void Parse() {
        // The options are passed by value, so switches inside the pattern never change
        // program.options.
        m_parsed.top = ParseAlternation(m_program.options);
        // Group 0 is the whole pattern; its slot can only be filled once the top node exists.
        m_parsed.plainGroups[0] = m_parsed.top;
    }

private:
    // ---- Token window ----

    void Advance() {
        // Shifts the window by one. After Truncate it refills with end tokens instead of reading
        // the lexer further.
        m_cur = m_next;
        m_next = m_next2;
        m_next2 = m_truncated ? PatternToken{} : m_lexer.Next();
    }

    // Ends the parse here: from now on every token is the end of the pattern.
    void Truncate() {
        m_truncated = true;
        m_cur = m_next = m_next2 = PatternToken{};
    }

    bool AtAlternativeEnd() const {
        // Only meta tokens end an alternative: '|' starts the next branch and ')' closes the
        // group. A non-meta '|' byte therefore continues the alternative.
        return m_cur.IsEnd() || m_cur.IsMeta('|') || m_cur.IsMeta(')');
    }

    // Collects token bytes up to a ">" or "'" (skipped) or the end.
    std::string_view CollectName() {
        std::string name;
        // The stop bytes are compared whatever their meta flag. When no closer follows, the end
        // token stops the loop.
        while (!m_cur.IsEnd() && m_cur.byte != '>' && m_cur.byte != '\'') {
            name += static_cast<char>(m_cur.byte);
            Advance();
        }
        // Skips the closing '>' or "'"; at the end there is nothing to skip.
        if (!m_cur.IsEnd()) Advance();
        // The local string dies on return, so its bytes are copied to the arena and the view
        // points there.
        return Keep(name);
    }

    std::string_view Keep(const std::string& s) {
        return {reinterpret_cast<const char*>(m_program.arena.CopyArray(s.data(), s.size())),
                s.size()};
    }

    // ---- Node construction ----

    template <typename T, typename... Args>
    T* Make(Args&&... args) {
        return m_program.arena.Make<T>(std::forward<Args>(args)...);
    }

    PatternNode* Empty() {
        // One EmptyNode per parse serves every empty spot. Nodes keep no search state, so sharing
        // one is allowed.
        if (!m_empty) m_empty = Make<EmptyNode>();
        return m_empty;
    }

    CharClassNode* PredefinedClass(int which, bool rtl) {
        // Slots are cached by direction and class, so ten uses of one class in one direction make
        // one node. Right-to-left spaces differ (form feed, vertical tab), hence the separate row.
        CharClassNode*& slot = m_predefined[rtl ? 1 : 0][which];
        if (!slot) {
            slot = Make<CharClassNode>(PredefinedSet(which, rtl), rtl,
                                       CharClassNode::Flavor::Predefined, kPredefinedLabels[which]);
        }
        return slot;
    }

    // The nodes pushed on the scratch list since `mark`, moved into the arena.
    NodeList TakeList(std::size_t mark) {
        NodeList list;
        // The scratch list works as a stack. Nested rules push above this mark and take their own
        // items before they return, so everything from the mark on belongs to this caller.
        list.count = static_cast<int>(m_scratch.items.size() - mark);
        list.items =
            m_program.arena.CopyArray(m_scratch.items.data() + mark, m_scratch.items.size() - mark);
        // Cutting back to the mark leaves the enclosing rule's items in place for it to go on
        // with.
        m_scratch.items.resize(mark);
        return list;
    }

    PatternNode* CaptureGroup(int number, std::string_view name, PatternNode* body, bool rtl,
                              CaptureMarkNode** openOut = nullptr,
                              CaptureMarkNode** closeOut = nullptr) {
        auto* open = Make<CaptureMarkNode>(number, false, name);
        auto* close = Make<CaptureMarkNode>(number, true, std::string_view{});
        // Right to left, the sequence matches its last child first: that must be the opening.
        PatternNode* items[3] = {rtl ? close : open, body, rtl ? open : close};
        // items is a local array, so it is copied into the arena before the list points at it.
        NodeList list{m_program.arena.CopyArray(items, 3), 3};
        if (openOut) *openOut = open;
        if (closeOut) *closeOut = close;
        return Make<SequenceNode>(list, rtl);
    }

    // ---- Grammar ----

    PatternNode* ParseAlternation(unsigned opts) {
        // Nothing left to parse yields the shared empty node and no alternation.
        if (m_cur.IsEnd()) return Empty();
        const std::size_t mark = m_scratch.items.size();
        // opts is this call's own copy. ParseAlternative takes it by reference, so a "(?i)" in one
        // branch also holds for the branches after it, but not beyond the enclosing group.
        PatternNode* first = ParseAlternative(opts);
        m_scratch.items.push_back(first);
        while (m_cur.IsMeta('|')) {
            Advance();
            PatternNode* next = ParseAlternative(opts);
            m_scratch.items.push_back(next);
        }
        // A single branch is returned as it is; "a|b" becomes an AlternationNode with two
        // branches.
        if (m_scratch.items.size() - mark == 1) {
            m_scratch.items.resize(mark);
            return first;
        }
        return Make<AlternationNode>(TakeList(mark));
    }

    PatternNode* ParseAlternative(unsigned& opts) {
        // An empty branch, such as the middle of "a||b" or the body of "()", becomes the shared
        // empty node.
        if (AtAlternativeEnd()) return Empty();
        const std::size_t mark = m_scratch.items.size();
        while (!AtAlternativeEnd()) {
            PatternNode* item = ParseQuantified(opts);
            m_scratch.items.push_back(item);
        }
        if (m_scratch.items.size() - mark == 1) {
            PatternNode* only = m_scratch.items.back();
            m_scratch.items.resize(mark);
            return only;
        }
        return Make<SequenceNode>(TakeList(mark), (opts & RightToLeft) != 0);
    }

    PatternNode* ParseQuantified(unsigned& opts) {
        // Only one quantifier attaches to an atom. In "a**" the second '*' has no atom of its own
        // and is read as a literal by the next ParseAtom.
        PatternNode* atom = ParseAtom(opts);
        if (m_cur.IsMeta('*') || m_cur.IsMeta('+') || m_cur.IsMeta('?') || m_cur.IsMeta('{'))
            return ParseQuantifier(atom);
        return atom;
    }

    PatternNode* ParseAtom(unsigned& opts) {
        // A non-meta token starts a run of literal bytes.
        if (!m_cur.meta) return ParseLiteralRun(opts);
        switch (m_cur.byte) {
            case '(':
                return ParseGroup(opts);
            case '[':
            case '.':
            case 'w':
            case 'W':
            case 's':
            case 'S':
            case 'd':
            case 'D':
                return ParseClass(opts);
            case '^':
            case '$':
            case 'A':
            case 'Z':
            case 'z':
            case 'b':
            case 'B':
            case 'G':
                return ParseAnchor(opts);
            case '\\':
            case 'k':
            case 'g':
                return ParseBackReference(opts);
            default:
                return ParseLiteralRun(opts);  // "*", "+", "{", ... where no atom was
        }
    }

    PatternNode* ParseLiteralRun(unsigned opts) {
        m_scratch.literal.clear();
        // The first byte is taken even when it is a meta token, which is how a stray "*" becomes a
        // literal.
        m_scratch.literal += static_cast<char>(m_cur.byte);
        Advance();
        // Any meta token also ends the run.
        while (!m_cur.meta) {
            // A byte that a quantifier follows becomes an atom of its own.
            if (m_next.IsMeta('{') || m_next.IsMeta('?') || m_next.IsMeta('*') ||
                m_next.IsMeta('+'))
                break;
            // For "abc*" the run is "ab", and 'c' is left to become the atom of the repeat.
            m_scratch.literal += static_cast<char>(m_cur.byte);
            Advance();
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(
            m_program.arena.CopyArray(m_scratch.literal.data(), m_scratch.literal.size()));
        // The bytes are stored as written; case folding and direction travel as flags on the node.
        return Make<LiteralNode>(bytes, static_cast<int>(m_scratch.literal.size()),
                                 (opts & RightToLeft) != 0, (opts & IgnoreCase) != 0);
    }

    // "{" ... "}" as: white space, a number, white space, then optionally "," white space, a
    // number. A number has at most three digits; a fourth digit ends the reading.
    static void ReadBraces(std::string_view text, int& min, int& max) {
        std::size_t i = 0;
        auto skipSpace = [&] {
            while (i < text.size() && base::IsAsciiSpace(text[i])) ++i;
        };
        auto readNumber = [&](int& value) {
            int digits = 0;
            value = 0;
            while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '9') {
                value = value * 10 + (text[i++] - '0');
                ++digits;
            }
            return digits;
        };
        // Examples: "{3}" gives 3 and 3; "{2,}" gives 2 and kUnbounded; "{1234}" reads 123 and
        // ignores the rest.
        skipSpace();
        // No leading number, as in "{,3}" or "{}", gives 0 and 0, which ParseQuantifier turns into
        // the empty node.
        if (readNumber(min) == 0) {
            min = max = 0;
            return;
        }
        max = min;
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') return;  // the rest is ignored
        skipSpace();
        if (i < text.size() && text[i] == ',') {
            ++i;
            skipSpace();
            if (readNumber(max) == 0) max = kUnbounded;
        }
        // A maximum below the minimum is raised to it, so "{5,2}" means exactly five.
        if (max < min) max = min;
    }

    PatternNode* ParseQuantifier(PatternNode* atom) {
        int min = 0;
        int max = kUnbounded;
        switch (m_cur.byte) {
            case '+':
                min = 1;
                break;
            case '?':
                max = 1;
                break;
            case '{': {
                std::string text;
                Advance();
                // The content is gathered up to a meta '}' or the end of the pattern.
                while (!m_cur.IsEnd() && !m_cur.IsMeta('}')) {
                    text += static_cast<char>(m_cur.byte);
                    Advance();
                }
                ReadBraces(text, min, max);
                break;
            }
            default:
                break;  // "*"
        }
        Advance();  // the quantifier, or the closing "}"
        if (min == max) {
            // A lazy or possessive suffix changes nothing for a fixed count, so it is consumed and
            // dropped.
            if (m_cur.IsMeta('?') || m_cur.IsMeta('+')) Advance();
            if (max == 0) return Empty();  // "x{0}" and "x{}": the atom disappears
            return Make<RepeatExactNode>(atom, min);
        }
        if (m_cur.IsMeta('?')) {
            Advance();
            // Repeat nodes take the count beyond the minimum. "x{2,5}?" is lazy with minimum 2 and
            // 3 extra; "x*" is greedy with 0 and kUnbounded extra.
            return Make<RepeatLazyNode>(atom, min, max - min);
        }
        if (m_cur.IsMeta('+')) {
            Advance();
            return Make<RepeatPossessiveNode>(atom, min, max - min);
        }
        return Make<RepeatGreedyNode>(atom, min, max - min);
    }

    // ---- Classes ----

    static int PredefinedFor(unsigned char letter) {
        switch (letter) {
            case 'w':
                return kWord;
            case 'W':
                return kNotWord;
            case 's':
                return kSpace;
            case 'S':
                return kNotSpace;
            case 'd':
                return kDigit;
            case 'D':
                return kNotDigit;
            default:
                return -1;
        }
    }

    PatternNode* ParseClass(unsigned opts) {
        const bool rtl = (opts & RightToLeft) != 0;
        // DotAll is settled at parse time: without it, '.' uses the set that lacks '\n'.
        if (m_cur.IsMeta('.')) {
            Advance();
            return PredefinedClass((opts & DotAll) ? kAny : kAnyButNewline, rtl);
        }
        const int predefined = PredefinedFor(m_cur.byte);
        if (predefined >= 0) {
            Advance();
            return PredefinedClass(predefined, rtl);
        }
        // A '[' followed by a ':' makes "[:name:]" a class of its own; any other '[' opens a
        // bracket expression.
        if (m_next.IsMeta(':')) {
            std::string_view label;
            const ByteSet set = ParseNamedClass(label);
            return Make<CharClassNode>(set, rtl, CharClassNode::Flavor::Named, label);
        }
        return ParseBracket(opts);
    }

    // At a meta "[" followed by a meta ":": the name runs from the ":" to the next meta "]".
    ByteSet ParseNamedClass(std::string_view& label) {
        // The collected name runs from the ':' up to the ']', for example ":alpha:" or ":^digit:".
        Advance();  // the "["
        std::string name;
        while (!m_cur.IsEnd() && !m_cur.IsMeta(']')) {
            name += static_cast<char>(m_cur.byte);
            Advance();
        }
        if (m_cur.IsMeta(']')) Advance();
        // A '^' right after the opening ':' negates the class, and the body starts after it.
        const bool negated = name.size() > 1 && name[1] == '^';
        const std::string_view body = std::string_view(name).substr(negated ? 2 : 1);
        ByteSet set;
        label = Keep(name);
        for (const NamedClassDef& def : kNamedClasses) {
            const std::size_t n = std::strlen(def.name);
            // The first table entry that is a prefix of the body wins. Text after the entry's
            // closing ':' is not checked.
            if (body.size() >= n && body.compare(0, n, def.name) == 0) {
                // Only ASCII bytes are tested, so 0x80-0xFF become members only through negation.
                for (int b = 0; b < 0x80; ++b) {
                    if (def.test(b)) set.Add(static_cast<unsigned char>(b));
                }
                if (negated) set.Invert();
                return set;
            }
        }
        return set;  // an unknown name never matches
    }

    PatternNode* ParseBracket(unsigned opts) {
        const bool rtl = (opts & RightToLeft) != 0;
        Advance();  // the "["
        bool negated = false;
        // Only a meta '^' in first place negates the class.
        if (m_cur.IsMeta('^')) {
            negated = true;
            Advance();
        }
        ByteSet direct;  // ranges and single bytes: folded under IgnoreCase
        ByteSet nested;  // named and predefined classes: never folded
        if (m_cur.IsMeta(']')) {
            Advance();  // "[]" holds nothing, "[^]" everything
        } else {
            while (!m_cur.IsEnd() && !m_cur.IsMeta(']')) {
                // Only meta class letters add a predefined set; a non-meta 'w' is just a byte.
                const int predefined = m_cur.meta ? PredefinedFor(m_cur.byte) : -1;
                if (predefined >= 0) {
                    nested.AddAll(PredefinedSet(predefined, rtl));
                    Advance();
                } else if (m_cur.IsMeta('[') && m_next.IsMeta(':')) {
                    std::string_view label;
                    nested.AddAll(ParseNamedClass(label));
                } else if (m_next.IsMeta('-') && !m_next2.meta) {
                    AddSignedRange(direct, m_cur.byte, m_next2.byte);
                    Advance();
                    Advance();
                    Advance();
                } else {
                    direct.Add(m_cur.byte);
                    Advance();
                }
            }
            if (m_cur.IsMeta(']')) Advance();
        }
        // Only the direct part is folded. Under IgnoreCase, "[A-Z]" takes both cases, while
        // "[[:upper:]]" keeps uppercase only.
        if (opts & IgnoreCase) FoldLetters(direct);
        ByteSet set = direct;
        set.AddAll(nested);
        // Negation comes last, after folding and merging, so "[^a]" under IgnoreCase excludes both
        // 'a' and 'A'.
        if (negated) set.Invert();
        return Make<CharClassNode>(set, rtl, CharClassNode::Flavor::Bracket, std::string_view{});
    }

    // ---- Anchors and back-references ----

    PatternNode* ParseAnchor(unsigned opts) {
        const unsigned char letter = m_cur.byte;
        Advance();
        // MultiLine only affects '^' and '$'; "\A", "\z" and "\Z" keep one meaning.
        const bool multiLine = (opts & MultiLine) != 0;
        switch (letter) {
            case '^':
                return Make<AnchorNode>(multiLine ? AnchorType::LineStart : AnchorType::TextStart,
                                        true);
            case '$':
                return Make<AnchorNode>(multiLine ? AnchorType::LineEnd : AnchorType::TextEnd,
                                        true);
            case 'A':
                return Make<AnchorNode>(AnchorType::TextStart, true);
            case 'z':
                return Make<AnchorNode>(AnchorType::TextEnd, true);
            case 'Z':
                return Make<AnchorNode>(AnchorType::TextEndOrFinalBreak, true);
            case 'b':
                return Make<AnchorNode>(AnchorType::WordBoundary, true);
            case 'B':
                return Make<AnchorNode>(AnchorType::WordBoundary, false);
            default:  // "\G"
                // Without GlobalAnchor, "\G" imposes nothing and becomes the empty node.
                if (opts & GlobalAnchor) return Make<ContinueAnchorNode>();
                return Empty();
        }
    }

    int ReadDigitTokens() {
        int number = 0;
        // At most three digit tokens are read, so "\1234" refers to group 123 and the '4' becomes
        // a literal.
        for (int digits = 0; digits < 3 && IsDigitToken(m_cur); ++digits) {
            number = number * 10 + (m_cur.byte - '0');
            Advance();
        }
        return number;
    }

    PatternNode* ParseBackReference(unsigned opts) {
        const unsigned char letter = m_cur.byte;
        Advance();
        int number = 0;
        std::string_view name;
        // A backslash form, or a letter directly followed by digits, reads a number. A "<" or "'"
        // reads a name. Anything else keeps number 0.
        if (letter == '\\' || IsDigitToken(m_cur)) {
            number = ReadDigitTokens();
        } else if (m_cur.byte == '<' || m_cur.byte == '\'') {
            Advance();
            name = CollectName();
            // "\k<3>" becomes group 3 here; a non-numeric name leaves the node kUnresolved.
            if (!NumericName(name, number)) number = BackReferenceNode::kUnresolved;
        }
        auto* node = Make<BackReferenceNode>(number, (opts & RightToLeft) != 0,
                                             (opts & IgnoreCase) != 0, name);
        // Only nodes still marked kUnresolved are listed in namedReferences; numbered ones are
        // complete when made.
        if (number == BackReferenceNode::kUnresolved) m_parsed.namedReferences.push_back(node);
        return node;
    }

    // ---- Groups ----

    PatternNode* ParseGroup(unsigned& opts) {
        // Past kMaxNesting the rest of the pattern is dropped. Truncate makes every later token
        // the end, so every open rule unwinds at once; m_depth is not raised for this group.
        if (m_depth >= PatternMatcher::kMaxNesting) {
            Truncate();
            return Empty();
        }
        ++m_depth;
        Advance();  // the "("
        PatternNode* node;
        if (!m_cur.IsMeta('?')) {
            // The number is taken before the body is parsed, so outer groups number first: in
            // "((a)b)" the outer group is 1 and the inner is 2.
            const int number = static_cast<int>(m_parsed.plainGroups.size());
            // A placeholder reserves the number; it is replaced once the group's node exists.
            m_parsed.plainGroups.push_back(nullptr);
            PatternNode* body = ParseAlternation(opts);
            node = CaptureGroup(number, {}, body, (opts & RightToLeft) != 0);
            m_parsed.plainGroups[number] = node;
        } else {
            Advance();  // the "?"
            node = ParseGroupForm(opts);
        }
        Advance();  // the closing ")", whatever stands there
        --m_depth;
        return node;
    }

    PatternNode* ParseGroupForm(unsigned& opts) {
        // "(?(" starts a conditional.
        if (m_cur.IsMeta('(')) return ParseConditional(opts);
        if (!m_cur.meta) {
            const unsigned char b = m_cur.byte;
            switch (b) {
                case ':':
                    Advance();
                    return ParseAlternation(opts);
                case '=':
                case '!': {
                    Advance();
                    // Look-ahead bodies match left to right even inside right-to-left parts;
                    // look-behind bodies below always match right to left.
                    PatternNode* body = ParseAlternation(opts & ~RightToLeft);
                    return Make<LookaroundNode>(body, b == '=', false);
                }
                case '<':
                    // Tells "(?<=" and "(?<!" apart from a named group "(?<name>".
                    if (m_next.Is('=', false) || m_next.Is('!', false)) {
                        const bool positive = m_next.byte == '=';
                        Advance();
                        Advance();
                        PatternNode* body = ParseAlternation(opts | RightToLeft);
                        return Make<LookaroundNode>(body, positive, true);
                    }
                    Advance();
                    return ParseNamedGroup(opts);
                case '\'':
                    Advance();
                    return ParseNamedGroup(opts);
                case 'P':
                    if (m_next.byte == '<' || m_next.byte == '\'') {
                        Advance();
                        Advance();
                        return ParseNamedGroup(opts);
                    }
                    // A 'P' not followed by a name opener falls through to an option switch.
                    break;
                case '>':
                    Advance();
                    return Make<AtomicGroupNode>(ParseAlternation(opts));
                case 'R':
                    Advance();
                    return ParseRecursion(true);
                default:
                    // For the "(?12)" form, the digit is left in place for ParseRecursion to read.
                    if (b >= '0' && b <= '9') return ParseRecursion(false);
                    break;
            }
        }
        return ParseOptionSwitch(opts);
    }

    PatternNode* ParseNamedGroup(unsigned opts) {
        std::string_view name = CollectName();
        int number = -1;
        // "(?<7>x)" becomes group 7 with no name. "(?<12345>x)" is above kMaxExplicitGroup, so it
        // keeps "12345" as its name with number -1.
        const bool explicitNumber = NumericName(name, number) && number <= kMaxExplicitGroup;
        if (explicitNumber) {
            name = {};
        } else {
            number = -1;
        }
        PatternNode* body = ParseAlternation(opts);
        CaptureMarkNode* open;
        CaptureMarkNode* close;
        PatternNode* node =
            CaptureGroup(number, name, body, (opts & RightToLeft) != 0, &open, &close);
        // Every named form is recorded together with both of its marks, whether or not it has a
        // number.
        m_parsed.namedGroups.push_back({node, open, close, name, number, explicitNumber});
        return node;
    }

    PatternNode* ParseRecursion(bool afterR) {
        int number = 0;
        std::string_view name;
        // "(?R<name>)" with a numeric name gives that number; any other name gives kByName.
        if (afterR && (m_cur.byte == '<' || m_cur.byte == '\'')) {
            Advance();
            name = CollectName();
            if (!NumericName(name, number)) number = RecursionNode::kByName;
        } else {
            std::string text;
            while (!m_cur.IsEnd() && !m_cur.IsMeta(')')) {
                text += static_cast<char>(m_cur.byte);
                Advance();
            }
            // "(?R)" collects nothing and gives 0, and entry 0 of plainGroups is the top node.
            // "(?12)" gives 12.
            number = LeadingNumber(text);
        }
        auto* node = Make<RecursionNode>(number, name);
        m_parsed.recursions.push_back(node);
        return node;
    }

    PatternNode* ParseOptionSwitch(unsigned& opts) {
        // Changes go to a copy; they reach the caller's opts only in the "(?i)" form below.
        unsigned switched = opts;
        bool clearing = false;
        for (;;) {
            if (m_cur.IsEnd() || m_cur.IsMeta(')')) {
                opts = switched;  // holds for the rest of the enclosing alternation
                return Empty();
            }
            if (m_cur.byte == ':') {
                Advance();
                // "(?i:x)" applies the switched options to x only; the caller's opts stay as they
                // were.
                return ParseAlternation(switched);
            }
            if (m_cur.IsMeta('(')) return ParseAlternation(switched);
            unsigned bit = 0;
            switch (m_cur.byte) {
                case 'i':
                case 'I':
                    bit = IgnoreCase;
                    break;
                case 'm':
                case 'M':
                    bit = MultiLine;
                    break;
                case 's':
                case 'S':
                    bit = DotAll;
                    break;
                case 'g':
                case 'G':
                    bit = GlobalAnchor;
                    break;
                case '-':
                    // Once '-' is seen, every later letter clears: "(?i-ms)" sets IgnoreCase and
                    // clears MultiLine and DotAll.
                    clearing = true;
                    break;
                // Unknown letters leave bit 0, so they change nothing.
                default:
                    break;
            }
            if (clearing) {
                switched &= ~bit;
            } else {
                switched |= bit;
            }
            Advance();
        }
    }

    PatternNode* ParseConditional(unsigned opts) {
        PatternNode* assertion = nullptr;
        int group = ConditionalNode::kAssertion;
        std::string_view name;
        bool waitsForName = false;
        // In "(?(?=x)a|b)" the condition is parsed as an ordinary group, here a look-ahead.
        if (m_next.IsMeta('?')) {
            assertion = ParseGroup(opts);
        } else {
            Advance();  // the "(" of the condition
            // The condition's text is cut from the pattern between token offsets so it can be
            // tested as a number or kept as a name.
            const int nameStart = m_cur.offset;
            PatternNode* condition = ParseAlternation(opts & ~RightToLeft);
            name = m_program.pattern.substr(nameStart, std::max(0, m_cur.offset - nameStart));
            Advance();  // its ")"
            int number = 0;
            // "(?(2)a|b)" tests group 2 and needs no assertion.
            if (NumericName(name, number)) {
                group = number;
            } else {
                // Any other condition becomes a positive look-ahead on its parsed body, and the
                // node is listed in namedConditionals under its name.
                assertion = Make<LookaroundNode>(condition, true, false);
                waitsForName = true;
            }
        }
        unsigned branchOpts = opts;
        // The yes branch is a single alternative; everything after the next '|' is the no branch,
        // so "(?(1)a|b|c)" has yes "a" and no "b|c". branchOpts is shared, so a switch in the yes
        // branch carries into the no branch.
        PatternNode* yes = ParseAlternative(branchOpts);
        PatternNode* no = nullptr;
        if (m_cur.IsMeta('|')) {
            Advance();
            no = ParseAlternation(branchOpts);
        }
        auto* node = Make<ConditionalNode>(group, name, assertion, yes, no);
        if (waitsForName) m_parsed.namedConditionals.push_back(node);
        return node;
    }

    Program& m_program;
    ParsedPattern& m_parsed;
    PatternLexer m_lexer;
    PatternToken m_cur, m_next, m_next2;
    bool m_truncated = false;
    int m_depth = 0;
    ParseScratch& m_scratch;
    PatternNode* m_empty = nullptr;
    CharClassNode* m_predefined[2][8] = {};
};

}  // namespace

void ParsePattern(Program& program, ParsedPattern& parsed) {
    // Each call builds a fresh parser; only the thread's scratch lists carry over from earlier
    // calls.
    PatternParser parser(program, parsed);
    parser.Parse();
}

}  // namespace kelvo::regex_detail
