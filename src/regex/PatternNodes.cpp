// SPDX-License-Identifier: GPL-3.0-or-later
// Match and MatchNext of every node kind: the backtracking protocol of PatternNodes.h.
#include "regex/PatternNodes.h"

#include <algorithm>
#include <cstring>

#include "regex/ByteScan.h"

namespace kelvo::regex_detail {

namespace {

// Folds only ASCII upper-case letters, so 'Q' becomes 'q'. Every byte of 0x80 and above, including
// both halves of a GBK character, stays as it is, so IgnoreCase never folds a double-byte
// character.
unsigned char FoldCase(unsigned char b) { return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b; }

bool EqualBytes(const unsigned char* a, const unsigned char* b, int n, bool icase) {
    // A case-sensitive comparison longer than 16 bytes goes to memcmp. A case-insensitive one
    // always loops, because memcmp cannot fold.
    if (!icase && n > 16) return std::memcmp(a, b, n) == 0;
    // Short texts inline: most comparisons end at their first or second byte.
    if (!icase) {
        for (int i = 0; i < n; ++i) {
            if (a[i] != b[i]) return false;
        }
        return true;
    }
    // Both sides are folded, so a 'K' in the pattern matches a 'k' in the text and a 'k' matches a
    // 'K'.
    for (int i = 0; i < n; ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

// Only ASCII letters, digits and '_' are word bytes. Any byte of 0x80 and above is not, so "\b"
// finds a boundary between an ASCII letter and a GBK character.
bool IsWordByte(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_';
}

// An atomic group and a possessive repeat commit to their match: the backtrack entries pushed
// since `backtrackLength` go, and only what undoing the whole node needs stays.
void Commit(SearchContext& c, std::size_t backtrackLength, int start, int captureLength) {
    // Cutting the stack back to its length before the node drops every inner entry, so no later
    // MatchNext can reach into the committed match. The two pushed values are popped in reverse
    // order by UndoCommit.
    c.backtrack.resize(backtrackLength);
    Push(c, start);
    Push(c, captureLength);
}

// Undoes a committed node: its captures go and the position returns to its start. False.
bool UndoCommit(SearchContext& c) {
    // Pops in the reverse order of Commit's pushes: the capture length first, then the start. It
    // always returns false, because a committed node has no second way of matching.
    if (!Spend(c)) return false;
    const int captureLength = Pop(c);
    const int start = Pop(c);
    // Once the search is aborted, neither the captures nor the position are restored.
    if (c.aborted) return false;
    CutCaptures(c, captureLength);
    c.position = start;
    return false;
}

}  // namespace

// Counts the set bits over the four 64-bit words of the 256-byte set. For example, the set {'a',
// 'b'} gives 2.
int ByteSet::Count() const {
    int n = 0;
    for (std::uint64_t w : m_bits) n += __builtin_popcountll(w);
    return n;
}

// Returns the only member when exactly one byte is set. For example, byte 65 alone is bit 1 of
// word 1, and 1 * 64 + 1 gives 65. Any other count gives -1.
int ByteSet::Single() const {
    if (Count() != 1) return -1;
    for (int i = 0; i < 4; ++i) {
        if (m_bits[i]) return i * 64 + __builtin_ctzll(m_bits[i]);
    }
    return -1;
}

// ---- Literal and classes ------------------------------------------------------------------

bool LiteralNode::StandsAt(const SearchContext& c, int pos) const {
    // This is a forward test only. The length check comes first, so the comparison never reads
    // past the end of the text, and a negative position is rejected.
    return pos >= 0 && c.length - pos >= m_length &&
           EqualBytes(c.text + pos, m_bytes, m_length, m_icase);
}

// The cost is charged before the test, so a failed attempt also spends it. Right to left, the
// literal must end at the position. For example, "ab" at position 5 compares text[3..4] and moves
// to 3.
bool LiteralNode::Match(SearchContext& c) const {
    if (!Spend(c, m_cost)) return false;
    const int p = c.position;
    if (!m_rtl) {
        if (!StandsAt(c, p)) return false;
        c.position = p + m_length;
    } else {
        if (p < m_length || !EqualBytes(c.text + p - m_length, m_bytes, m_length, m_icase))
            return false;
        c.position = p - m_length;
    }
    return true;
}

// A literal has exactly one way of matching. This moves back by its length to where Match started
// and reports no further way. That holds only when it follows a successful Match.
bool LiteralNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    c.position += m_rtl ? m_length : -m_length;
    return false;
}

// Right to left, the byte tested is the one before the position, and the position moves down by
// one.
bool CharClassNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int p = c.position;
    if (!m_rtl) {
        if (p >= c.length || !m_set.Has(c.text[p])) return false;
        c.position = p + 1;
    } else {
        if (p <= 0 || !m_set.Has(c.text[p - 1])) return false;
        c.position = p - 1;
    }
    return true;
}

// Undoes the single byte Match took, then reports no further way.
bool CharClassNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    c.position += m_rtl ? 1 : -1;
    return false;
}

