// SPDX-License-Identifier: GPL-3.0-or-later
// NetInit: the one-time set-up of libcurl, which loads it (CurlLibrary). The window calls
// InitNetwork() at the start of main, before any thread exists. kelvo-cli leaves it to its first
// transfer, so that a command that never goes on the network does not load libcurl: every
// libcurl handle comes from NewEasy, NewMulti or AppendHeader, which call it first, and libcurl's
// set-up is thread-safe from 7.84 on, below Kelvo's floor of 7.85.
#pragma once

namespace kelvo {

// Initialises libcurl once per process; later calls do nothing. False when libcurl cannot start.
bool InitNetwork();

}  // namespace kelvo
