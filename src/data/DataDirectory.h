// Kelvo's programs work in their data directory, the way a desktop shortcut's start-in folder
// works: the rules data file and its temporary copy live there, addressed by bare names.
#pragma once

#include <filesystem>

namespace kelvo {

// KELVO_DATA_DIR, else $XDG_DATA_HOME/kelvo, else ~/.local/share/kelvo; empty when none can be
// named (no HOME).
std::filesystem::path DataDirectory();

// Creates the data directory when missing and makes it the current directory; false on failure.
bool EnterDataDirectory();

}  // namespace kelvo
