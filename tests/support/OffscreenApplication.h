// OffscreenApplication: the one QApplication of a GUI test program, created before its first
// test, on Qt's offscreen platform with one fixed screen (Qt's own offscreen screen is 800x800),
// and with the per-user settings in a temporary directory.
#pragma once

namespace kelvo::test_support {

struct OffscreenScreen {
    int width = 1600;
    int height = 1000;
    int dpr = 1;  // device pixel ratio
};

// Registers the GoogleTest environment that creates (and at the end destroys) the application.
// Call it once, from a static initialiser of the test program.
bool UseOffscreenApplication(OffscreenScreen screen = {});

}  // namespace kelvo::test_support
