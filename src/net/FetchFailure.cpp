// SPDX-License-Identifier: GPL-3.0-or-later
// FetchFailure: the names of the failure kinds.
#include "net/FetchFailure.h"

namespace kelvo {

std::string_view FetchFailureName(FetchFailure failure) {
    // Each enumerator has a case, so the final return is reached only for a value cast into the
    // enum from outside its list, and it gives an empty view.
    switch (failure) {
        case FetchFailure::None:
            return "no failure";
        case FetchFailure::Refused:
            return "refused";
        case FetchFailure::Unreachable:
            return "unreachable";
        case FetchFailure::TimedOut:
            return "timed out";
        case FetchFailure::HttpStatus:
            return "error status";
        case FetchFailure::TooLarge:
            return "too large";
        case FetchFailure::Blocked:
            return "blocked";
        case FetchFailure::Empty:
            return "empty reply";
        case FetchFailure::Local:
            return "local failure";
        case FetchFailure::Stopped:
            return "stopped";
    }
    return {};
}

}  // namespace kelvo
