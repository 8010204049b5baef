#include "data/DataUpdate.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <fstream>

#include "data/DataFile.h"
#include "net/FileDownload.h"

namespace kelvo {

namespace {

// Leading white space, an optional sign, then decimal digits; 0 without digits.
long long StampValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > 99'999'999'999'999'999) break;  // far beyond any stamp: stop before overflow
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string GetDataFileStamp() {
    if (!std::ifstream(kDataFileName, std::ios::binary)) {
        ReplaceFileContents(kDataFileName, BuiltInDataFile());
    }
    struct stat info;
    if (stat(kDataFileName, &info) != 0) return "0";
    std::tm local;
    if (!localtime_r(&info.st_mtime, &local)) return "0";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d%.2d%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return stamp;
}

int CheckDataFileUpdate(const Endpoints& endpoints, const HttpOptions& http) {
    const std::string remote = HttpSession::PostForm(Endpoints::kVersionBody, endpoints.serviceHost,
                                                     Endpoints::kVersionPath, http);
    if (remote.empty()) return 1;
    if (StampValue(GetDataFileStamp()) >= StampValue(remote)) return 1;
    if (!DownloadToFile(endpoints.ServiceUrl(Endpoints::kDataFilePath), kDataTempFileName, http))
        return 0;
    std::rename(kDataTempFileName, kDataFileName);  // on failure both files stay as they are
    return 1;
}

}  // namespace kelvo