// Counts the consecutive members from pos, at most `limit` of them. Right to left it counts the
// members ending at pos. A full set skips the scan. For example, [0-9] over "12a" from 0 with
// limit 5 gives n = 3, and the loop stops at 2.
int CharClassNode::CountRun(const SearchContext& c, int pos, int limit) const {
    const unsigned char* t = c.text;
    if (!m_rtl) {
        const int n = std::min(limit, c.length - pos);
        if (n <= 0) return 0;
        if (m_set.IsFull()) return n;
        int i = 0;
        while (i < n && m_set.Has(t[pos + i])) ++i;
        return i;
    }
    const int n = std::min(limit, pos);
    if (n <= 0) return 0;
    if (m_set.IsFull()) return n;
    int i = 0;
    while (i < n && m_set.Has(t[pos - 1 - i])) ++i;
    return i;
}

// ---- Sequence and alternation -------------------------------------------------------------

bool SequenceNode::Forward(SearchContext& c, int i) const {
    // When child i fails, the earlier children are asked for another way, latest first, and
    // matching resumes just after the child that finds one. For "a*ab" on "aab", child 0 takes
    // "aa", child 1 fails at 'b', child 0 gives one byte back to position 1, and child 1 is tried
    // there again.
    const int n = m_children.count;
    while (i < n) {
        if (Child(i)->Match(c)) {
            ++i;
            continue;
        }
        if (c.aborted) return false;
        // Ask the earlier children, latest first, for their next way of matching.
        int j = i - 1;
        while (j >= 0 && !Child(j)->MatchNext(c)) {
            if (c.aborted) return false;
            --j;
        }
        // When j is below zero, no earlier child had another way, and each child has already
        // restored the position itself, so the whole sequence fails.
        if (j < 0 || c.aborted) return false;
        i = j + 1;
    }
    return true;
}

bool SequenceNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    return guard.Ok() && Forward(c, 0);
}

// Asks the last child for another way first. Once any child finds one, the children after it run
// forward again from the new position.
bool SequenceNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    int j = m_children.count - 1;
    while (j >= 0 && !Child(j)->MatchNext(c)) {
        if (c.aborted) return false;
        --j;
    }
    return j >= 0 && !c.aborted && Forward(c, j + 1);
}

// Tries the branches in order from `first`. It pushes the index of the branch that wins, so
// MatchNext knows which branch to resume. A branch that fails pushes nothing.
bool AlternationNode::TryFrom(SearchContext& c, int first) const {
    for (int b = first; b < m_branches.count; ++b) {
        if (m_branches[b]->Match(c)) {
            Push(c, b);
            return true;
        }
        if (c.aborted) return false;
    }
    return false;
}

bool AlternationNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    // An alternation with no branches matches the empty string and pushes no index. Its MatchNext
    // returns at once without popping, which keeps the stack balanced.
    return m_branches.count == 0 || TryFrom(c, 0);
}

