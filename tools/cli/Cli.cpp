// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli's front door: the commands with their help, the dispatch, and the final check that
// everything printed reached standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "Arguments.h"
#include "Commands.h"
#include "kelvo/Version.h"

namespace kelvo::cli {

namespace {

// One row of the dispatch table. `name` is matched exactly against argv[1], and `run` receives
// only the arguments after the name.
struct Command {
    std::string_view name;
    int (*run)(int argc, char** argv);
    std::string_view synopsis;  // after "kelvo-cli NAME "
    std::string_view summary;   // one line for the program's help
    std::string_view help;      // the rest of the command's help
};

// The order of this table is the order of the program help's command list. FindCommand takes the
// first match, so a second entry with the same name would never be reached.
constexpr Command kCommands[] = {
    {"search", RunSearch, "[--sort ORDER] [--json|--csv] [FILTER]... [--] KEYWORD|ITEM-LINK",
     "search the marketplace, enrich and order the rows",
     "Runs the whole road of one search: the data file's update check, the item page of an item\n"
     "link, the search page, the seller status and cash-back, the price history and the order.\n"
     "\n"
     "Options:\n"
     "  --sort ORDER  smart (default), price, sales, paid or page (the page's own order)\n"
     "  --json        the rows as JSON: the page's cells as strings, Kelvo's own numbers\n"
     "                (paidPrice, previousPrice, lowestPrice, highestPrice, priceTrend) as\n"
     "                numbers or null, and a top-level \"warnings\" array\n"
     "  --csv         the rows as CSV (RFC 4180, UTF-8 with a byte-order mark)\n"
     "  --            end of options: a keyword that starts with '-' follows\n"
     "  -h, --help    this help\n"
     "\n"
     "Filters (print only the rows that pass all those given):\n"
     "  --contains TEXT   the title or the seller contains TEXT (ASCII letters in any case)\n"
     "  --min-paid PRICE  the paid price is at least PRICE yuan (like 25.50)\n"
     "  --max-paid PRICE  the paid price is at most PRICE yuan; a row without a paid price\n"
     "                    passes neither\n"
     "  --rebate          the row has cash-back\n"
     "  --online          the seller is online\n"
     "  --free-shipping   no shipping fee\n"
     "  --mall            a mall shop\n"
     "  --same            the listing of the searched item link itself\n"
     "\n"
     "Without --json or --csv the rows are a table; on a terminal it fits the terminal's width.\n"
     "A service that did not answer (seller status, cash-back) leaves its cells empty and is\n"
     "named in a warning on stderr; the search still exits 0.\n"
     "\n"
     "Exit status:\n"
     "  0  rows shown\n"
     "  1  the search ran and found nothing (no listings, no such item), the filters hide every\n"
     "     row, or the rows could not be written\n"
     "  2  bad usage (also a price that is no amount, a minimum above the maximum), or input\n"
     "     that cannot be searched (a link without an item id, the address bar's prompt)\n"
     "  4  the marketplace could not be searched (unreachable, timed out, blocked, unreadable)\n"},
    {"parse", RunParse, "[--item-id ID] [--json] [--] PAGE|-", "scrape a saved search page offline",
     "Scrapes a saved search page (no network, no enrichment) and prints its rows. PAGE is a\n"
     "regular file of at most 64 MiB; '-' reads standard input.\n"
     "\n"
     "Options:\n"
     "  --item-id ID  mark the listings of this item as the same item\n"
     "  --json        the rows as JSON (as `search --json`)\n"
     "  -h, --help    this help\n"
     "\n"
     "Exit status: 0 rows shown; 1 the page cannot be read or holds no listing; 2 bad usage.\n"},
    {"history", RunHistory, "[--json] ITEM-ID | --clear",
     "an item's remembered prices, or forget them all",
     "Prints what the price history remembers of one item, a line per day: the day's lowest,\n"
     "highest and last price, the last shipping fee, cash-back and sales, and the paid price\n"
     "(last + shipping - cash-back); then the lowest price ever and its day.\n"
     "\n"
     "Options:\n"
     "  --json        as JSON; prices and counts are numbers (null where unknown); each\n"
     "                record has \"paid\", the document \"lowestPrice\" and \"lowestDay\"\n"
     "  --clear       forget every record\n"
     "  -h, --help    this help\n"
     "\n"
     "Exit status: 0 records shown (or cleared); 1 nothing is remembered of the item, or the\n"
     "history cannot be read; 2 bad usage.\n"},
    {"watch", RunWatch,
     "add ITEM-LINK|ITEM-ID [--below PRICE] | list [--json] | remove ITEM-ID |\n"
     "                       check [--json] [--notify]",
     "watch items and hear when they get cheaper",
     "Keeps a watch list in the data directory (watch-list.db) and checks it for lower paid\n"
     "prices (price + shipping - cash-back).\n"
     "\n"
     "  add ITEM-LINK|ITEM-ID [--below PRICE]\n"
     "                watch an item (an item link or its id of 8 to 12 digits); with --below,\n"
     "                also tell when its paid price first reaches PRICE yuan. Adding an item\n"
     "                again keeps one entry and sets its target anew (none without --below).\n"
     "  list [--json]  the watched items: target, last paid price, last check's day and outcome\n"
     "  remove ITEM-ID stop watching an item\n"
     "  check [--json] [--notify]\n"
     "                one round: the items checked longest ago (at most 50), one at a time, 3 s\n"
     "                apart, each along the road of its item link and recorded in the price\n"
     "                history. A drop is a paid price below the previous check's, or one that\n"
     "                first reaches the target; --notify shows each new low as a desktop\n"
     "                notification (more than 3 in one). Outcomes: ok, gone (the item page is\n"
     "                gone), missing (not on the search page), blocked (a verification page\n"
     "                or a redirect away: the round ends, and rounds pause for twice the\n"
     "                interval, at most 24 h, until a round gets answers again).\n"
     "\n"
     "Options:\n"
     "  --below PRICE the target paid price, in yuan (like 255.39)\n"
     "  --json        as JSON; prices are numbers (null where unknown)\n"
     "  --notify      check: tell the desktop of the drops (a line on stderr without a\n"
     "                notification service)\n"
     "  -h, --help    this help\n"
     "\n"
     "Exit status:\n"
     "  0  done; check: also when nothing dropped, when another round is under way and when\n"
     "     rounds pause after a blocked one (stderr says so)\n"
     "  1  remove: the item is not on the list; the watch list cannot be used, or the output\n"
     "     cannot be written\n"
     "  2  bad usage: an argument without an item id, a price that is no amount or negative\n"
     "  4  check: the marketplace could not be searched at all (unreachable, timed out,\n"
     "     blocked, unreadable before any item got an answer)\n"},
    {"keyword", RunKeyword, "[--] TITLE", "what an item title searches for",
     "Prints the keyword Kelvo makes of an item title with the rules of its data file. Quote a\n"
     "title of several words.\n"
     "\n"
     "Options:\n"
     "  -h, --help    this help\n"
     "\n"
     "Exit status: 0 done; 1 the data directory cannot be made; 2 bad usage (an empty title).\n"},
    {"match", RunMatch, "--pattern P [--options N] [--replace T] < TEXT",
     "probe a pattern on standard input",
     "Compiles the pattern, runs it over standard input (at most 64 MiB) and prints every\n"
     "match's groups as start,end pairs, or the text with every match replaced. Every pattern\n"
     "compiles: an unclosed group or class ends at the end of the pattern.\n"
     "\n"
     "Options:\n"
     "  --pattern P   the pattern (required)\n"
     "  --options N   the engine's option bits, decimal or 0x hex, at most 0xFFFF\n"
     "  --replace T   print the text with every match replaced by T\n"
     "  -h, --help    this help\n"
     "\n"
     "Exit status: 0 the search ran to the end of the text (with matches or without); 1 the\n"
     "input cannot be read; 2 bad usage; 3 the engine's bound cut the search, or a\n"
     "replacement would exceed 64 MiB.\n"},
};

// Exact, case-sensitive match. No entry has an empty name, so an empty name yields null, and
// PrintHelp then prints the program's help.
const Command* FindCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

void PrintProgramHelp(std::FILE* out) {
    std::fputs(
        "usage: kelvo-cli COMMAND [ARGUMENTS]\n"
        "       kelvo-cli COMMAND --help | --help | --version\n"
        "\n"
        "Kelvo's core without a window.\n"
        "\n"
        "Commands:\n",
        out);
    // Pads each name to 9 columns, so "history" (7 characters) is followed by 2 spaces. A name of
    // 9 or more characters would run straight into its summary.
    for (const Command& c : kCommands)
        std::fprintf(out, "  %-9.*s%.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                     static_cast<int>(c.summary.size()), c.summary.data());
    std::fputs(
        "\n"
        "Each command has its own help: kelvo-cli COMMAND --help.\n"
        "Settings: KELVO_*_HOST in the environment or in $XDG_CONFIG_HOME/kelvo/kelvo.conf;\n"
        "KELVO_DATA_DIR, KELVO_HISTORY=off, KELVO_WATCH_HOURS, KELVO_TRACE=1 (see the README).\n",
        out);
}

// Exit 1 with a message when standard output could not be written (a full disk, a closed pipe).
int CheckOutput(int status) {
    // fflush pushes out what is still buffered. ferror also catches a write that failed earlier,
    // even when this flush succeeds.
    const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!failed) return status;
    // errno is saved before the next call, because fprintf may change it. When it is 0, a generic
    // "write error" is printed instead.
    const int error = errno;
    std::fprintf(stderr, "kelvo-cli: cannot write the output: %s\n",
                 error ? std::strerror(error) : "write error");
    // Only success becomes 1. A failing status is kept, so a usage error still exits 2 and an
    // unsearchable marketplace still exits 4.
    return status == kExitOk ? kExitNothing : status;
}

int Dispatch(int argc, char** argv) {
    // argv[0] is the program, so with fewer than 2 arguments no command was given.
    if (argc < 2) {
        std::fputs("kelvo-cli: missing command\n", stderr);
        std::fputs("Try 'kelvo-cli --help' for more information.\n", stderr);
        return kExitUsage;
    }
    const std::string_view first = argv[1];
    // Help and version are recognised only as the first argument. A later "--help" reaches the
    // command's own parser.
    if (first == "--help" || first == "-h") {
        PrintHelp({}, stdout);
        return kExitOk;
    }
    if (first == "--version") {
        std::printf("kelvo-cli %s\n", kelvo::kVersion);
        return kExitOk;
    }
    // "help" alone passes an empty name, which PrintHelp answers with the program's help. Any
    // arguments after the command name are ignored.
    if (first == "help") {  // "kelvo-cli help [COMMAND]"
        if (argc > 2 && !FindCommand(argv[2]))
            return UsageError({}, "unknown command '" + std::string(argv[2]) + "'");
        PrintHelp(argc > 2 ? argv[2] : "", stdout);
        return kExitOk;
    }
    // Passing argc - 2 and argv + 2 hands the command only its own arguments, as ParseArguments
    // expects them without the command's name.
    if (const Command* c = FindCommand(first)) return c->run(argc - 2, argv + 2);
    // A leading dash is reported as an unknown option rather than an unknown command, for example
    // "--verbose".
    if (first.starts_with('-'))
        return UsageError({}, "unknown option '" + std::string(first) + "'");
    return UsageError({}, "unknown command '" + std::string(first) + "'");
}

}  // namespace

// Falls back to the program's help for an empty or unknown name. ReadArguments passes
// syntax.command here, so a command's help appears only when that name is in kCommands.
void PrintHelp(std::string_view command, std::FILE* out) {
    const Command* c = FindCommand(command);
    if (!c) {
        PrintProgramHelp(out);
        return;
    }
    // Prints the usage line and a blank line, then the help text as it is; each help text already
    // ends in a newline. fwrite is used because the text need not end in a NUL.
    std::fprintf(out, "usage: kelvo-cli %.*s %.*s\n\n", static_cast<int>(c->name.size()),
                 c->name.data(), static_cast<int>(c->synopsis.size()), c->synopsis.data());
    std::fwrite(c->help.data(), 1, c->help.size(), out);
}

// Every path runs through CheckOutput, including help and --version, so a failed write of the help
// also exits 1.
int Main(int argc, char** argv) { return CheckOutput(Dispatch(argc, argv)); }

}  // namespace kelvo::cli
