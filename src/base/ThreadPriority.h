// SPDX-License-Identifier: GPL-3.0-or-later
// The priority of the calling thread.
#pragma once

namespace kelvo::base {

// Puts the calling thread last among the machine's work (nice 19: Linux keeps a nice value per
// thread), for work that must not hold up what the user waits for. Not SCHED_IDLE, which can
// starve a thread on a busy machine and everything that waits for it.
void LowerThisThreadPriority();

}  // namespace kelvo::base