bool AlternationNode::MatchNext(SearchContext& c) const {
    if (!Spend(c) || m_branches.count == 0) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    const int b = Pop(c);
    if (c.aborted) return false;
    // An index outside the branches means the backtrack stack is out of step with the nodes. That
    // is an engine fault, reported through Broken instead of indexing out of range.
    if (b < 0 || b >= m_branches.count) {
        Broken(c);
        return false;
    }
    if (m_branches[b]->MatchNext(c)) {
        Push(c, b);
        return true;
    }
    // When branch b has no further way, the later branches are tried at the position that b
    // restored.
    return !c.aborted && TryFrom(c, b + 1);
}

// ---- Repeats ------------------------------------------------------------------------------

RepeatNode::RepeatNode(NodeKind kind, PatternNode* child, int min, int extra)
    : PatternNode(kind), m_child(child), m_min(min), m_extra(extra) {}

// Brings the completed iterations from `done` up to m_min. On a failure, the latest iteration is
// asked for another way. If it has none, it is undone and the one before it is asked. The method
// fails only when none is left, with everything undone.
bool RepeatNode::MandatoryForward(SearchContext& c, int done) const {
    int i = done;  // completed iterations
    while (i < m_min) {
        if (m_child->Match(c)) {
            ++i;
            continue;
        }
        if (c.aborted) return false;
        for (;;) {  // the latest completed iteration tries its next way, else it is undone
            if (i == 0) return false;
            if (m_child->MatchNext(c)) break;
            if (c.aborted) return false;
            --i;
        }
    }
    return true;
}

// Asks the mandatory iterations for another way, latest first, then completes the rest forward.
// With m_min at 0 there is never another way.
bool RepeatNode::MandatoryNext(SearchContext& c) const {
    int i = m_min;
    for (;;) {
        if (i == 0) return false;
        if (m_child->MatchNext(c)) break;
        if (c.aborted) return false;
        --i;
    }
    return MandatoryForward(c, i);
}

// Adds extra iterations greedily, up to m_extra, and returns how many there are. An iteration that
// keeps matching empty ends the loop, so "(a?)*" on "b" stops at k 0 instead of looping forever.
int RepeatNode::Extend(SearchContext& c, int k) const {
    while (k < m_extra && !c.aborted) {
        const int start = c.position;
        if (!m_child->Match(c)) break;
        // An iteration counts only when it moves the position; else ask it for another way.
        bool moved = c.position != start;
        while (!moved && m_child->MatchNext(c)) moved = c.position != start;
        if (!moved) break;
        ++k;
    }
    return k;
}

// A byte-class child needs no node call per iteration. The code counts a run of m_min bytes and
// jumps over it. For example, [0-9]{3} on "12345" counts 3 and moves by 3.
bool RepeatNode::MatchMandatory(SearchContext& c) const {
    if (!m_byteClass) return MandatoryForward(c, 0);
    const int n = m_byteClass->CountRun(c, c.position, m_min);
    if (!SpendScan(c, n) || n < m_min) return false;
    c.position += Step() * m_min;
    return true;
}

bool RepeatExactNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    return guard.Ok() && MatchMandatory(c);
}

bool RepeatExactNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    // The fast path pushed nothing, so the undo is arithmetic: moving back m_min steps restores
    // the start. An exact count of bytes has no other way of matching.
    if (m_byteClass) {
        c.position -= Step() * m_min;
        return false;
    }
    return MandatoryNext(c);
}

// The fast path takes the longest run up to m_min + m_extra and pushes the number of extra bytes.
// For example, [a-z]{1,4} on "abcdef" takes 4 and pushes 3.
bool RepeatGreedyNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    if (m_byteClass) {
        const int n = m_byteClass->CountRun(c, c.position, m_min + m_extra);
        if (!SpendScan(c, n) || n < m_min) return false;
        c.position += Step() * n;
        Push(c, n - m_min);
        return true;
    }
    if (!MandatoryForward(c, 0)) return false;
    const int k = Extend(c, 0);
    if (c.aborted) return false;
    Push(c, k);
    return true;
}

