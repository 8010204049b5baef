// SPDX-License-Identifier: GPL-3.0-or-later
// Which window system Kelvo asks for: X11 through XWayland when a Wayland session has one and the
// user chose nothing.
#include <gtest/gtest.h>

#include "app/ShellPlatform.h"

namespace kelvo::app {
namespace {

TEST(ShellPlatform, PrefersX11OnlyWhereItHelps) {
    const struct {
        bool chosen, wayland, x11, expected;
    } cases[] = {
        {false, true, true, true},    // Wayland session with XWayland
        {true, true, true, false},    // the user's choice stands
        {false, true, false, false},  // Wayland only: stay there
        {false, false, true, false},  // plain X11: Qt picks it anyway
        {false, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrefersX11(c.chosen, c.wayland, c.x11), c.expected)
            << c.chosen << c.wayland << c.x11;
}

}  // namespace
}  // namespace kelvo::app
