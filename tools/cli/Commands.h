// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of kelvo-cli. Each takes the arguments after its name and returns the exit status
// (the kExit values below). Arguments are UTF-8; the core's GBK text is converted at this edge.
// Every command reads its arguments with the one parser of Arguments.h and answers -h/--help on
// standard output.
#pragma once

#include <cstdio>
#include <string_view>

#include "search/ResultSearch.h"

namespace kelvo::cli {

// The exit statuses of kelvo-cli.
inline constexpr int kExitOk = 0;            // done (search: rows shown)
inline constexpr int kExitNothing = 1;       // found nothing, or failed (a file, the output)
inline constexpr int kExitUsage = 2;         // bad usage, or input that cannot be searched
inline constexpr int kExitBound = 3;         // match: the engine's bound cut the search
inline constexpr int kExitUnsearchable = 4;  // search, watch check: the marketplace could not be
                                             // searched

// match --pattern P [--options N] [--replace T] < TEXT
int RunMatch(int argc, char** argv);
// parse PAGE|- [--item-id ID] [--json]
int RunParse(int argc, char** argv);
// keyword TITLE
int RunKeyword(int argc, char** argv);
// search KEYWORD|ITEM-LINK [--sort smart|price|sales|paid|page] [--json|--csv] [filters]
// (SearchFilter.h)
int RunSearch(int argc, char** argv);
// history ITEM-ID [--json] | history --clear
int RunHistory(int argc, char** argv);
// watch add ITEM-LINK|ITEM-ID [--below PRICE] | list [--json] | remove ITEM-ID |
// check [--json] [--notify]
int RunWatch(int argc, char** argv);

// The exit status of a search that ended without rows, for each way it can end so: the one
// table of the mapping (README, `search --help`).
int SearchExitCode(SearchFailure failure);

// kelvo-cli with its arguments (argv[0] the program): dispatches to a command, answers
// --help/-h/--version, and checks that standard output was written.
int Main(int argc, char** argv);

// Prints the help of `command` (the program's when empty or unknown) to `out`.
void PrintHelp(std::string_view command, std::FILE* out);

}  // namespace kelvo::cli