bool RepeatGreedyNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    // k is the number of extra iterations or bytes the repeat holds now.
    int k = Pop(c);
    if (c.aborted) return false;
    if (m_byteClass) {
        const int step = Step();
        // For example, at position 4 with k = 3 and step 1, base is 1.
        const int base = c.position - step * k;  // just after the mandatory part
        // For example, [a-z]*x on "axbxc" takes 5 bytes, so base is 0 and hi is 4. The last 'x' in
        // [0, 5) is at 3, so the position becomes 3 and 3 is pushed. Because q is at most hi, the
        // new end always lies before the old one.
        if (k > 0 && m_follow) {
            // Give back bytes until the following literal can stand here: the last place
            // before the current end where it does, searched backwards only as far as the
            // budget pays for (a place beyond that is the budget's bound).
            const int hi = base + k - 1;  // the latest place it may start
            const int length = m_follow->Length();
            // affordable is the budget left, in bytes, with the steps capped at 2^27. lo is base
            // when the whole window can be paid for; otherwise lo is moved up so that only
            // `affordable` bytes are searched.
            const std::int64_t affordable =
                std::min<std::int64_t>(c.stepLimit - c.steps, std::int64_t{1} << 27) * kScanBytes;
            const int lo =
                hi - base + length < affordable
                    ? base
                    : static_cast<int>(std::max<std::int64_t>(base, hi + length - affordable));
            const int q = FindLastLiteral(c.text, lo, std::min(hi + length, c.length),
                                          m_follow->Bytes(), length);
            // A search cut short at `lo` costs more than the budget has left.
            if (!Spend(c, 1 + (hi - (q < 0 ? lo - 1 : q) + length) / kScanBytes)) return false;
            if (q >= 0) {
                c.position = q;
                Push(c, q - base);
                return true;
            }
            // With nowhere left for the literal to stand, all the extra bytes are given up at
            // once. The k == 0 case below then undoes the whole repeat.
            k = 0;
        }
        if (k == 0) {
            c.position = base - step * m_min;
            return false;
        }
        // Without a following literal, each backtrack gives back exactly one byte.
        c.position -= step;
        Push(c, k - 1);
        return true;
    }
    // Once the extra iterations are gone, the mandatory part tries another way and the repeat is
    // extended greedily again from there.
    if (k == 0) {
        if (!MandatoryNext(c)) return false;
        k = Extend(c, 0);
        if (c.aborted) return false;
        Push(c, k);
        return true;
    }
    // When the last extra iteration has no other way, the repeat holds one iteration fewer. That
    // is still a new end, so the method returns true.
    if (!m_child->MatchNext(c)) {
        if (c.aborted) return false;
        --k;  // the last extra iteration is gone
    }
    Push(c, k);
    return true;
}

// A lazy repeat starts with the mandatory part only and pushes a count of 0 extra iterations.
bool RepeatLazyNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok() || !MatchMandatory(c)) return false;
    Push(c, 0);
    return true;
}

