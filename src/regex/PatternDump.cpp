// SPDX-License-Identifier: GPL-3.0-or-later
// Dump: a readable form of the compiled node graph, for tests and for people writing rules.
//   lit"ab"  lit<"ab" (right to left)  lit/i"ab" (ignoring case)
//   class[0-9]  class[^\n]  class(\d)  named(:alpha:)
//   seq(a, b)  alt(a | b)  open1 close1
//   greedy{0,inf}(x)  lazy{1,3}(x)  poss{0,1}(x)  exact{2}(x)
//   ahead(x) !ahead(x) behind(x) !behind(x)  atomic(x)  recurse(1)  cond(1, yes, no)
//   anchor(^) anchor($) ... \G  backref(1)  empty
#include <cstdio>

#include "regex/PatternNodes.h"

namespace kelvo::regex_detail {

namespace {

void AppendByte(std::string& out, unsigned char b) {
    // Printable ASCII is written as it stands, except the quote and the backslash. Every other
    // byte is written as \x with two uppercase hex digits, so byte 10 prints as \x0A and no bare
    // quote can end a lit"..." early.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
        out += static_cast<char>(b);
    } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", b);
        out += buf;
    }
}

void AppendRanges(std::string& out, const ByteSet& set) {
    // Each maximal run of member bytes is printed once: a run of one byte as that byte, and a
    // longer run as first-last. For example the digits plus 'a' print as 0-9a.
    for (int b = 0; b < 256;) {
        if (!set.Has(static_cast<unsigned char>(b))) {
            ++b;
            continue;
        }
        int e = b;
        while (e + 1 < 256 && set.Has(static_cast<unsigned char>(e + 1))) ++e;
        AppendByte(out, static_cast<unsigned char>(b));
        if (e > b) {
            out += '-';
            AppendByte(out, static_cast<unsigned char>(e));
        }
        b = e + 1;
    }
}

void AppendList(std::string& out, const NodeList& list, const char* separator) {
    for (int i = 0; i < list.count; ++i) {
        if (i) out += separator;
        list[i]->Dump(out);
    }
}

}  // namespace

void EmptyNode::Dump(std::string& out) const { out += "empty"; }

void LiteralNode::Dump(std::string& out) const {
    out += "lit";
    if (m_rtl) out += '<';
    if (m_icase) out += "/i";
    out += '"';
    for (int i = 0; i < m_length; ++i) AppendByte(out, m_bytes[i]);
    out += '"';
}

void CharClassNode::Dump(std::string& out) const {
    if (m_flavor == Flavor::Predefined) {
        out += "class(";
        out += m_label;
        out += ')';
    } else if (m_flavor == Flavor::Named) {
        out += "named(";
        out += m_label;
        out += ')';
    } else {
        ByteSet complement = m_set;
        complement.Invert();
        out += "class[";
        // Whichever of the set and its complement has fewer members is printed, the complement
        // with a leading ^. Every byte but newline prints as class[^\x0A]. When the two counts are
        // equal, the set itself is printed.
        if (complement.Count() < m_set.Count()) {
            out += '^';
            AppendRanges(out, complement);
        } else {
            AppendRanges(out, m_set);
        }
        out += ']';
    }
    // For classes the right-to-left mark follows the closing bracket, whereas literals and
    // sequences carry it right after their name.
    if (m_rtl) out += '<';
}

void SequenceNode::Dump(std::string& out) const {
    out += m_rtl ? "seq<(" : "seq(";
    AppendList(out, m_children, ", ");
    out += ')';
}

void AlternationNode::Dump(std::string& out) const {
    out += "alt(";
    AppendList(out, m_branches, " | ");
    out += ')';
}

void RepeatNode::DumpRepeat(std::string& out, const char* kind) const {
    out += kind;
    out += '{';
    out += std::to_string(m_min);
    // "exact" with no extra prints only its minimum, as in exact{2}. Every other kind always
    // prints an upper bound.
    if (m_extra > 0 || std::string_view(kind) != "exact") {
        out += ',';
        // The upper bound prints as inf when `m_extra` is kUnbounded or kUnbounded minus `m_min`.
        // Otherwise it is `m_min + m_extra` summed as long, so min 1 with extra 2 prints
        // lazy{1,3}.
        out += m_extra == kUnbounded - m_min || m_extra == kUnbounded
                   ? std::string("inf")
                   : std::to_string(static_cast<long>(m_min) + m_extra);
    }
    out += "}(";
    m_child->Dump(out);
    out += ')';
}

void RepeatExactNode::Dump(std::string& out) const { DumpRepeat(out, "exact"); }
void RepeatGreedyNode::Dump(std::string& out) const { DumpRepeat(out, "greedy"); }
void RepeatLazyNode::Dump(std::string& out) const { DumpRepeat(out, "lazy"); }
void RepeatPossessiveNode::Dump(std::string& out) const { DumpRepeat(out, "poss"); }

void LookaroundNode::Dump(std::string& out) const {
    if (!m_positive) out += '!';
    out += m_behind ? "behind(" : "ahead(";
    m_child->Dump(out);
    out += ')';
}

void CaptureMarkNode::Dump(std::string& out) const {
    out += m_closing ? "close" : "open";
    out += std::to_string(m_group);
    // Named groups add their name after the number, as in open2<year>.
    if (!m_name.empty()) {
        // Appended piece by piece: "<" + std::string(...) trips a false -Wrestrict in GCC 12.
        out += '<';
        out += m_name;
        out += '>';
    }
}

void AtomicGroupNode::Dump(std::string& out) const {
    out += "atomic(";
    m_child->Dump(out);
    out += ')';
}

void RecursionNode::Dump(std::string& out) const {
    out += "recurse(";
    // A recursion with no target prints ?. A recursion by a name that no group has keeps no
    // target.
    out += m_target ? std::to_string(m_group) : std::string("?");
    out += ')';
}

void ConditionalNode::Dump(std::string& out) const {
    out += "cond(";
    // A group test prints its number, and otherwise the assertion is printed if there is one. With
    // neither, nothing stands between "cond(" and ", ".
    if (m_group >= 0) {
        out += std::to_string(m_group);
    } else if (m_assertion) {
        m_assertion->Dump(out);
    }
    out += ", ";
    m_yes->Dump(out);
    if (m_no) {
        out += ", ";
        m_no->Dump(out);
    }
    out += ')';
}

void AnchorNode::Dump(std::string& out) const {
    // The anchor type's value indexes this list, so the list's order must match the order of the
    // type.
    static constexpr const char* kNames[] = {"\\A", "\\z", "\\Z", "^", "$", "\\b"};
    // A negative anchor prints with a leading !, as in !anchor(\b).
    if (!m_positive) out += '!';
    out += "anchor(";
    out += kNames[static_cast<int>(m_type)];
    out += ')';
}

void ContinueAnchorNode::Dump(std::string& out) const { out += "\\G"; }

void BackReferenceNode::Dump(std::string& out) const {
    out += "backref";
    if (m_rtl) out += '<';
    if (m_icase) out += "/i";
    out += '(';
    out += std::to_string(m_group);
    out += ')';
}

}  // namespace kelvo::regex_detail
