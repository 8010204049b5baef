// SPDX-License-Identifier: GPL-3.0-or-later
// Kelvo's data directory: the rules data file and its temporary copies live there. It is passed
// to every function that uses it; nothing relies on the process's current directory.
#pragma once

#include <filesystem>

namespace kelvo {

// KELVO_DATA_DIR, else $XDG_DATA_HOME/kelvo, else ~/.local/share/kelvo; empty when none can be
// named (no HOME).
std::filesystem::path DataDirectory();

// DataDirectory(), created when missing; empty when it cannot be named or created.
std::filesystem::path EnsureDataDirectory();

}  // namespace kelvo