// With a byte class, each backtrack takes one more byte. With a following literal, it jumps
// straight to the next place where the literal stands and every byte before it is a member.
bool RepeatLazyNode::FastNext(SearchContext& c) const {
    const int k = Pop(c);
    if (c.aborted) return false;
    const int step = Step();
    const int cur = c.position;
    const int base = cur - step * k;  // just after the mandatory part
    if (k < m_extra) {
        if (!m_follow) {
            if (m_byteClass->CountRun(c, cur, 1) == 1) {
                c.position = cur + step;
                Push(c, k + 1);
                return true;
            }
        } else {
            // Take bytes until the following literal can stand after them.
            const std::int64_t lastStart = std::min<std::int64_t>(
                static_cast<std::int64_t>(base) + m_extra, c.length - m_follow->Length());
            // lastStart is the last place the literal may start: at most m_extra past base, and
            // far enough back that it fits in the text.
            int verified = cur;  // bytes before this position are known members
            int from = cur + 1;
            // For example, [a-z]*?x on "abxcx" from base 0 finds 'x' at 2. Bytes 0..1 are members,
            // so the position becomes 2 and 2 is pushed. A non-member ends the loop, because the
            // repeat cannot cross it.
            while (from <= lastStart) {
                const int span = static_cast<int>(lastStart) - from + m_follow->Length();
                const int found =
                    FindLiteral(c.text, from, from + span, m_follow->Bytes(), m_follow->Length());
                const bool hit = found >= 0;
                const int q = hit ? found : from + span;
                // Charged for the bytes searched, and for checking the ones taken as members.
                if (!Spend(c, 1 + (q - from + m_follow->Length() + q - verified) / kScanBytes))
                    return false;
                if (!hit) break;
                if (m_byteClass->CountRun(c, verified, q - verified) < q - verified) break;
                verified = q;
                if (m_follow->StandsAt(c, q)) {
                    c.position = q;
                    Push(c, q - base);
                    return true;
                }
                from = q + 1;
            }
        }
    }
    // No byte can be added, so the whole repeat is undone, mandatory part included.
    c.position = base - step * m_min;  // no further way: undo the whole repeat
    return false;
}

// Each extra iteration leaves the position it started from on the stack, under the count, followed
// by its child's own entries. Backtracking first tries to add one iteration, then asks the latest
// ones to end elsewhere.
bool RepeatLazyNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    if (m_byteClass) return FastNext(c);
    int k = Pop(c);
    if (c.aborted) return false;
    if (k < m_extra) {  // one more iteration, if it moves the position
        const int start = c.position;
        if (m_child->Match(c)) {
            bool moved = c.position != start;
            while (!moved && m_child->MatchNext(c)) moved = c.position != start;
            if (moved) {
                Push(c, start);
                Push(c, k + 1);
                return true;
            }
        }
    }
    if (c.aborted) return false;
    // Pops the start of the latest extra iteration and asks that iteration for another end. If it
    // finds none, the iteration is dropped and the one before it is asked.
    while (k > 0) {  // the extra iterations, latest first, try to end somewhere else
        const int start = Pop(c);
        bool found = false;
        while (!c.aborted && m_child->MatchNext(c)) {
            if (c.position != start) {
                found = true;
                break;
            }
        }
        if (c.aborted) return false;
        if (found) {
            Push(c, start);
            Push(c, k);
            return true;
        }
        --k;
    }
    // Finally the mandatory part tries another way, and the repeat starts again with no extra
    // iterations.
    if (MandatoryNext(c)) {
        Push(c, 0);
        return true;
    }
    return false;
}

// Matches greedily, then commits, so backtracking can only undo the whole repeat.
bool RepeatPossessiveNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int start = c.position;
    const int captureLength = static_cast<int>(c.captures.size());
    const std::size_t backtrackLength = c.backtrack.size();
    if (!RepeatGreedyNode::Match(c)) return false;
    Commit(c, backtrackLength, start, captureLength);
    return true;
}

bool RepeatPossessiveNode::MatchNext(SearchContext& c) const { return UndoCommit(c); }

// ---- Groups -------------------------------------------------------------------------------

bool LookaroundNode::Match(SearchContext& c) const {
    // m_alwaysFails ends the test before the child is run. A negative look-around inverts the
    // child's result.
    if (!Spend(c) || m_alwaysFails) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    const int start = c.position;
    const std::size_t backtrackLength = c.backtrack.size();
    const int captureLength = static_cast<int>(c.captures.size());
    bool r = m_child->Match(c);
    if (c.aborted) return false;
    if (!m_positive) r = !r;
    // The child's backtrack entries and position are discarded, so the test consumes nothing.
    // Shrinking to the smaller size never grows the stack.
    c.backtrack.resize(std::min(backtrackLength, c.backtrack.size()));
    c.position = start;
    if (r) {
        // Only the capture length is pushed, so backtracking past the look-around can drop the
        // captures it kept.
        Push(c, captureLength);  // captures of a positive look-around stay
    } else {
        CutCaptures(c, captureLength);
    }
    return r;
}

