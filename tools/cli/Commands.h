// The commands of kelvo-cli. Each takes the arguments after its name and returns the exit status:
// 0 done, 1 failed, 2 bad usage. Arguments are UTF-8; the core's GBK text is converted at this
// edge.
#pragma once

namespace kelvo::cli {

// match --pattern P [--options N] [--replace T] < TEXT
int RunMatch(int argc, char** argv);
// parse PAGE [--item-id ID] [--json]
int RunParse(int argc, char** argv);
// keyword TITLE
int RunKeyword(int argc, char** argv);
// search KEYWORD|ITEM-LINK [--sort smart|price|sales|paid|page] [--json|--csv]
int RunSearch(int argc, char** argv);
// history ITEM-ID [--json] | history --clear
int RunHistory(int argc, char** argv);

// Prints the usage of one command to standard error; returns 2.
int UsageOf(const char* command);

}  // namespace kelvo::cli
