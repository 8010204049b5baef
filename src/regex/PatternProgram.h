// SPDX-License-Identifier: GPL-3.0-or-later
// Program: everything one compilation produces, owned by its PatternMatcher. Read-only while
// searching.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/NodeArena.h"
#include "regex/PatternNodes.h"

namespace kelvo::regex_detail {

// How the search skips start positions at which no match can begin (left to right only).
struct Prefilter {
    enum class Kind { None, Literal, Byte, Set };
    Kind kind = Kind::None;
    const unsigned char* literal = nullptr;  // Literal: every match starts with these bytes
    int literalLength = 0;
    unsigned char byte = 0;  // Byte: every match starts with this byte
    ByteSet set;             // Set: every match starts with one of these bytes
    std::string setBytes;    // the set's members, when there are few
    static constexpr std::size_t kMaxMemchrBytes = 4;
};

struct Program {
    NodeArena arena;
    std::string_view pattern;  // the arena's copy
    unsigned options = 0;
    PatternNode* top = nullptr;
    int maxGroup = 0;
    // Named groups in order of appearance, with their numbers (for "${name}" templates).
    std::vector<std::pair<std::string_view, int>> namedGroups;
    Prefilter prefilter;
    // A pattern that is one literal, or a choice of literals, without groups (left to right):
    // an attempt tries them in order right in the search loop, as the nodes would, without
    // setting up the stacks. Empty for every other pattern.
    std::vector<const LiteralNode*> literalChoice;
    bool choiceIsAlternation = false;  // the choice is an alternation node (one more step)
    // Every way through the pattern passes a node that always fails: no search can match.
    bool cannotMatch = false;
};

// Names of groups compare byte by byte with ASCII letters folded to upper case.
bool GroupNamesEqual(std::string_view a, std::string_view b);

// Compiles `pattern` into `program` (which must be fresh). Without `shortcuts` the program has
// none of the matcher's shortcuts: the plain backtracking they must agree with.
void CompilePattern(Program& program, const unsigned char* pattern, int length, unsigned options,
                    bool shortcuts = true);

}  // namespace kelvo::regex_detail
