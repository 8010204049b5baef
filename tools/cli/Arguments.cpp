// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arguments.h"

#include <cstdio>

#include "Commands.h"

namespace kelvo::cli {

namespace {

// Wraps the text in single quotes for messages, so --bogus is shown as '--bogus'. Quotes inside
// the text are not escaped.
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Names are compared whole and exactly, dashes included, so the spec "--json" matches only
// "--json". With two specs of one name, the first one is returned.
const OptionSpec* FindOption(const Syntax& syntax, std::string_view name) {
    for (const OptionSpec& option : syntax.options)
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

bool Arguments::Has(std::string_view name) const { return Value(name).has_value(); }

// Scans from the back so that the last occurrence wins. With "--sort price --sort sales", the
// result is "sales". A flag is stored with an empty value, so Has tests whether a value exists,
// not whether it is empty.
std::optional<std::string> Arguments::Value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

std::optional<std::string> ParseArguments(const Syntax& syntax,
                                          const std::vector<std::string_view>& args,
                                          Arguments& out) {
    // Resets `out`, so an Arguments object used before keeps nothing from its earlier parse.
    out = Arguments();
    std::optional<std::string> mistake;  // the first one; help still wins over it
    // Keeps only the first mistake but lets the loop go on, so a later -h still wins. With
    // "--bogus -h", help is set and nothing is returned.
    auto note = [&](std::string text) {
        if (!mistake) mistake = std::move(text);
    };
    bool endOfOptions = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // An empty argument does not start with '-', so it becomes an operand and is rejected
        // below as empty. After "--", even "-h" is an operand.
        if (endOfOptions || arg == "-" || !arg.starts_with('-')) {
            out.operands.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }
        // Returns at once: later arguments are not examined, and any mistake noted earlier is
        // dropped.
        if (arg == "-h" || arg == "--help") {
            out.help = true;
            return std::nullopt;
        }
        // Only long options split at '='. "--sort=price" gives the name "--sort" and the value
        // "price", and "--sort=" gives an empty value. A short "-x=1" is looked up whole.
        const std::size_t eq = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
        const std::string_view name = arg.substr(0, eq);
        const OptionSpec* option = FindOption(syntax, name);
        if (!option) {
            std::string text = "unknown option " + Quoted(name);
            if (!arg.starts_with("--") && syntax.maxOperands > 0)
                text += " (put '--' before an argument that starts with '-')";
            note(std::move(text));
            continue;
        }
        if (option->valueName.empty()) {
            if (eq != std::string_view::npos)
                note("option " + Quoted(name) + " takes no value");
            else
                out.options.emplace_back(name, std::string());
            continue;
        }
        if (eq != std::string_view::npos) {
            out.options.emplace_back(name, arg.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even when it starts with '-'. "--sort
            // --json" gives --sort the value "--json".
            out.options.emplace_back(name, args[++i]);
        } else {
            note("option " + Quoted(name) + " needs a value (" + std::string(option->valueName) +
                 ")");
        }
    }
    // A mistake noted in the loop takes precedence over the operand count checks.
    if (mistake) return mistake;
    const int count = static_cast<int>(out.operands.size());
    if (count > syntax.maxOperands) {
        // Names the first operand past the limit. With maxOperands 1 and the operands "a b", the
        // message names 'b'.
        std::string text = "unexpected argument " + Quoted(out.operands[syntax.maxOperands]);
        if (!syntax.extraOperandHint.empty())
            text += " (" + std::string(syntax.extraOperandHint) + ")";
        return text;
    }
    if (count < syntax.minOperands) return "missing " + std::string(syntax.operandName);
    // Empty operands are rejected only after the counts pass.
    for (const std::string& operand : out.operands)
        if (operand.empty()) return std::string(syntax.operandName) + " is empty";
    return std::nullopt;
}

// Callers test for status >= 0 to return early; -1 means "parsed, go on".
int ReadArguments(const Syntax& syntax, int argc, char** argv, Arguments& out) {
    const std::vector<std::string_view> args(argv, argv + argc);
    if (const std::optional<std::string> mistake = ParseArguments(syntax, args, out))
        return UsageError(syntax.command, *mistake);
    if (out.help) {
        PrintHelp(syntax.command, stdout);
        return kExitOk;
    }
    return -1;
}

int UsageError(std::string_view command, std::string_view message) {
    // Uses %.*s because a string_view need not end in a NUL.
    std::fprintf(stderr, "kelvo-cli: %.*s\n", static_cast<int>(message.size()), message.data());
    if (command.empty()) {
        std::fputs("Try 'kelvo-cli --help' for more information.\n", stderr);
    } else {
        std::fprintf(stderr, "Try 'kelvo-cli %.*s --help' for more information.\n",
                     static_cast<int>(command.size()), command.data());
    }
    return kExitUsage;
}

}  // namespace kelvo::cli
