// SPDX-License-Identifier: GPL-3.0-or-later
// OffscreenApplication: the one QApplication of a GUI test program, created before its first
// test, on Qt's offscreen platform with one fixed screen (Qt's own offscreen screen is 800x800),
// and with the per-user settings in a temporary directory.
#pragma once

#include <filesystem>

namespace kelvo::test_support {

struct OffscreenScreen {
    int width = 1600;
    int height = 1000;
    int dpr = 1;  // device pixel ratio
    // Window-system events handled at once, and windows without frame margins (what the shell's
    // geometry tests measure).
    bool synchronousWindowSystemEvents = false;
    bool windowFrameMargins = true;
};

// For this process and the programs it starts: the offscreen platform with `screen` (unless
// another platform was asked for), and the per-user settings under `dir` (written there).
void UseOffscreenScreen(const std::filesystem::path& dir, OffscreenScreen screen = {});

// Registers the GoogleTest environment that creates (and at the end destroys) the application
// on UseOffscreenScreen in a temporary directory. Call it once, from a static initialiser of the
// test program.
bool UseOffscreenApplication(OffscreenScreen screen = {});

}  // namespace kelvo::test_support
