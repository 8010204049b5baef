// SPDX-License-Identifier: GPL-3.0-or-later
// One QApplication for the list's tests, on the offscreen platform with one fixed 1600x1000 screen
// (Qt's own offscreen screen is 800x800), and the per-user settings in a temporary directory.
// Built with KELVO_LIST_TEST_DPR=2, the screen is a 3200x2000 one at device pixel ratio 2.
#include "support/OffscreenApplication.h"

#ifndef KELVO_LIST_TEST_DPR
#define KELVO_LIST_TEST_DPR 1
#endif

namespace {

[[maybe_unused]] const bool kApplication = kelvo::test_support::UseOffscreenApplication(
    {1600 * KELVO_LIST_TEST_DPR, 1000 * KELVO_LIST_TEST_DPR, KELVO_LIST_TEST_DPR});

}  // namespace
