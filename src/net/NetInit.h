// SPDX-License-Identifier: GPL-3.0-or-later
// NetInit: the one-time set-up of libcurl. Call InitNetwork() at the start of main, before any
// thread exists. HttpSession and DownloadController call it too (on their caller's thread, before
// any worker starts), so a program that forgets it still works.
#pragma once

namespace kelvo {

// Initialises libcurl once per process; later calls do nothing. False when libcurl cannot start.
bool InitNetwork();

}  // namespace kelvo
