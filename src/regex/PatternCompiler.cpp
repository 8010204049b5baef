// SPDX-License-Identifier: GPL-3.0-or-later
// The pattern compiler: parses a pattern, resolves the names and numbers that refer to groups,
// then runs the analysis passes that give the matcher its shortcuts.
#include <algorithm>

#include "regex/PatternAnalysis.h"
#include "regex/PatternParser.h"
#include "regex/PatternProgram.h"

namespace kelvo::regex_detail {

namespace {

// The first named group of that name among the first `before`; a group numbered by a numeric
// name has the empty name.
const NamedGroup* FindNamed(const ParsedPattern& parsed, std::string_view name,
                            std::size_t before) {
    for (std::size_t i = 0; i < before; ++i) {
        const NamedGroup& g = parsed.namedGroups[i];
        if (GroupNamesEqual(g.name, name)) return &g;
    }
    return nullptr;
}

const NamedGroup* FindNamed(const ParsedPattern& parsed, std::string_view name) {
    return FindNamed(parsed, name, parsed.namedGroups.size());
}

// The first group-table entry with `number`: plain groups come before named ones.
PatternNode* GroupNode(const ParsedPattern& parsed, int number) {
    if (number < static_cast<int>(parsed.plainGroups.size())) return parsed.plainGroups[number];
    for (const NamedGroup& g : parsed.namedGroups) {
        if (g.number == number) return g.node;
    }
    return nullptr;
}

void ResolveNames(Program& program, ParsedPattern& parsed) {
    // Named groups share a number per name and are numbered after all plain groups.
    int highest = parsed.MaxPlainGroup();
    for (std::size_t i = 0; i < parsed.namedGroups.size(); ++i) {
        NamedGroup& g = parsed.namedGroups[i];
        if (!g.explicitNumber) {
            const NamedGroup* first = FindNamed(parsed, g.name, i);
            g.number = first ? first->number : ++highest;
        }
        g.open->SetGroup(g.number);
        g.close->SetGroup(g.number);
    }
    int maxGroup = parsed.MaxPlainGroup();
    for (const NamedGroup& g : parsed.namedGroups) {
        maxGroup = std::max(maxGroup, g.number);
        program.namedGroups.emplace_back(g.name, g.number);
    }
    program.maxGroup = maxGroup;

    for (RecursionNode* r : parsed.recursions) {
        int number = r->Group();
        if (number == RecursionNode::kByName) {
            const NamedGroup* g = FindNamed(parsed, r->Name());
            if (!g) continue;  // stays unresolved: matches the empty string
            number = g->number;
            r->SetGroup(number);
        }
        if (number == 0) {
            r->SetTarget(program.top);
        } else if (number > 0 && number <= maxGroup) {
            r->SetTarget(GroupNode(parsed, number));
        }
    }
    for (BackReferenceNode* b : parsed.namedReferences) {
        const NamedGroup* g = FindNamed(parsed, b->Name());
        b->SetGroup(g ? g->number : BackReferenceNode::kNoSuchName);
    }
    for (ConditionalNode* c : parsed.namedConditionals) {
        if (const NamedGroup* g = FindNamed(parsed, c->Name())) c->TestGroup(g->number);
    }
}

}  // namespace

bool GroupNamesEqual(std::string_view a, std::string_view b) {
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

void CompilePattern(Program& program, const unsigned char* pattern, int length, unsigned options,
                    bool shortcuts) {
    const auto* copy = program.arena.CopyArray(pattern, length);
    program.pattern = {copy ? reinterpret_cast<const char*>(copy) : "",
                       static_cast<std::size_t>(length)};
    program.options = options;

    // The parse's lists live on with the thread and keep their capacity: patterns are compiled
    // often (the scraper compiles its field patterns for every listing), one at a time.
    thread_local ParsedPattern parsed;
    parsed.Clear();
    ParsePattern(program, parsed);
    program.top = parsed.top;
    ResolveNames(program, parsed);
    if (shortcuts) {
        AssignRepeatShortcuts(program.top, parsed.recursions.empty());
        if (!(options & RightToLeft)) {
            BuildPrefilter(program);
            BuildLiteralChoice(program);
        }
        program.cannotMatch = MarkFailingLookarounds(program.top);
    }
    parsed.Clear();
}

}  // namespace kelvo::regex_detail
