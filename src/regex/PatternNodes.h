// SPDX-License-Identifier: GPL-3.0-or-later
// The node kinds of a compiled pattern and the backtracking protocol they share.
//
// Every node answers two calls on a SearchContext:
// - Match: try to match at the current position. On success the position is where the node's
//   match ends (further left in right-to-left parts) and the node has pushed on the backtrack
//   stack whatever it needs to resume. On failure the position, both stacks and the capture index
//   are as the node found them.
// - MatchNext: called only on the node whose Match or MatchNext was the last to succeed among the
//   nodes that still have entries on the backtrack stack. It produces the node's next way of
//   matching, or undoes the node completely and fails.
// So all search state lives on the context's stacks, and a node (shared, or re-entered through
// recursion) keeps nothing of its own while matching.
//
// Once a search reaches one of its bounds (context.aborted), every node fails at once without
// touching the stacks, and the search reports no match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "regex/PatternMatcher.h"

namespace kelvo::regex_detail {

enum class NodeKind : std::uint8_t {
    Alternation,
    Sequence,
    Empty,
    CharClass,
    RepeatExact,
    RepeatLazy,
    RepeatGreedy,
    RepeatPossessive,
    Literal,
    Lookaround,
    CaptureMark,
    AtomicGroup,
    Recursion,
    Conditional,
    Anchor,
    ContinueAnchor,
    BackReference,
};

class PatternNode {
public:
    explicit PatternNode(NodeKind kind) : m_kind(kind) {}
    virtual bool Match(SearchContext& c) const = 0;
    virtual bool MatchNext(SearchContext& c) const = 0;
    virtual void Dump(std::string& out) const = 0;

