// SPDX-License-Identifier: GPL-3.0-or-later
// The analysis passes that run after parsing and give the matcher its shortcuts:
// - the one-byte-class fast path: a repeat of a one-byte class counts a run of bytes instead of
//   matching its child iteration by iteration;
// - follow literals: such a repeat, when the literal that must follow it is known, skips the
//   counts at which that literal cannot stand;
// - the prefilter: the search skips start positions at which no match can begin;
// - the literal choice: a pattern of literals alone is tried without the node protocol;
// - failing look-arounds: a negative look-around whose body always matches empty fails at once,
//   and a pattern that must pass one reports no match without searching.
// None of them may change a result; the engine's own tests and fuzzer check that by comparing
// every search with a compilation that has them all off.
#pragma once

#include "regex/PatternNodes.h"
#include "regex/PatternProgram.h"

namespace kelvo::regex_detail {

// Turns on the fast path of every repeat of a one-byte class under `top` and, when
// `followLiterals`, tells each which literal follows it. Follow literals are left off for
// patterns with recursion, where a group can be reached from more than one place.
void AssignRepeatShortcuts(PatternNode* top, bool followLiterals);

// Makes every negative look-around under `top` whose body matches the empty string at any
// position, whatever the text and captures around it, fail at once. Returns whether `top` then
// cannot match at all: every way through it passes such a look-around.
bool MarkFailingLookarounds(PatternNode* top);

// Fills `program.prefilter` from the bytes a match can start with (left to right only).
void BuildPrefilter(Program& program);

// Fills `program.literalChoice` when the pattern is a literal or a choice of literals without
// groups (left to right only).
void BuildLiteralChoice(Program& program);

}  // namespace kelvo::regex_detail
