// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern parser: turns a pattern into its node graph. It never rejects a pattern: every
// malformed construct has a fixed reading, and a pattern nested deeper than
// PatternMatcher::kMaxNesting is read as if it ended there. Names and numbers that refer to
// groups are left for the compiler to resolve once every group is known.
#pragma once

#include <string_view>
#include <vector>

#include "regex/PatternNodes.h"
#include "regex/PatternProgram.h"

namespace kelvo::regex_detail {

// A group with a name, or with a number given as its name, in order of appearance.
struct NamedGroup {
    PatternNode* node;
    CaptureMarkNode* open;
    CaptureMarkNode* close;
    std::string_view name;  // empty when the name was a number
    int number;             // -1 until resolved
    bool explicitNumber;
};

// What the parse leaves for the passes after it.
struct ParsedPattern {
    PatternNode* top = nullptr;
    std::vector<PatternNode*> plainGroups;  // group table entries 0..n; entry 0 is the top node
    std::vector<NamedGroup> namedGroups;
    // Nodes that wait for a name or number to be resolved.
    std::vector<RecursionNode*> recursions;
    std::vector<BackReferenceNode*> namedReferences;
    std::vector<ConditionalNode*> namedConditionals;

    int MaxPlainGroup() const { return static_cast<int>(plainGroups.size()) - 1; }
    void Clear() {
        top = nullptr;
        plainGroups.clear();
        namedGroups.clear();
        recursions.clear();
        namedReferences.clear();
        namedConditionals.clear();
    }
};

// Parses `program.pattern` read with `program.options`; the nodes go to `program.arena`.
void ParsePattern(Program& program, ParsedPattern& parsed);

}  // namespace kelvo::regex_detail