    NodeKind Kind() const { return m_kind; }

protected:
    // Nodes live in their compilation's arena, which releases them all at once and runs no
    // destructor, so every node kind is trivially destructible (NodeArena::Make checks it).
    ~PatternNode() = default;

private:
    NodeKind m_kind;
};

// An ordered list of nodes, stored in the compilation's arena.
struct NodeList {
    PatternNode* const* items = nullptr;
    int count = 0;
    PatternNode* operator[](int i) const { return items[i]; }
};

// 256 bits: the bytes a class accepts.
class ByteSet {
public:
    bool Has(unsigned char b) const { return (m_bits[b >> 6] >> (b & 63)) & 1; }
    void Add(unsigned char b) { m_bits[b >> 6] |= std::uint64_t{1} << (b & 63); }
    void AddRange(int lo, int hi) {
        for (int b = lo; b <= hi; ++b) Add(static_cast<unsigned char>(b));
    }
    void AddAll(const ByteSet& other) {
        for (int i = 0; i < 4; ++i) m_bits[i] |= other.m_bits[i];
    }
    void Invert() {
        for (std::uint64_t& w : m_bits) w = ~w;
    }
    bool IsFull() const { return (m_bits[0] & m_bits[1] & m_bits[2] & m_bits[3]) == ~0ull; }
    int Count() const;
    // The only member when there is exactly one, else -1.
    int Single() const;

private:
    std::uint64_t m_bits[4] = {};
};

// ---- Search-state helpers shared by the nodes -------------------------------------------------

inline void Push(SearchContext& c, int v) { c.backtrack.push_back(v); }

// Ends the search when a node meets a state the protocol rules out: a fault of the engine, which
// its tests and fuzzer look for, never a reason to read outside the stacks.
inline void Broken(SearchContext& c) {
    c.broken = true;
    c.aborted = true;
}

inline int Pop(SearchContext& c) {
    if (c.backtrack.empty()) {
        Broken(c);
        return 0;
    }
    int v = c.backtrack.back();
    c.backtrack.pop_back();
    return v;
}

// Charges `n` steps to the search; false once its budget is spent. Every Match and MatchNext
// call costs a step, and work that grows with a length (scanning, comparing, cutting captures)
// costs a step per kScanBytes on top, so the budget bounds the time of any search.
inline bool Spend(SearchContext& c, std::int64_t n = 1) {
    c.steps += n;
    if (c.steps > c.stepLimit) c.aborted = true;
    return !c.aborted;
}

inline constexpr int kScanBytes = 16;

// Charges a scan or comparison of `n` bytes.
inline bool SpendScan(SearchContext& c, std::int64_t n) { return Spend(c, n / kScanBytes); }

// Counts one level of nested node calls for as long as it lives.
class DepthGuard {
public:
    explicit DepthGuard(SearchContext& c) : m_c(c) {
        if (++c.depth > PatternMatcher::kMaxMatchDepth) c.aborted = true;
    }
    ~DepthGuard() { --m_c.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    bool Ok() const { return !m_c.aborted; }

private:
    SearchContext& m_c;
};

// The capture stack holds entries of kCaptureEntry integers: group, start, end (-1 while open),
// mark, and the offset of the same group's previous entry (-1 for none). The capture index holds
// each group's latest entry, exactly: every change to the stack keeps it so, which makes every
// lookup one read and lets an entry's removal step the index back in one move.
enum CaptureField { kCapGroup, kCapStart, kCapEnd, kCapMark, kCapPrevious, kCaptureEntry };

// Offset in the capture stack of group g's latest entry, or -1.
inline int LatestCapture(const SearchContext& c, int g) {
    if (g < 0 || static_cast<std::size_t>(g) >= c.captureIndex.size()) return -1;
    return c.captureIndex[g];
}

// Pushes a new open entry for group g at the current position.
inline void PushCapture(SearchContext& c, int g) {
    const int offset = static_cast<int>(c.captures.size());
    c.captures.insert(c.captures.end(), {g, c.position, -1, 0, c.captureIndex[g]});
    c.captureIndex[g] = offset;
}

// Cuts the capture stack back to `length` integers; the groups whose entries go return to their
// previous ones. Costs a step per entry removed.
inline void CutCaptures(SearchContext& c, int length) {
    const int size = static_cast<int>(c.captures.size());
    if (length < 0 || length >= size) return;
    Spend(c, (size - length) / kCaptureEntry);
    for (int e = size - kCaptureEntry; e >= length; e -= kCaptureEntry) {
        int& latest = c.captureIndex[c.captures[e + kCapGroup]];
        if (latest == e) latest = c.captures[e + kCapPrevious];
    }
    c.captures.resize(length);
}

// ---- Node kinds -------------------------------------------------------------------------------

class EmptyNode final : public PatternNode {
public:
    EmptyNode() : PatternNode(NodeKind::Empty) {}
    bool Match(SearchContext& c) const override { return !c.aborted; }
    bool MatchNext(SearchContext&) const override { return false; }
    void Dump(std::string& out) const override;
};

class LiteralNode final : public PatternNode {
public:
    LiteralNode(const unsigned char* bytes, int length, bool rtl, bool icase)
        : PatternNode(NodeKind::Literal),
          m_bytes(bytes),
          m_length(length),
          m_cost(1 + length / kScanBytes),
          m_rtl(rtl),
          m_icase(icase) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    const unsigned char* Bytes() const { return m_bytes; }
    int Length() const { return m_length; }
    int Cost() const { return m_cost; }
    bool RightToLeft() const { return m_rtl; }
    bool IgnoreCase() const { return m_icase; }
    // Whether the bytes stand in the text from `pos` on (left to right, case as compiled).
    bool StandsAt(const SearchContext& c, int pos) const;

private:
    const unsigned char* m_bytes;
    int m_length;
    int m_cost;  // steps charged for a comparison
    bool m_rtl;
    bool m_icase;
};

// "[...]", ".", "\w" and the other predefined classes, and "[:name:]" classes: one byte that
// must belong to a set. Nested classes, ranges and case folding are resolved into the set when
// the class is compiled.
class CharClassNode final : public PatternNode {
public:
    enum class Flavor : std::uint8_t { Bracket, Named, Predefined };
    CharClassNode(const ByteSet& set, bool rtl, Flavor flavor, std::string_view label)
        : PatternNode(NodeKind::CharClass),
          m_set(set),
          m_rtl(rtl),
          m_flavor(flavor),
          m_label(label) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    const ByteSet& Set() const { return m_set; }
    bool RightToLeft() const { return m_rtl; }
    // How many bytes in a row, from `pos` in the node's direction, are members; at most `limit`.
    int CountRun(const SearchContext& c, int pos, int limit) const;

private:
    ByteSet m_set;
    bool m_rtl;
    Flavor m_flavor;
    std::string_view m_label;
};

class SequenceNode final : public PatternNode {
public:
    SequenceNode(NodeList children, bool rtl)
        : PatternNode(NodeKind::Sequence), m_children(children), m_rtl(rtl) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    const NodeList& Children() const { return m_children; }
    bool RightToLeft() const { return m_rtl; }

private:
    // The i-th child in matching order.
    PatternNode* Child(int i) const { return m_children[m_rtl ? m_children.count - 1 - i : i]; }
    bool Forward(SearchContext& c, int i) const;

