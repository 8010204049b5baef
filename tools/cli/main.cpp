// kelvo-cli: Kelvo's core without a window. Dispatches to one command per first argument.
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "base/Files.h"
#include "kelvo/Version.h"

namespace kelvo::cli {

namespace {

struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* arguments;
};

constexpr Command kCommands[] = {
    {"match", RunMatch, "--pattern P [--options N] [--replace T] < TEXT"},
    {"parse", RunParse, "PAGE [--item-id ID] [--json]"},
    {"keyword", RunKeyword, "TITLE"},
    {"search", RunSearch, "KEYWORD|ITEM-LINK [--sort smart|price|sales|paid|page] [--json|--csv]"},
    {"history", RunHistory, "ITEM-ID [--json] | --clear"},
};

int Usage() {
    std::fputs("usage:\n", stderr);
    for (const Command& c : kCommands)
        std::fprintf(stderr, "  kelvo-cli %s %s\n", c.name, c.arguments);
    return 2;
}

}  // namespace

int UsageOf(const char* command) {
    for (const Command& c : kCommands) {
        if (std::strcmp(c.name, command) == 0) {
            std::fprintf(stderr, "usage: kelvo-cli %s %s\n", c.name, c.arguments);
            return 2;
        }
    }
    return Usage();
}

}  // namespace kelvo::cli

int main(int argc, char** argv) {
    using namespace kelvo::cli;
    kelvo::base::FailWritesPastFileSizeLimit();
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("kelvo-cli %s\n", kelvo::kVersion);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) return c.run(argc - 2, argv + 2);
    }
    return Usage();
}
