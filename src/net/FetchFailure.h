// SPDX-License-Identifier: GPL-3.0-or-later
// FetchFailure: why a request or a page download gave nothing. The calls keep their plain
// results (an empty reply, an error message without data); the kind travels beside them so that
// the one place where a user needs it, a failed search, can say why.
#pragma once

#include <string_view>

namespace kelvo {

enum class FetchFailure {
    None,
    Refused,      // not an http or https URL, or no host: nothing was sent
    Unreachable,  // no connection could be made, or it broke off before the reply was whole
    TimedOut,     // connecting, a stalled reply or the whole transfer took longer than allowed
    HttpStatus,   // the server answered with a status other than 200
    TooLarge,     // the reply was longer than allowed
    Blocked,      // a login or verification page came instead of what was asked
    Empty,        // the reply had no body
    Local,        // this machine failed (memory, a temporary file)
    Stopped,      // the owner stopped the transfer
};

// A short English name for the trace and kelvo-cli ("unreachable", "timed out", ...).
std::string_view FetchFailureName(FetchFailure failure);

}  // namespace kelvo