    NodeList m_children;
    bool m_rtl;
};

class AlternationNode final : public PatternNode {
public:
    explicit AlternationNode(NodeList branches)
        : PatternNode(NodeKind::Alternation), m_branches(branches) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    const NodeList& Branches() const { return m_branches; }

private:
    bool TryFrom(SearchContext& c, int first) const;
    NodeList m_branches;
};

// Shared by the four repeat kinds: the child, the minimum count and the extra iterations allowed
// beyond it. A child that is a one-byte class can take a fast path (when the compiler turns it
// on): each iteration moves exactly one byte and keeps no state, so a run of iterations is a
// count. When the compiler knows the literal that must follow the repeat, the fast path skips
// counts at which that literal cannot stand, which the step-by-step protocol would only try and
// reject.
class RepeatNode : public PatternNode {
public:
    static constexpr int kUnbounded = 0x7FFFFFFF;

    PatternNode* Child() const { return m_child; }
    int Min() const { return m_min; }
    int Extra() const { return m_extra; }
    void SetFollow(const LiteralNode* follow) { m_follow = follow; }
    // Turns on the fast path when the child is a one-byte class.
    void UseByteClassPath() {
        if (m_child->Kind() == NodeKind::CharClass)
            m_byteClass = static_cast<const CharClassNode*>(m_child);
    }

protected:
    RepeatNode(NodeKind kind, PatternNode* child, int min, int extra);

    // The mandatory part from its start: a run of m bytes for a one-byte class, else iterations.
    bool MatchMandatory(SearchContext& c) const;
    // Iterations `done`+1 .. m of the mandatory part, backtracking into earlier ones as needed.
    bool MandatoryForward(SearchContext& c, int done) const;
    // Backtracks into the mandatory part: its next way of matching, or undone and false.
    bool MandatoryNext(SearchContext& c) const;
    // Greedy extra iterations after `k` of them; returns the new count.
    int Extend(SearchContext& c, int k) const;
    void DumpRepeat(std::string& out, const char* kind) const;

    // Fast-path helpers (m_byteClass set): direction step and the first byte position.
    int Step() const { return m_byteClass->RightToLeft() ? -1 : 1; }

