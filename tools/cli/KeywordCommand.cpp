// kelvo-cli keyword: what Kelvo makes of an item title, with the rules of its data file.
#include <cstdio>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "data/DataDirectory.h"
#include "search/TitleToKeyword.h"
#include "text/TextCodec.h"

namespace kelvo::cli {

int RunKeyword(int argc, char** argv) {
    if (argc != 1) return UsageOf("keyword");
    const std::filesystem::path dataDir = EnsureDataDirectory();
    if (dataDir.empty()) {
        std::fputs(
            "kelvo-cli: cannot make the data directory (KELVO_DATA_DIR, XDG_DATA_HOME or HOME)\n",
            stderr);
        return 1;
    }
    std::printf("%s\n", GbkToUtf8(TitleToKeyword(Utf8ToGbk(argv[0]), dataDir)).c_str());
    return 0;
}

}  // namespace kelvo::cli
