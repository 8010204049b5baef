// SPDX-License-Identifier: GPL-3.0-or-later
// ShellPlatform: the window system Kelvo asks Qt for. Under Wayland a client can neither place its
// windows nor keep the floating cart above the others, and it reads the clipboard only while it
// has the focus; so where the session also offers X11 (XWayland), Kelvo runs on X11 unless the user
// chose a platform. Where only Wayland exists the cart is an ordinary small window.
#pragma once

namespace kelvo::app {

// Whether to ask for X11: no platform chosen by the user, a Wayland session, and an X11 display.
bool PrefersX11(bool platformChosen, bool waylandSession, bool x11Display);

// Sets QT_QPA_PLATFORM to X11 (with Wayland as the fallback) when PrefersX11 says so for this
// process's environment. Call before the application object exists.
void ChooseQtPlatform();

}  // namespace kelvo::app
