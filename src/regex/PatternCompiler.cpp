// The pattern compiler: recursive descent over a window of three tokens (current, next and the
// one after next), then name resolution, then two passes that only make searching faster
// without changing any result (the literal that follows a repeat, and the bytes a match can
// start with).
//
// The compiler never rejects a pattern: every malformed construct has a fixed reading, and a
// pattern nested deeper than PatternMatcher::kMaxNesting is read as if it ended there.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "regex/PatternLexer.h"
#include "regex/PatternProgram.h"

namespace kelvo::regex_detail {

namespace {

constexpr int kUnbounded = RepeatNode::kUnbounded;
// A group numbered by a numeric name above this keeps the name instead: the capture index of
// every attempt is as long as the highest group number, so the number is bounded.
constexpr int kMaxExplicitGroup = 9999;
constexpr long kNumberCap = 100000000;  // digits beyond this do not make a number any larger

bool IsDigitToken(const PatternToken& t) { return !t.meta && t.byte >= '0' && t.byte <= '9'; }

bool IsSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// A name made only of digits (white space around allowed) is a group number.
bool NumericName(std::string_view name, int& number) {
    std::size_t i = 0;
    while (i < name.size() && IsSpace(name[i])) ++i;
    const std::size_t first = i;
    long value = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') {
        if (value < kNumberCap) value = value * 10 + (name[i] - '0');
        ++i;
    }
    if (i == first) return false;
    while (i < name.size() && IsSpace(name[i])) ++i;
    if (i != name.size()) return false;
    number = static_cast<int>(value);
    return true;
}

// `text` read as a number: leading white space, a sign, digits (0 without digits), kept in range.
int LeadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < kNumberCap) value = value * 10 + (text[i] - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

// The predefined classes, in the order of the compiler's cache.
enum Predefined { kAny, kAnyButNewline, kWord, kNotWord, kSpace, kNotSpace, kDigit, kNotDigit };
constexpr const char* kPredefinedLabels[] = {".s", ".", "\\w", "\\W", "\\s", "\\S", "\\d", "\\D"};

ByteSet PredefinedSet(int which, bool rtl) {
    ByteSet s;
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

// The classifications of "[:name:]" classes over ASCII; bytes 0x80-0xFF belong to none.
struct NamedClassDef {
    const char* name;
    int (*test)(int);
};
int IsBlank(int c) { return c == ' ' || c == '\t'; }
int IsAscii(int c) { return c >= 0 && c < 0x80; }
constexpr NamedClassDef kNamedClasses[] = {
    {"alnum:", [](int c) { return std::isalnum(c); }},
    {"alpha:", [](int c) { return std::isalpha(c); }},
    {"ascii:", IsAscii},
    {"cntrl:", [](int c) { return std::iscntrl(c); }},
    {"digit:", [](int c) { return std::isdigit(c); }},
    {"graph:", [](int c) { return std::isgraph(c); }},
    {"lower:", [](int c) { return std::islower(c); }},
    {"print:", [](int c) { return std::isprint(c); }},
    {"punct:", [](int c) { return std::ispunct(c); }},
    {"space:", [](int c) { return std::isspace(c); }},
    {"upper:", [](int c) { return std::isupper(c); }},
    {"xdigit:", [](int c) { return std::isxdigit(c); }},
    {"blank:", IsBlank},
};

// Adds the bytes from `lo` to `hi` compared as signed 8-bit values: bytes 0x80-0xFF order below
// 0x00-0x7F, so a range from below 0x80 to 0x80 or above holds nothing.
void AddSignedRange(ByteSet& set, unsigned char lo, unsigned char hi) {
    for (int s = static_cast<signed char>(lo); s <= static_cast<signed char>(hi); ++s)
        set.Add(static_cast<unsigned char>(s));
}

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

class PatternCompiler {
public:
    PatternCompiler(Program& program, const unsigned char* pattern, int length)
        : m_program(program), m_lexer(pattern, length, program.options & FreeSpacing) {
        m_cur = m_lexer.Next();
        m_next = m_lexer.Next();
        m_next2 = m_lexer.Next();
        m_scratch.clear();
        m_literal.clear();
        m_plainGroups.assign(1, nullptr);  // entry 0: the top node, set after parsing
    }

    void Compile() {
        m_program.top = ParseAlternation(m_program.options);
        m_plainGroups[0] = m_program.top;
        ResolveNames();
        if (!m_hasRecursion) AssignFollow(m_program.top, nullptr);
        if (!(m_program.options & RightToLeft)) BuildPrefilter();
    }

private:
    struct NamedGroup {
        PatternNode* node;
        CaptureMarkNode* open;
        CaptureMarkNode* close;
        std::string_view name;
        int number;  // -1 until resolved
        bool explicitNumber;
    };

    // ---- Token window ----

    void Advance() {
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
        return m_cur.IsEnd() || m_cur.IsMeta('|') || m_cur.IsMeta(')');
    }

    // Collects token bytes up to a ">" or "'" (skipped) or the end.
    std::string_view CollectName() {
        std::string name;
        while (!m_cur.IsEnd() && m_cur.byte != '>' && m_cur.byte != '\'') {
            name += static_cast<char>(m_cur.byte);
            Advance();
        }
        if (!m_cur.IsEnd()) Advance();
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
        if (!m_empty) m_empty = Make<EmptyNode>();
        return m_empty;
    }

    CharClassNode* PredefinedClass(int which, bool rtl) {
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
        list.count = static_cast<int>(m_scratch.size() - mark);
        list.items = m_program.arena.CopyArray(m_scratch.data() + mark, m_scratch.size() - mark);
        m_scratch.resize(mark);
        return list;
    }

    PatternNode* CaptureGroup(int number, std::string_view name, PatternNode* body, bool rtl,
                              CaptureMarkNode** openOut = nullptr,
                              CaptureMarkNode** closeOut = nullptr) {
        auto* open = Make<CaptureMarkNode>(number, false, name);
        auto* close = Make<CaptureMarkNode>(number, true, std::string_view{});
        // Right to left, the sequence matches its last child first: that must be the opening.
        PatternNode* items[3] = {rtl ? close : open, body, rtl ? open : close};
        NodeList list{m_program.arena.CopyArray(items, 3), 3};
        if (openOut) *openOut = open;
        if (closeOut) *closeOut = close;
        return Make<SequenceNode>(list, rtl);
    }

    // ---- Grammar ----

    PatternNode* ParseAlternation(unsigned opts) {
        if (m_cur.IsEnd()) return Empty();
        const std::size_t mark = m_scratch.size();
        PatternNode* first = ParseAlternative(opts);
        m_scratch.push_back(first);
        while (m_cur.IsMeta('|')) {
            Advance();
            PatternNode* next = ParseAlternative(opts);
            m_scratch.push_back(next);
        }
        if (m_scratch.size() - mark == 1) {
            m_scratch.resize(mark);
            return first;
        }
        return Make<AlternationNode>(TakeList(mark));
    }

    PatternNode* ParseAlternative(unsigned& opts) {
        if (AtAlternativeEnd()) return Empty();
        const std::size_t mark = m_scratch.size();
        while (!AtAlternativeEnd()) {
            PatternNode* item = ParseQuantified(opts);
            m_scratch.push_back(item);
        }
        if (m_scratch.size() - mark == 1) {
            PatternNode* only = m_scratch.back();
            m_scratch.resize(mark);
            return only;
        }
        return Make<SequenceNode>(TakeList(mark), (opts & RightToLeft) != 0);
    }

    PatternNode* ParseQuantified(unsigned& opts) {
        PatternNode* atom = ParseAtom(opts);
        if (m_cur.IsMeta('*') || m_cur.IsMeta('+') || m_cur.IsMeta('?') || m_cur.IsMeta('{'))
            return ParseQuantifier(atom);
        return atom;
    }

    PatternNode* ParseAtom(unsigned& opts) {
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
        m_literal.clear();
        m_literal += static_cast<char>(m_cur.byte);
        Advance();
        while (!m_cur.meta) {
            // A byte that a quantifier follows becomes an atom of its own.
            if (m_next.IsMeta('{') || m_next.IsMeta('?') || m_next.IsMeta('*') ||
                m_next.IsMeta('+'))
                break;
            m_literal += static_cast<char>(m_cur.byte);
            Advance();
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(
            m_program.arena.CopyArray(m_literal.data(), m_literal.size()));
        return Make<LiteralNode>(bytes, static_cast<int>(m_literal.size()),
                                 (opts & RightToLeft) != 0, (opts & IgnoreCase) != 0);
    }

    // "{" ... "}" as: white space, a number, white space, then optionally "," white space, a
    // number. A number has at most three digits; a fourth digit ends the reading.
    static void ReadBraces(std::string_view text, int& min, int& max) {
        std::size_t i = 0;
        auto skipSpace = [&] {
            while (i < text.size() && IsSpace(text[i])) ++i;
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
        skipSpace();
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
            if (m_cur.IsMeta('?') || m_cur.IsMeta('+')) Advance();
            if (max == 0) return Empty();  // "x{0}" and "x{}": the atom disappears
            return Make<RepeatExactNode>(atom, min);
        }
        if (m_cur.IsMeta('?')) {
            Advance();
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
        if (m_cur.IsMeta('.')) {
            Advance();
            return PredefinedClass((opts & DotAll) ? kAny : kAnyButNewline, rtl);
        }
        const int predefined = PredefinedFor(m_cur.byte);
        if (predefined >= 0) {
            Advance();
            return PredefinedClass(predefined, rtl);
        }
        if (m_next.IsMeta(':')) {
            std::string_view label;
            const ByteSet set = ParseNamedClass(label);
            return Make<CharClassNode>(set, rtl, CharClassNode::Flavor::Named, label);
        }
        return ParseBracket(opts);
    }

    // At a meta "[" followed by a meta ":": the name runs from the ":" to the next meta "]".
    ByteSet ParseNamedClass(std::string_view& label) {
        Advance();  // the "["
        std::string name;
        while (!m_cur.IsEnd() && !m_cur.IsMeta(']')) {
            name += static_cast<char>(m_cur.byte);
            Advance();
        }
        if (m_cur.IsMeta(']')) Advance();
        const bool negated = name.size() > 1 && name[1] == '^';
        const std::string_view body = std::string_view(name).substr(negated ? 2 : 1);
        ByteSet set;
        label = Keep(name);
        for (const NamedClassDef& def : kNamedClasses) {
            const std::size_t n = std::strlen(def.name);
            if (body.size() >= n && body.compare(0, n, def.name) == 0) {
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
        if (opts & IgnoreCase) FoldLetters(direct);
        ByteSet set = direct;
        set.AddAll(nested);
        if (negated) set.Invert();
        return Make<CharClassNode>(set, rtl, CharClassNode::Flavor::Bracket, std::string_view{});
    }

    // ---- Anchors and back-references ----

    PatternNode* ParseAnchor(unsigned opts) {
        const unsigned char letter = m_cur.byte;
        Advance();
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
                if (opts & GlobalAnchor) return Make<ContinueAnchorNode>();
                return Empty();
        }
    }

    int ReadDigitTokens() {
        int number = 0;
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
        if (letter == '\\' || IsDigitToken(m_cur)) {
            number = ReadDigitTokens();
        } else if (m_cur.byte == '<' || m_cur.byte == '\'') {
            Advance();
            name = CollectName();
            if (!NumericName(name, number)) number = BackReferenceNode::kUnresolved;
        }
        auto* node = Make<BackReferenceNode>(number, (opts & RightToLeft) != 0,
                                             (opts & IgnoreCase) != 0, name);
        if (number == BackReferenceNode::kUnresolved) m_namedReferences.push_back(node);
        return node;
    }

    // ---- Groups ----

    PatternNode* ParseGroup(unsigned& opts) {
        if (m_depth >= PatternMatcher::kMaxNesting) {
            Truncate();
            return Empty();
        }
        ++m_depth;
        Advance();  // the "("
        PatternNode* node;
        if (!m_cur.IsMeta('?')) {
            const int number = ++m_maxPlainGroup;
            m_plainGroups.push_back(nullptr);
            PatternNode* body = ParseAlternation(opts);
            node = CaptureGroup(number, {}, body, (opts & RightToLeft) != 0);
            m_plainGroups[number] = node;
        } else {
            Advance();  // the "?"
            node = ParseGroupForm(opts);
        }
        Advance();  // the closing ")", whatever stands there
        --m_depth;
        return node;
    }

    PatternNode* ParseGroupForm(unsigned& opts) {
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
                    PatternNode* body = ParseAlternation(opts & ~RightToLeft);
                    return Make<LookaroundNode>(body, b == '=', false);
                }
                case '<':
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
                    break;
                case '>':
                    Advance();
                    return Make<AtomicGroupNode>(ParseAlternation(opts));
                case 'R':
                    Advance();
                    return ParseRecursion(true);
                default:
                    if (b >= '0' && b <= '9') return ParseRecursion(false);
                    break;
            }
        }
        return ParseOptionSwitch(opts);
    }

    PatternNode* ParseNamedGroup(unsigned opts) {
        std::string_view name = CollectName();
        int number = -1;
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
        m_namedGroups.push_back({node, open, close, name, number, explicitNumber});
        return node;
    }

    PatternNode* ParseRecursion(bool afterR) {
        int number = 0;
        std::string_view name;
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
            number = LeadingNumber(text);
        }
        auto* node = Make<RecursionNode>(number, name);
        m_recursions.push_back(node);
        m_hasRecursion = true;
        return node;
    }

    PatternNode* ParseOptionSwitch(unsigned& opts) {
        unsigned switched = opts;
        bool clearing = false;
        for (;;) {
            if (m_cur.IsEnd() || m_cur.IsMeta(')')) {
                opts = switched;  // holds for the rest of the enclosing alternation
                return Empty();
            }
            if (m_cur.byte == ':') {
                Advance();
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
                    clearing = true;
                    break;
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
        if (m_next.IsMeta('?')) {
            assertion = ParseGroup(opts);
        } else {
            Advance();  // the "(" of the condition
            const int nameStart = m_cur.offset;
            PatternNode* condition = ParseAlternation(opts & ~RightToLeft);
            name = m_program.pattern.substr(nameStart, std::max(0, m_cur.offset - nameStart));
            Advance();  // its ")"
            int number = 0;
            if (NumericName(name, number)) {
                group = number;
            } else {
                assertion = Make<LookaroundNode>(condition, true, false);
                waitsForName = true;
            }
        }
        unsigned branchOpts = opts;
        PatternNode* yes = ParseAlternative(branchOpts);
        PatternNode* no = nullptr;
        if (m_cur.IsMeta('|')) {
            Advance();
            no = ParseAlternation(branchOpts);
        }
        auto* node = Make<ConditionalNode>(group, name, assertion, yes, no);
        if (waitsForName) m_namedConditionals.push_back(node);
        return node;
    }

    // ---- After parsing ----

    // The first named group of that name; groups numbered by a numeric name have no name.
    const NamedGroup* FindNamed(std::string_view name, std::size_t before) const {
        for (std::size_t i = 0; i < before; ++i) {
            const NamedGroup& g = m_namedGroups[i];
            if (GroupNamesEqual(g.name, name)) return &g;
        }
        return nullptr;
    }
    const NamedGroup* FindNamed(std::string_view name) const {
        return FindNamed(name, m_namedGroups.size());
    }

    void ResolveNames() {
        // Named groups share a number per name and are numbered after all plain groups.
        int highest = m_maxPlainGroup;
        for (std::size_t i = 0; i < m_namedGroups.size(); ++i) {
            NamedGroup& g = m_namedGroups[i];
            if (!g.explicitNumber) {
                const NamedGroup* first = FindNamed(g.name, i);
                g.number = first ? first->number : ++highest;
            }
            g.open->SetGroup(g.number);
            g.close->SetGroup(g.number);
        }
        int maxGroup = m_maxPlainGroup;
        for (const NamedGroup& g : m_namedGroups) {
            maxGroup = std::max(maxGroup, g.number);
            m_program.namedGroups.emplace_back(g.name, g.number);
        }
        m_program.maxGroup = maxGroup;

        for (RecursionNode* r : m_recursions) {
            int number = r->Group();
            if (number == RecursionNode::kByName) {
                const NamedGroup* g = FindNamed(r->Name());
                if (!g) continue;  // stays unresolved: matches the empty string
                number = g->number;
                r->SetGroup(number);
            }
            if (number == 0) {
                r->SetTarget(m_program.top);
            } else if (number > 0 && number <= maxGroup) {
                r->SetTarget(GroupNode(number));
            }
        }
        for (BackReferenceNode* b : m_namedReferences) {
            const NamedGroup* g = FindNamed(b->Name());
            b->SetGroup(g ? g->number : BackReferenceNode::kNoSuchName);
        }
        for (ConditionalNode* c : m_namedConditionals) {
            if (const NamedGroup* g = FindNamed(c->Name())) c->TestGroup(g->number);
        }
    }

    // The first group-table entry with `number`: plain groups come before named ones.
    PatternNode* GroupNode(int number) const {
        if (number < static_cast<int>(m_plainGroups.size())) return m_plainGroups[number];
        for (const NamedGroup& g : m_namedGroups) {
            if (g.number == number) return g.node;
        }
        return nullptr;
    }

    // The literal a node must begin with, looking through capture marks, or none.
    static const LiteralNode* LeadingLiteral(const PatternNode* n) {
        if (n->Kind() == NodeKind::Literal) {
            const auto* lit = static_cast<const LiteralNode*>(n);
            return !lit->RightToLeft() && !lit->IgnoreCase() ? lit : nullptr;
        }
        if (n->Kind() != NodeKind::Sequence) return nullptr;
        const auto* seq = static_cast<const SequenceNode*>(n);
        if (seq->RightToLeft()) return nullptr;
        for (int i = 0; i < seq->Children().count; ++i) {
            const PatternNode* child = seq->Children()[i];
            if (child->Kind() != NodeKind::CaptureMark) return LeadingLiteral(child);
        }
        return nullptr;
    }

    // Tells each one-byte repeat which literal must stand right after it, where that is known
    // for every way the repeat can be reached. Skipped for patterns with recursion, where a
    // group can be reached from more than one place.
    void AssignFollow(PatternNode* n, const LiteralNode* follow) {
        switch (n->Kind()) {
            case NodeKind::Sequence: {
                auto* seq = static_cast<SequenceNode*>(n);
                const NodeList& children = seq->Children();
                const LiteralNode* f = seq->RightToLeft() ? nullptr : follow;
                for (int i = children.count - 1; i >= 0; --i) {
                    AssignFollow(children[i], f);
                    if (seq->RightToLeft()) continue;
                    if (const LiteralNode* lead = LeadingLiteral(children[i])) {
                        f = lead;
                    } else if (children[i]->Kind() != NodeKind::CaptureMark) {
                        f = nullptr;
                    }
                }
                break;
            }
            case NodeKind::Alternation: {
                const NodeList& branches = static_cast<AlternationNode*>(n)->Branches();
                for (int i = 0; i < branches.count; ++i) AssignFollow(branches[i], follow);
                break;
            }
            case NodeKind::RepeatExact:
            case NodeKind::RepeatGreedy:
            case NodeKind::RepeatLazy:
            case NodeKind::RepeatPossessive: {
                auto* repeat = static_cast<RepeatNode*>(n);
                repeat->SetFollow(follow);
                AssignFollow(repeat->Child(), nullptr);
                break;
            }
            case NodeKind::Lookaround:
                AssignFollow(static_cast<LookaroundNode*>(n)->Child(), nullptr);
                break;
            case NodeKind::AtomicGroup:
                AssignFollow(static_cast<AtomicGroupNode*>(n)->Child(), nullptr);
                break;
            case NodeKind::Conditional: {
                auto* cond = static_cast<ConditionalNode*>(n);
                for (PatternNode* part : {cond->Assertion(), cond->Yes(), cond->No()}) {
                    if (part) AssignFollow(part, nullptr);
                }
                break;
            }
            default:
                break;
        }
    }

    // The bytes a match of `n` can start with, and whether it can match the empty string.
    struct FirstBytes {
        ByteSet set;
        bool nullable = false;
        bool unknown = false;
    };

    static FirstBytes First(const PatternNode* n) {
        FirstBytes r;
        switch (n->Kind()) {
            case NodeKind::Literal: {
                const auto* lit = static_cast<const LiteralNode*>(n);
                if (lit->RightToLeft()) return Unknown();
                const unsigned char b = lit->Bytes()[0];
                r.set.Add(b);
                if (lit->IgnoreCase() && std::isalpha(b)) {
                    r.set.Add(static_cast<unsigned char>(std::tolower(b)));
                    r.set.Add(static_cast<unsigned char>(std::toupper(b)));
                }
                return r;
            }
            case NodeKind::CharClass: {
                const auto* cls = static_cast<const CharClassNode*>(n);
                if (cls->RightToLeft()) return Unknown();
                r.set = cls->Set();
                return r;
            }
            case NodeKind::Sequence: {
                const auto* seq = static_cast<const SequenceNode*>(n);
                if (seq->RightToLeft()) return Unknown();
                for (int i = 0; i < seq->Children().count; ++i) {
                    const FirstBytes f = First(seq->Children()[i]);
                    if (f.unknown) return f;
                    r.set.AddAll(f.set);
                    if (!f.nullable) return r;
                }
                r.nullable = true;
                return r;
            }
            case NodeKind::Alternation: {
                const NodeList& branches = static_cast<const AlternationNode*>(n)->Branches();
                r.nullable = branches.count == 0;
                for (int i = 0; i < branches.count; ++i) {
                    const FirstBytes f = First(branches[i]);
                    if (f.unknown) return f;
                    r.set.AddAll(f.set);
                    r.nullable = r.nullable || f.nullable;
                }
                return r;
            }
            case NodeKind::RepeatExact:
            case NodeKind::RepeatGreedy:
            case NodeKind::RepeatLazy:
            case NodeKind::RepeatPossessive: {
                const auto* repeat = static_cast<const RepeatNode*>(n);
                r = First(repeat->Child());
                if (repeat->Min() == 0) r.nullable = true;
                return r;
            }
            case NodeKind::AtomicGroup:
                return First(static_cast<const AtomicGroupNode*>(n)->Child());
            case NodeKind::Empty:
            case NodeKind::CaptureMark:
            case NodeKind::Anchor:
            case NodeKind::ContinueAnchor:
            case NodeKind::Lookaround:
                r.nullable = true;
                return r;
            default:  // back-references, recursion, conditionals
                return Unknown();
        }
    }

    static FirstBytes Unknown() {
        FirstBytes r;
        r.unknown = true;
        r.nullable = true;
        return r;
    }

    void BuildPrefilter() {
        const FirstBytes first = First(m_program.top);
        if (first.unknown || first.nullable || first.set.IsFull()) return;
        Prefilter& p = m_program.prefilter;
        const LiteralNode* lead = LeadingLiteral(m_program.top);
        if (lead && lead->Length() >= 2) {
            p.kind = Prefilter::Kind::Literal;
            p.literal = lead->Bytes();
            p.literalLength = lead->Length();
        } else if (first.set.Count() == 1) {
            p.kind = Prefilter::Kind::Byte;
            p.byte = static_cast<unsigned char>(first.set.Single());
        } else {
            p.kind = Prefilter::Kind::Set;
            p.set = first.set;
            if (first.set.Count() <= static_cast<int>(Prefilter::kMaxMemchrBytes)) {
                for (int b = 0; b < 256; ++b) {
                    if (first.set.Has(static_cast<unsigned char>(b)))
                        p.setBytes += static_cast<char>(b);
                }
            }
        }
    }

    Program& m_program;
    PatternLexer m_lexer;
    PatternToken m_cur, m_next, m_next2;
    bool m_truncated = false;
    int m_depth = 0;

    // Work lists of the parse. Patterns are compiled often and one at a time per thread, so the
    // lists live on with the thread and keep their capacity from one compilation to the next.
    static thread_local std::vector<PatternNode*> m_scratch;  // items of sequences being built
    static thread_local std::string m_literal;
    PatternNode* m_empty = nullptr;
    CharClassNode* m_predefined[2][8] = {};

    int m_maxPlainGroup = 0;
    static thread_local std::vector<PatternNode*> m_plainGroups;  // group table entries 0..n
    std::vector<NamedGroup> m_namedGroups;
    std::vector<RecursionNode*> m_recursions;
    std::vector<BackReferenceNode*> m_namedReferences;
    std::vector<ConditionalNode*> m_namedConditionals;
    bool m_hasRecursion = false;
};

thread_local std::vector<PatternNode*> PatternCompiler::m_scratch;
thread_local std::string PatternCompiler::m_literal;
thread_local std::vector<PatternNode*> PatternCompiler::m_plainGroups;

}  // namespace

bool GroupNamesEqual(std::string_view a, std::string_view b) {
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

void CompilePattern(Program& program, const unsigned char* pattern, int length, unsigned options) {
    const auto* copy = program.arena.CopyArray(pattern, length);
    program.pattern = {reinterpret_cast<const char*>(copy), static_cast<std::size_t>(length)};
    program.options = options;
    PatternCompiler compiler(program, copy ? copy : reinterpret_cast<const unsigned char*>(""),
                             length);
    compiler.Compile();
}

}  // namespace kelvo::regex_detail
