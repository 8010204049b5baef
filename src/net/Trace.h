// SPDX-License-Identifier: GPL-3.0-or-later
// Trace: the developer trace of the download layer and of the stores beside it, one line to
// stderr a call when KELVO_TRACE=1. The trace is UTF-8: the download layer's URLs carry GBK
// keywords, and a line that is not valid UTF-8 is taken as GBK and converted (TraceText).
#pragma once

#include <string>
#include <string_view>

namespace kelvo::net {

// Writes one line to stderr when KELVO_TRACE=1.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A formatted trace line as it is written: unchanged when it is valid UTF-8 (file names, ASCII),
// else read as GBK (Kelvo's own text) and converted to UTF-8, with the code page's replacement
// rule for bytes that are not GBK either.
std::string TraceText(std::string_view line);

}  // namespace kelvo::net
