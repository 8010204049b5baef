// kelvo-cli keyword: what Kelvo makes of an item title, with the rules of its data file.
#include <cstdio>
#include <string>

#include "Commands.h"
#include "data/DataDirectory.h"
#include "net/TextCodec.h"
#include "search/TitleToKeyword.h"

namespace kelvo::cli {

int RunKeyword(int argc, char** argv) {
    if (argc != 1) return UsageOf("keyword");
    if (!EnterDataDirectory()) {
        std::fputs("kelvo-cli: cannot enter the data directory\n", stderr);
        return 1;
    }
    std::printf("%s\n", GbkToUtf8(TitleToKeyword(Utf8ToGbk(argv[0]))).c_str());
    return 0;
}

}  // namespace kelvo::cli