// A look-around has one way only. Backing out drops the captures made inside it.
bool LookaroundNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int captureLength = Pop(c);
    if (!c.aborted) CutCaptures(c, captureLength);
    return false;
}

// Matches the child once, then commits. The child's other ways are never tried.
bool AtomicGroupNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    const int start = c.position;
    const int captureLength = static_cast<int>(c.captures.size());
    const std::size_t backtrackLength = c.backtrack.size();
    if (!m_child->Match(c) || c.aborted) return false;
    Commit(c, backtrackLength, start, captureLength);
    return true;
}

bool AtomicGroupNode::MatchNext(SearchContext& c) const { return UndoCommit(c); }

// Match pushes nothing when m_target is unresolved, and MatchNext then returns false without
// popping. The depth guard bounds recursion through m_target.
bool RecursionNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    if (!m_target) return true;  // unresolved: matches the empty string
    DepthGuard guard(c);
    return guard.Ok() && m_target->Match(c);
}

bool RecursionNode::MatchNext(SearchContext& c) const {
    if (!Spend(c) || !m_target) return false;
    DepthGuard guard(c);
    return guard.Ok() && m_target->MatchNext(c);
}

// The condition is either that the group has an entry or that an assertion matches. The
// assertion's entries and position are discarded, so the test consumes nothing. A missing branch
// matches empty. The capture length and the condition flag are pushed for MatchNext.
bool ConditionalNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    const int captureLength = static_cast<int>(c.captures.size());
    bool condition;
    if (m_group >= 0) {
        condition = LatestCapture(c, m_group) >= 0;
    } else {
        const int start = c.position;
        const std::size_t backtrackLength = c.backtrack.size();
        condition = !m_assertion || m_assertion->Match(c);
        if (c.aborted) return false;
        c.backtrack.resize(std::min(backtrackLength, c.backtrack.size()));
        c.position = start;
    }
    const PatternNode* branch = condition ? m_yes : m_no;
    if (!branch || branch->Match(c)) {
        if (c.aborted) return false;
        Push(c, captureLength);
        Push(c, condition ? 1 : 0);
        return true;
    }
    if (!c.aborted) CutCaptures(c, captureLength);
    return false;
}

bool ConditionalNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    DepthGuard guard(c);
    if (!guard.Ok()) return false;
    // Pops in the reverse order of Match's pushes, then resumes the same branch.
    const bool condition = Pop(c) != 0;
    const int captureLength = Pop(c);
    if (c.aborted) return false;
    const PatternNode* branch = condition ? m_yes : m_no;
    if (branch && branch->MatchNext(c)) {
        Push(c, captureLength);
        Push(c, condition ? 1 : 0);
        return true;
    }
    if (!c.aborted) CutCaptures(c, captureLength);
    return false;
}

// ---- Captures, anchors, back-references -----------------------------------------------------

bool CaptureMarkNode::Match(SearchContext& c) const {
    // An open entry's mark drops by one for each recursive re-entry, and each close brings it back
    // up. Only a close that finds the mark at zero or above records the end and stamps the closing
    // counter.
    if (!Spend(c)) return false;
    if (m_group < 0) return false;
    if (static_cast<std::size_t>(m_group) >= c.captureIndex.size()) {
        Broken(c);
        return false;
    }
    const int e = LatestCapture(c, m_group);
    if (!m_closing) {
        if (e >= 0 && c.captures[e + kCapEnd] == -1) {
            c.captures[e + kCapMark] -= 1;  // re-entered through recursion while still open
            return true;
        }
        PushCapture(c, m_group);
        return true;
    }
    // A closing mark with no entry matches and changes nothing.
    if (e < 0) return true;
    if (c.captures[e + kCapMark] >= 0) {
        c.captures[e + kCapEnd] = c.position;
        c.captures[e + kCapMark] = c.closingCounter++;
    } else {
        c.captures[e + kCapMark] += 1;
    }
    return true;
}

