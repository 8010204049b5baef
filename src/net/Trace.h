// Trace: the developer trace of the download layer and of the stores beside it, one line to
// stderr a call when KELVO_TRACE=1.
#pragma once

namespace kelvo::net {

// Writes one line to stderr when KELVO_TRACE=1.
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kelvo::net
