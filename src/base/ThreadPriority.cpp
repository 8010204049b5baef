// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace kelvo::base {

// On Linux, PRIO_PROCESS with a thread id affects that thread alone; a refused change leaves the
// priority unchanged.
void LowerThisThreadPriority() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); }

}  // namespace kelvo::base