    PatternNode* m_child;
    int m_min;
    int m_extra;
    const CharClassNode* m_byteClass = nullptr;  // the child, when it takes the fast path
    const LiteralNode* m_follow = nullptr;
};

class RepeatExactNode final : public RepeatNode {
public:
    RepeatExactNode(PatternNode* child, int count)
        : RepeatNode(NodeKind::RepeatExact, child, count, 0) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;
};

class RepeatGreedyNode : public RepeatNode {
public:
    RepeatGreedyNode(PatternNode* child, int min, int extra)
        : RepeatNode(NodeKind::RepeatGreedy, child, min, extra) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

protected:
    RepeatGreedyNode(NodeKind kind, PatternNode* child, int min, int extra)
        : RepeatNode(kind, child, min, extra) {}
};

class RepeatLazyNode final : public RepeatNode {
public:
    RepeatLazyNode(PatternNode* child, int min, int extra)
        : RepeatNode(NodeKind::RepeatLazy, child, min, extra) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

private:
    bool FastNext(SearchContext& c) const;
};

class RepeatPossessiveNode final : public RepeatGreedyNode {
public:
    RepeatPossessiveNode(PatternNode* child, int min, int extra)
        : RepeatGreedyNode(NodeKind::RepeatPossessive, child, min, extra) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;
};

class LookaroundNode final : public PatternNode {
public:
    LookaroundNode(PatternNode* child, bool positive, bool behind)
        : PatternNode(NodeKind::Lookaround),
          m_child(child),
          m_positive(positive),
          m_behind(behind) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    PatternNode* Child() const { return m_child; }
    bool Positive() const { return m_positive; }
    // Makes the node fail at once: a negative look-around whose body matches the empty string
    // everywhere can never succeed, so trying the body is wasted work.
    void SetAlwaysFails() { m_alwaysFails = true; }
    bool AlwaysFails() const { return m_alwaysFails; }

private:
    PatternNode* m_child;
    bool m_positive;
    bool m_behind;
    bool m_alwaysFails = false;
};

class CaptureMarkNode final : public PatternNode {
public:
    CaptureMarkNode(int group, bool closing, std::string_view name)
        : PatternNode(NodeKind::CaptureMark), m_group(group), m_closing(closing), m_name(name) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    int Group() const { return m_group; }
    void SetGroup(int group) { m_group = group; }
    std::string_view Name() const { return m_name; }
    void ClearName() { m_name = {}; }

private:
    int m_group;
    bool m_closing;
    std::string_view m_name;
};

class AtomicGroupNode final : public PatternNode {
public:
    explicit AtomicGroupNode(PatternNode* child)
        : PatternNode(NodeKind::AtomicGroup), m_child(child) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    PatternNode* Child() const { return m_child; }

private:
    PatternNode* m_child;
};

class RecursionNode final : public PatternNode {
public:
    static constexpr int kByName = -3;
    RecursionNode(int group, std::string_view name)
        : PatternNode(NodeKind::Recursion), m_group(group), m_name(name) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    int Group() const { return m_group; }
    void SetGroup(int group) { m_group = group; }
    std::string_view Name() const { return m_name; }
    void SetTarget(const PatternNode* target) { m_target = target; }

private:
    const PatternNode* m_target = nullptr;
    int m_group;
    std::string_view m_name;
};

class ConditionalNode final : public PatternNode {
public:
    static constexpr int kAssertion = -1;
    ConditionalNode(int group, std::string_view name, PatternNode* assertion, PatternNode* yes,
                    PatternNode* no)
        : PatternNode(NodeKind::Conditional),
          m_group(group),
          m_name(name),
          m_assertion(assertion),
          m_yes(yes),
          m_no(no) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    std::string_view Name() const { return m_name; }
    // Turns the node into a test of whether group g has started; the assertion is dropped.
    void TestGroup(int g) {
        m_group = g;
        m_assertion = nullptr;
    }
    PatternNode* Assertion() const { return m_assertion; }
    PatternNode* Yes() const { return m_yes; }
    PatternNode* No() const { return m_no; }

private:
    int m_group;
    std::string_view m_name;
    PatternNode* m_assertion;
    PatternNode* m_yes;
    PatternNode* m_no;
};

enum class AnchorType : std::uint8_t {
    TextStart,
    TextEnd,
    TextEndOrFinalBreak,
    LineStart,
    LineEnd,
    WordBoundary,
};

class AnchorNode final : public PatternNode {
public:
    AnchorNode(AnchorType type, bool positive)
        : PatternNode(NodeKind::Anchor), m_type(type), m_positive(positive) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext&) const override { return false; }
    void Dump(std::string& out) const override;

private:
    AnchorType m_type;
    bool m_positive;
};

class ContinueAnchorNode final : public PatternNode {
public:
    ContinueAnchorNode() : PatternNode(NodeKind::ContinueAnchor) {}
    bool Match(SearchContext& c) const override { return !c.aborted && c.position == c.begin; }
    bool MatchNext(SearchContext&) const override { return false; }
    void Dump(std::string& out) const override;
};

class BackReferenceNode final : public PatternNode {
public:
    static constexpr int kUnresolved = -1;
    static constexpr int kNoSuchName = -3;
    BackReferenceNode(int group, bool rtl, bool icase, std::string_view name)
        : PatternNode(NodeKind::BackReference),
          m_group(group),
          m_rtl(rtl),
          m_icase(icase),
          m_name(name) {}
    bool Match(SearchContext& c) const override;
    bool MatchNext(SearchContext& c) const override;
    void Dump(std::string& out) const override;

    std::string_view Name() const { return m_name; }
    void SetGroup(int group) { m_group = group; }

private:
    int m_group;
    bool m_rtl;
    bool m_icase;
    std::string_view m_name;
};

}  // namespace kelvo::regex_detail