// Reverses Match. A closing mark reopens its entry or takes back a counted close. An opening mark
// takes back a re-entry or removes its entry, which restores the group's previous entry in
// captureIndex.
bool CaptureMarkNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int e = LatestCapture(c, m_group);
    if (e < 0) return false;
    if (m_closing) {
        if (c.captures[e + kCapEnd] != -1) {
            c.captures[e + kCapEnd] = -1;
            c.captures[e + kCapMark] = 0;
        } else {
            c.captures[e + kCapMark] -= 1;
        }
        return false;
    }
    if (c.captures[e + kCapMark] < 0) {
        c.captures[e + kCapMark] += 1;
        return false;
    }
    // Everything matched after this mark has been undone, so its entry is the top one.
    if (e + kCaptureEntry != static_cast<int>(c.captures.size())) {
        Broken(c);
        return false;
    }
    c.captureIndex[m_group] = c.captures[e + kCapPrevious];
    c.captures.resize(e);
    return false;
}

bool AnchorNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int p = c.position;
    const int n = c.length;
    const unsigned char* t = c.text;
    // Outside the text, the neighbouring byte reads as 0, which is not a word byte. So "\b"
    // matches at the text start before a word byte.
    const unsigned char prev = p > 0 ? t[p - 1] : 0;
    const unsigned char next = p < n ? t[p] : 0;
    bool r = false;
    switch (m_type) {
        case AnchorType::TextStart:
            r = p <= 0;
            break;
        case AnchorType::TextEnd:
            r = p >= n;
            break;
        case AnchorType::TextEndOrFinalBreak:
            // Matches at the end, or just before a final "\n" or a final "\r\n". For example,
            // "ab\r\n" with n = 4 matches at 4, 3 and 2.
            r = p >= n || (n >= 1 && t[n - 1] == '\n' && p == n - 1) ||
                (n >= 2 && t[n - 2] == '\r' && t[n - 1] == '\n' && p == n - 2);
            break;
        case AnchorType::LineStart:
            // "\r\n" counts as one line break. For example, in "a\r\nb" a line starts at 3 but not
            // at 2, which lies between '\r' and '\n'.
            r = p <= 0 || prev == '\n' || (prev == '\r' && next != '\n');
            break;
        case AnchorType::LineEnd:
            r = p >= n || next == '\r' || (next == '\n' && prev != '\r');
            break;
        case AnchorType::WordBoundary:
            r = IsWordByte(prev) != IsWordByte(next);
            break;
    }
    // With m_positive false, the anchor's result is negated, as "\B" is of a word boundary.
    return r == m_positive;
}

// Uses the group's latest entry. An entry that is still open matches the text from its start to
// the current position. The bounds are swapped for a capture made right to left. With no entry the
// reference fails, and with an empty capture it matches empty. The position is pushed for
// MatchNext.
bool BackReferenceNode::Match(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int e = LatestCapture(c, m_group);
    if (e < 0) return false;
    int from = c.captures[e + kCapStart];
    int to = c.captures[e + kCapEnd];
    if (to == -1) to = c.position;  // still open: the text matched so far
    if (from > to) std::swap(from, to);
    const int length = to - from;
    const int p = c.position;
    if (!m_rtl) {
        if (c.length - p < length || !SpendScan(c, length) ||
            !EqualBytes(c.text + p, c.text + from, length, m_icase))
            return false;
    } else {
        if (p < length || !SpendScan(c, length) ||
            !EqualBytes(c.text + p - length, c.text + from, length, m_icase))
            return false;
    }
    Push(c, p);
    c.position = m_rtl ? p - length : p + length;
    return true;
}

// A back-reference has one way only. MatchNext restores the pushed position and reports no further
// way.
bool BackReferenceNode::MatchNext(SearchContext& c) const {
    if (!Spend(c)) return false;
    const int p = Pop(c);
    if (!c.aborted) c.position = p;
    return false;
}

}  // namespace kelvo::regex_detail
