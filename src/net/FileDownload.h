// SPDX-License-Identifier: GPL-3.0-or-later
// DownloadToFile: fetches a URL into a file, for the rules data file's update.
#pragma once

#include <filesystem>
#include <string_view>

#include "net/HttpSession.h"

namespace kelvo {

// GETs `url` (http or https only) and, when the answer has a status from 200 to 300 and a
// complete, non-empty body, puts the body at `path`: written to a temporary file beside it and
// renamed over it, so a failed or cut-off download never leaves a half-written file there.
// True when the file was put in place.
bool DownloadToFile(std::string_view url, const std::filesystem::path& path,
                    const HttpOptions& options = {});

}  // namespace kelvo
