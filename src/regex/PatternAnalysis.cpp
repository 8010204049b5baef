// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis passes that run after parsing. They give the matcher its shortcuts and never
// change a result: the engine's tests and fuzzer compare every search with them and without.
#include "regex/PatternAnalysis.h"

namespace kelvo::regex_detail {

namespace {

// The literal a node must begin with, looking through capture marks, or none.
const LiteralNode* LeadingLiteral(const PatternNode* n) {
    // Only a literal read left to right and case-sensitively counts, because callers use its bytes
    // as they stand. A right-to-left or case-ignoring literal gives none.
    if (n->Kind() == NodeKind::Literal) {
        const auto* lit = static_cast<const LiteralNode*>(n);
        return !lit->RightToLeft() && !lit->IgnoreCase() ? lit : nullptr;
    }
    if (n->Kind() != NodeKind::Sequence) return nullptr;
    const auto* seq = static_cast<const SequenceNode*>(n);
    // A right-to-left sequence gives none, just as its right-to-left literals would.
    if (seq->RightToLeft()) return nullptr;
    // Capture marks consume nothing, so they are skipped, and the first other child decides,
    // recursively. For example seq(open1, seq(lit"ab", x)) gives lit"ab", while a first child that
    // is a class, repeat or alternation gives none. An empty sequence, or one holding only capture
    // marks, also gives none.
    for (int i = 0; i < seq->Children().count; ++i) {
        const PatternNode* child = seq->Children()[i];
        if (child->Kind() != NodeKind::CaptureMark) return LeadingLiteral(child);
    }
    return nullptr;
}

// Gives each repeat of a one-byte class its fast path and, when `followLiterals`, the literal that
// must stand right after it, where that is known for every way the repeat can be reached.
void AssignShortcuts(PatternNode* n, const LiteralNode* follow, bool followLiterals) {
    switch (n->Kind()) {
        case NodeKind::Sequence: {
            auto* seq = static_cast<SequenceNode*>(n);
            const NodeList& children = seq->Children();
            // `follow` is what stands after the whole sequence, and it reaches the last child only
            // when the sequence runs left to right.
            const LiteralNode* f = seq->RightToLeft() ? nullptr : follow;
            // Children are visited from last to first so that `f` holds the literal that must
            // start right after child i. In seq(greedy(x), lit"ab"), lit"ab" is visited with the
            // outer follow, and then `f` becomes lit"ab" before the repeat is visited.
            for (int i = children.count - 1; i >= 0; --i) {
                AssignShortcuts(children[i], f, followLiterals);
                // In a right-to-left sequence `f` stays null, so no child gets a follow.
                if (seq->RightToLeft()) continue;
                // A child that begins with a literal becomes the follow of the child before it.
                // Capture marks consume nothing and pass the current follow through unchanged. Any
                // other child makes the follow unknown.
                if (const LiteralNode* lead = LeadingLiteral(children[i])) {
                    f = lead;
                } else if (children[i]->Kind() != NodeKind::CaptureMark) {
                    f = nullptr;
                }
            }
            break;
        }
        case NodeKind::Alternation: {
            // Every branch ends where the alternation ends, so each branch gets the alternation's
            // own follow.
            const NodeList& branches = static_cast<AlternationNode*>(n)->Branches();
            for (int i = 0; i < branches.count; ++i)
                AssignShortcuts(branches[i], follow, followLiterals);
            break;
        }
        case NodeKind::RepeatExact:
        case NodeKind::RepeatGreedy:
        case NodeKind::RepeatLazy:
        case NodeKind::RepeatPossessive: {
            auto* repeat = static_cast<RepeatNode*>(n);
            // This is called on every repeat node here, whatever kind of node its child is.
            repeat->UseByteClassPath();
            // With `followLiterals` off, SetFollow is not called at all, so whatever the repeat
            // already holds is kept.
            if (followLiterals) repeat->SetFollow(follow);
            // The child's end is followed either by its next iteration or by what follows the
            // repeat, so no single literal is known and null is passed. Null only means none is
            // known, so it never makes a shortcut wrong.
            AssignShortcuts(repeat->Child(), nullptr, followLiterals);
            break;
        }
        case NodeKind::Lookaround:
            // A look-around body is given no follow literal, and neither is anything under it.
            AssignShortcuts(static_cast<LookaroundNode*>(n)->Child(), nullptr, followLiterals);
            break;
        case NodeKind::AtomicGroup:
            // An atomic group's body also gets null, which gives up its follow without risk.
            AssignShortcuts(static_cast<AtomicGroupNode*>(n)->Child(), nullptr, followLiterals);
            break;
        case NodeKind::Conditional: {
            auto* cond = static_cast<ConditionalNode*>(n);
            // Any of the condition's three parts may be null and is then skipped. Each part that
            // is present is visited with no follow.
            for (PatternNode* part : {cond->Assertion(), cond->Yes(), cond->No()}) {
                if (part) AssignShortcuts(part, nullptr, followLiterals);
            }
            break;
        }
        // Literals, classes, anchors, back-references and recursion are not descended into.
        default:
            break;
    }
}

// The bytes a match of `n` can start with, and whether it can match the empty string.
struct FirstBytes {
    // This is the union of the bytes that a consuming match of the node can begin with.
    ByteSet set;
    // When set, the node can match without consuming, so the first byte may come from whatever
    // follows it.
    bool nullable = false;
    // When set, the first byte cannot be bounded and `set` means nothing. Every caller here stops
    // at it.
    bool unknown = false;
};

// An unknown result is also marked nullable, so a check on either flag rules out a prefilter.
FirstBytes Unknown() {
    FirstBytes r;
    r.unknown = true;
    r.nullable = true;
    return r;
}

FirstBytes First(const PatternNode* n) {
    FirstBytes r;
    switch (n->Kind()) {
        case NodeKind::Literal: {
            const auto* lit = static_cast<const LiteralNode*>(n);
            // Right-to-left literals, classes and sequences give Unknown.
            if (lit->RightToLeft()) return Unknown();
            // Only the literal's first byte can begin a match.
            const unsigned char b = lit->Bytes()[0];
            r.set.Add(b);
            // The matcher folds ASCII letters only, whatever the locale; so does the prefilter.
            if (lit->IgnoreCase() && ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'))) {
                // Both cases of an ASCII letter are added. For b = 'k', `b | 0x20` gives 'k' and
                // `b & ~0x20` gives 'K', so the set holds {'K', 'k'}.
                r.set.Add(static_cast<unsigned char>(b | 0x20));
                r.set.Add(static_cast<unsigned char>(b & ~0x20));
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
            // Children are folded in order, and the scan stops at the first child that must
            // consume, since no later child can supply the first byte. For example
            // seq(greedy{0,inf}(class[0-9]), lit"x") gives {0-9, x}, not nullable.
            for (int i = 0; i < seq->Children().count; ++i) {
                const FirstBytes f = First(seq->Children()[i]);
                // An unknown child reached before the first consuming child makes the whole
                // sequence unknown.
                if (f.unknown) return f;
                r.set.AddAll(f.set);
                if (!f.nullable) return r;
            }
            // Every child can match empty, or there are none, so the sequence can too.
            r.nullable = true;
            return r;
        }
        case NodeKind::Alternation: {
            const NodeList& branches = static_cast<const AlternationNode*>(n)->Branches();
            // An alternation with no branches counts as nullable, which agrees with
            // AlwaysMatchesEmpty.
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
            // The repeat inherits its child's set, its child's unknown flag, and its child's
            // nullability when Min is above 0.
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
        // Look-arounds narrow nothing here: they add no bytes and leave the first byte to what
        // follows them.
        case NodeKind::Lookaround:
            r.nullable = true;
            return r;
        default:  // back-references, recursion, conditionals
            // Those nodes depend on captures or on another part of the pattern, so they give
            // Unknown.
            return Unknown();
    }
}

// Whether `n` matches the empty string at every position, whatever the text, the direction and
// the captures: it consumes nothing on some way through and tests nothing. Anything that looks at
// the text or at captures (anchors, back-references, conditionals, recursion, look-arounds) or
// may consume (literals, classes) answers no, so the answer is yes only when it is certain.
bool AlwaysMatchesEmpty(const PatternNode* n) {
    switch (n->Kind()) {
        case NodeKind::Empty:
            return true;
        case NodeKind::CaptureMark:
            // Only capture marks with a group number of zero or more count as matching empty. Any
            // other mark answers no.
            return static_cast<const CaptureMarkNode*>(n)->Group() >= 0;
        case NodeKind::Sequence: {
            const NodeList& children = static_cast<const SequenceNode*>(n)->Children();
            for (int i = 0; i < children.count; ++i) {
                if (!AlwaysMatchesEmpty(children[i])) return false;
            }
            return true;
        }
        case NodeKind::Alternation: {
            // A branch that always matches empty is reached whenever the earlier ones fail.
            const NodeList& branches = static_cast<const AlternationNode*>(n)->Branches();
            // An alternation with no branches answers yes, in line with First.
            if (branches.count == 0) return true;
            for (int i = 0; i < branches.count; ++i) {
                if (AlwaysMatchesEmpty(branches[i])) return true;
            }
            return false;
        }
        case NodeKind::RepeatExact:
        case NodeKind::RepeatGreedy:
        case NodeKind::RepeatLazy:
        case NodeKind::RepeatPossessive:
            // The child is never looked at. For example greedy{0,inf}(lit"a") answers yes, because
            // Min is 0.
            return static_cast<const RepeatNode*>(n)->Min() == 0;  // zero iterations always do
        case NodeKind::AtomicGroup:
            return AlwaysMatchesEmpty(static_cast<const AtomicGroupNode*>(n)->Child());
        default:
            return false;
    }
}

// Marks the negative look-arounds under `n` that can never succeed (see MarkFailingLookarounds).
void MarkFailing(PatternNode* n) {
    switch (n->Kind()) {
        case NodeKind::Sequence: {
            const NodeList& children = static_cast<SequenceNode*>(n)->Children();
            for (int i = 0; i < children.count; ++i) MarkFailing(children[i]);
            break;
        }
        case NodeKind::Alternation: {
            const NodeList& branches = static_cast<AlternationNode*>(n)->Branches();
            for (int i = 0; i < branches.count; ++i) MarkFailing(branches[i]);
            break;
        }
        case NodeKind::RepeatExact:
        case NodeKind::RepeatGreedy:
        case NodeKind::RepeatLazy:
        case NodeKind::RepeatPossessive:
            MarkFailing(static_cast<RepeatNode*>(n)->Child());
            break;
        case NodeKind::Lookaround: {
            auto* look = static_cast<LookaroundNode*>(n);
            MarkFailing(look->Child());
            // A negative look-around whose body always matches empty finds that match at every
            // position, so it fails everywhere. For example !ahead(greedy{0,3}(x)) is marked.
            // Positive look-arounds are never marked.
            if (!look->Positive() && AlwaysMatchesEmpty(look->Child())) look->SetAlwaysFails();
            break;
        }
        case NodeKind::AtomicGroup:
            MarkFailing(static_cast<AtomicGroupNode*>(n)->Child());
            break;
        case NodeKind::Conditional: {
            auto* cond = static_cast<ConditionalNode*>(n);
            for (PatternNode* part : {cond->Assertion(), cond->Yes(), cond->No()}) {
                // A conditional's assertion and both of its branches are searched as well.
                if (part) MarkFailing(part);
            }
            break;
        }
        default:
            break;
    }
}

// Whether every way through `n` passes a look-around marked to fail, so `n` never matches.
bool MustFail(const PatternNode* n) {
    switch (n->Kind()) {
        case NodeKind::Sequence: {
            const NodeList& children = static_cast<const SequenceNode*>(n)->Children();
            // Every way through a sequence passes every child, so a single child that must fail is
            // enough.
            for (int i = 0; i < children.count; ++i) {
                if (MustFail(children[i])) return true;
            }
            return false;
        }
        case NodeKind::Alternation: {
            const NodeList& branches = static_cast<const AlternationNode*>(n)->Branches();
            // An alternation with no branches matches empty, so it is not counted as failing.
            if (branches.count == 0) return false;
            for (int i = 0; i < branches.count; ++i) {
                // A single branch that may succeed means the alternation may succeed.
                if (!MustFail(branches[i])) return false;
            }
            return true;
        }
        case NodeKind::RepeatExact:
        case NodeKind::RepeatGreedy:
        case NodeKind::RepeatLazy:
        case NodeKind::RepeatPossessive: {
            const auto* repeat = static_cast<const RepeatNode*>(n);
            // With Min 0 the child can be skipped, so only a repeat that must enter its child at
            // least once inherits that child's failure.
            return repeat->Min() > 0 && MustFail(repeat->Child());
        }
        case NodeKind::Lookaround: {
            const auto* look = static_cast<const LookaroundNode*>(n);
            // A marked look-around fails. A positive look-around also fails when its body must
            // fail. A negative look-around whose body must fail succeeds instead, so it answers no
            // unless it is marked.
            return look->AlwaysFails() || (look->Positive() && MustFail(look->Child()));
        }
        case NodeKind::AtomicGroup:
            return MustFail(static_cast<const AtomicGroupNode*>(n)->Child());
        default:
            // Conditionals, recursion and leaves answer no, which only forgoes the shortcut.
            return false;
    }
}

}  // namespace

bool MarkFailingLookarounds(PatternNode* top) {
    // Marking has to run first, because MustFail reads the AlwaysFails flags that MarkFailing
    // sets.
    MarkFailing(top);
    return MustFail(top);
}

void AssignRepeatShortcuts(PatternNode* top, bool followLiterals) {
    // Nothing is known to follow the whole pattern, so the walk starts with a null follow.
    AssignShortcuts(top, nullptr, followLiterals);
}

void BuildPrefilter(Program& program) {
    const FirstBytes first = First(program.top);
    // No prefilter is built when a match could begin anywhere. That covers first bytes that are
    // unknown, a pattern that can match empty at any position, and a set holding all 256 bytes.
    if (first.unknown || first.nullable || first.set.IsFull()) return;
    Prefilter& p = program.prefilter;
    const LiteralNode* lead = LeadingLiteral(program.top);
    // A leading literal of two or more bytes gives a literal search. For example seq(open1,
    // lit"http", ...) searches for the 4 bytes of lit"http".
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
        // The bytes are also appended to `setBytes`, in ascending order, only when the set has at
        // most kMaxMemchrBytes members.
        if (first.set.Count() <= static_cast<int>(Prefilter::kMaxMemchrBytes)) {
            for (int b = 0; b < 256; ++b) {
                if (first.set.Has(static_cast<unsigned char>(b)))
                    p.setBytes += static_cast<char>(b);
            }
        }
    }
}

void BuildLiteralChoice(Program& program) {
    // Only patterns with no groups at all qualify, so there are no captures to record.
    if (program.maxGroup != 0) return;
    // A plain literal here is non-empty, read left to right, and case-sensitive.
    auto plain = [](const PatternNode* n) {
        if (n->Kind() != NodeKind::Literal) return false;
        const auto* lit = static_cast<const LiteralNode*>(n);
        return !lit->RightToLeft() && !lit->IgnoreCase() && lit->Length() > 0;
    };
    const PatternNode* top = program.top;
    if (plain(top)) {
        // A pattern that is a single literal becomes a one-entry choice, and `choiceIsAlternation`
        // is left unset.
        program.literalChoice = {static_cast<const LiteralNode*>(top)};
        return;
    }
    if (top->Kind() != NodeKind::Alternation) return;
    const NodeList& branches = static_cast<const AlternationNode*>(top)->Branches();
    if (branches.count == 0) return;
    // Every branch is checked before anything is pushed, so one non-literal branch leaves
    // `literalChoice` untouched.
    for (int i = 0; i < branches.count; ++i) {
        if (!plain(branches[i])) return;
    }
    // Branches are pushed in the order they appear in the pattern.
    for (int i = 0; i < branches.count; ++i)
        program.literalChoice.push_back(static_cast<const LiteralNode*>(branches[i]));
    program.choiceIsAlternation = true;
}

}  // namespace kelvo::regex_detail
