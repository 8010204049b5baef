// SPDX-License-Identifier: GPL-3.0-or-later
// The rules data file's update from the Kelvo web service, once per run at start-up: the
// service's version stamp against the local file's time, and a download when the service's is
// newer. Nothing is ever shown to the user; every failure ends the check quietly.
#pragma once

#include <filesystem>
#include <string>

#include "net/Endpoints.h"
#include "net/HttpSession.h"

namespace kelvo {

// The check's own bounds, short because the program waits for it before its window opens: 3 s
// to connect, and 10 s for the whole check, the version query and the download together.
HttpOptions DataCheckHttpOptions();

// The version stamp of "kelvo.dat" in `dataDir` ("YYYYMMDDhhmm" of its last change, local time),
// writing the built-in copy first when the file is missing; "0" on failure.
std::string GetDataFileStamp(const std::filesystem::path& dataDir);

// Asks the service for its stamp and downloads the data file into `dataDir` when that is later
// than the local one. `http.deadline` bounds the whole check; the download gets what the version
// query left of it. Temporary copies that an earlier, interrupted run left there are removed
// first. 1 when nothing needed doing or the new file is in place (or could not be put there),
// 0 when a needed download failed. A failed, short or empty download never replaces the file.
int CheckDataFileUpdate(const std::filesystem::path& dataDir, const Endpoints& endpoints,
                        const HttpOptions& http = DataCheckHttpOptions());

}  // namespace kelvo
