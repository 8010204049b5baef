// SPDX-License-Identifier: GPL-3.0-or-later
// The one argument parser of kelvo-cli's commands. Each command describes what it takes (its
// options, and how many operands) and gets them back parsed, in the conventions of the usual
// command-line tools:
// - "--name value" and "--name=value" for an option with a value; "--name" for a flag;
// - "-h" and "--help" anywhere before "--" ask for the command's help (stdout, exit 0);
// - "--" ends the options: everything after it is an operand, so "-x" can be searched;
// - a lone "-" is an operand (standard input, where a command reads a file);
// - options and operands in any order; an option given twice takes its last value.
// Every mistake is reported in one line that names the offending argument, with a hint to
// --help, on stderr, and the command exits 2.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::cli {

struct OptionSpec {
    std::string_view name;       // "--json"
    std::string_view valueName;  // "ORDER"; empty for a flag
};

struct Syntax {
    std::string_view command;  // "search"
    std::span<const OptionSpec> options;
    std::string_view operandName;  // "KEYWORD", as the messages name a missing one
    int minOperands = 0;
    int maxOperands = 0;
    std::string_view extraOperandHint;  // said after an unexpected operand; may be empty
};

class Arguments {
public:
    bool help = false;
    std::vector<std::pair<std::string, std::string>> options;  // as given, in order
    std::vector<std::string> operands;

    bool Has(std::string_view name) const;
    // The last value given for `name`, or nothing.
    std::optional<std::string> Value(std::string_view name) const;
};

// Parses `args` (without the command's name). Returns the mistake in one line without the
// program's name ("unknown option '--bogus'"), or nothing when they are fine; with help asked for,
// the rest is not checked.
std::optional<std::string> ParseArguments(const Syntax& syntax,
                                          const std::vector<std::string_view>& args,
                                          Arguments& out);

// ParseArguments over argv. Returns -1 when the command should go on; else the exit status after
// printing the command's help on stdout (0) or the mistake on stderr (2).
int ReadArguments(const Syntax& syntax, int argc, char** argv, Arguments& out);

// Prints "kelvo-cli: <message>" and the hint to the command's --help on stderr; returns 2.
int UsageError(std::string_view command, std::string_view message);

}  // namespace kelvo::cli
