// SPDX-License-Identifier: GPL-3.0-or-later
// kelvo-cli keyword: what Kelvo makes of an item title, with the rules of its data file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Arguments.h"
#include "Commands.h"
#include "data/DataDirectory.h"
#include "search/TitleToKeyword.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

int RunKeyword(int argc, char** argv) {
    static constexpr Syntax kSyntax{"keyword", {}, "TITLE", 1, 1, "quote a title of several words"};
    Arguments args;
    if (const int status = ReadArguments(kSyntax, argc, argv, args); status >= 0) return status;
    const std::filesystem::path dataDir = EnsureDataDirectory();
    if (dataDir.empty()) {
        std::fputs(
            "kelvo-cli: cannot make the data directory (KELVO_DATA_DIR, XDG_DATA_HOME or HOME)\n",
            stderr);
        return kExitNothing;
    }
    std::printf("%s\n", GbkToUtf8(TitleToKeyword(Utf8ToGbk(args.operands[0]), dataDir)).c_str());
    return kExitOk;
}

}  // namespace kelvo::cli
