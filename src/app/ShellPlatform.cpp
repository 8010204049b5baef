// SPDX-License-Identifier: GPL-3.0-or-later
// ShellPlatform: X11 through XWayland by default (see ShellPlatform.h).
#include "app/ShellPlatform.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace kelvo::app {

bool PrefersX11(bool platformChosen, bool waylandSession, bool x11Display) {
    // For example, WAYLAND_DISPLAY and DISPLAY are set and QT_QPA_PLATFORM is unset or empty: this
    // gives true.
    return !platformChosen && waylandSession && x11Display;
}

void ChooseQtPlatform() {
    // Either variable marks a Wayland session.
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland";
    // "xcb;wayland" makes Qt try X11 first and fall back to Wayland when xcb cannot be used.
    if (PrefersX11(!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"), wayland,
                   !qEnvironmentVariableIsEmpty("DISPLAY")))
        qputenv("QT_QPA_PLATFORM", QByteArray("xcb;wayland"));
}

}  // namespace kelvo::app
