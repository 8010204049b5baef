// The rules data file's update from the Kelvo web service, once per run at start-up: the
// service's version stamp against the local file's time, and a download when the service's is
// newer. Nothing is ever shown to the user; every failure ends the check quietly.
#pragma once

#include <string>

#include "net/Endpoints.h"
#include "net/HttpSession.h"

namespace kelvo {

// The version stamp of "kelvo.dat" in the current directory ("YYYYMMDDhhmm" of its last change,
// local time), writing the built-in copy first when the file is missing; "0" on failure.
std::string GetDataFileStamp();

// Asks the service for its stamp and downloads the data file when that is later than the local
// one. 1 when nothing needed doing or the new file is in place (or could not be put there),
// 0 when a needed download failed. A failed, short or empty download never replaces the file.
int CheckDataFileUpdate(const Endpoints& endpoints, const HttpOptions& http = {});

}  // namespace kelvo
