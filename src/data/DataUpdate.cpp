// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataUpdate.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "base/AsciiText.h"
#include "base/Deadline.h"
#include "base/Files.h"
#include "data/DataFile.h"
#include "net/FileDownload.h"

namespace kelvo {

namespace {

using namespace std::chrono_literals;

// Leading white space, an optional sign, then decimal digits; 0 without digits. Digits far
// beyond any stamp (18 of them) are passed over rather than overflow.
long long StampValue(const std::string& text) {
    return base::LeadingIntegerPrefix(text, 100'000'000'000'000'000);
}

// Removes the temporary copies an earlier run left in the data directory when it was killed
// while writing them; none when another run is writing one right now.
void RemoveStaleTempCopies(const std::filesystem::path& dataDir) {
    const DataDirectoryLock alone(dataDir, DataDirectoryLock::Mode::Exclusive);
    if (!alone.Held()) return;
    std::error_code error;
    std::filesystem::directory_iterator it(dataDir.empty() ? "." : dataDir, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (!IsDataTempCopyName(it->path().filename().string())) continue;
        std::error_code ignored;
        if (it->is_regular_file(ignored)) std::filesystem::remove(it->path(), ignored);
    }
}

}  // namespace

HttpOptions DataCheckHttpOptions() {
    HttpOptions options;
    options.connectTimeout = 3s;
    options.stallTimeout = 10s;
    options.deadline = 10s;
    return options;
}

std::string GetDataFileStamp(const std::filesystem::path& dataDir) {
    const std::filesystem::path path = DataFilePath(dataDir);
    if (!std::ifstream(path, std::ios::binary)) {
        const DataDirectoryLock writing(dataDir, DataDirectoryLock::Mode::Shared);
        base::ReplaceFileContents(path, BuiltInDataFile());
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "0";
    std::tm local;
    if (!localtime_r(&info.st_mtime, &local)) return "0";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%d%.2d%.2d%.2d%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return stamp;
}

int CheckDataFileUpdate(const std::filesystem::path& dataDir, const Endpoints& endpoints,
                        const HttpOptions& http) {
    // `http.deadline` bounds the whole check: the download gets what the version query left.
    const auto end = std::chrono::steady_clock::now() + http.deadline;
    RemoveStaleTempCopies(dataDir);
    const std::string remote = HttpSession::PostForm(Endpoints::kVersionBody, endpoints.serviceHost,
                                                     Endpoints::kVersionPath, http);
    if (remote.empty()) return 1;
    if (StampValue(GetDataFileStamp(dataDir)) >= StampValue(remote)) return 1;
    HttpOptions download = http;
    download.deadline = base::TimeLeft(end);
    if (download.deadline <= 0ms) return 0;
    download.connectTimeout = std::min(download.connectTimeout, download.deadline);
    download.stallTimeout = std::min(download.stallTimeout, download.deadline);
    const std::filesystem::path temp = dataDir / kDataTempFileName;
    {
        const DataDirectoryLock writing(dataDir, DataDirectoryLock::Mode::Shared);
        if (!DownloadToFile(endpoints.ServiceUrl(Endpoints::kDataFilePath), temp, download))
            return 0;
    }
    // On failure both files stay as they are.
    std::rename(temp.c_str(), DataFilePath(dataDir).c_str());
    return 1;
}

}  // namespace kelvo
