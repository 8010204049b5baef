// SPDX-License-Identifier: GPL-3.0-or-later
// StartupActivation: what a launcher gives a program it starts so that the program's window can
// come forward and the launcher's "starting…" feedback can end: DESKTOP_STARTUP_ID on X11 (the
// startup-notification id), XDG_ACTIVATION_TOKEN on Wayland (an xdg-activation token).
//
// A `kelvo` that hands its search to the open Kelvo never shows a window of its own, so it passes
// both on with the hand-off and the open window completes the launch: on Wayland it activates
// itself with the token (the compositor allows that activation and ends the launch); on X11 it
// comes forward and sends the startup-notification "remove" message for the id to the root
// window. The open window, not the exiting process, completes it, because only the process that
// owns the surface can use a Wayland token, and the launch is over when that window is forward.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

class QWidget;

namespace kelvo::app {

struct StartupActivation {
    QString startupId;        // DESKTOP_STARTUP_ID
    QString activationToken;  // XDG_ACTIVATION_TOKEN

    bool Empty() const { return startupId.isEmpty() && activationToken.isEmpty(); }
    bool operator==(const StartupActivation&) const = default;
};

// Read before the application object exists: Qt's X11 platform takes DESKTOP_STARTUP_ID out of
// the environment when it starts.
StartupActivation StartupActivationFromEnvironment();

// The startup-notification message that ends the launch `id`: `remove: ID=<id>` with the value
// quoted and escaped when it holds a space, a quote or a backslash, ending with a zero byte.
QByteArray StartupRemoveMessage(const QString& id);
// `message` in the 20-byte pieces of X ClientMessage events (the first sent as
// _NET_STARTUP_INFO_BEGIN, the rest as _NET_STARTUP_INFO), the last padded with zero bytes.
std::vector<QByteArray> StartupMessagePieces(const QByteArray& message);

// Brings `window` forward for a start that handed its search over, with that start's token or
// startup id, and ends that start's launch feedback.
void ActivateForStart(QWidget* window, const StartupActivation& activation);

}  // namespace kelvo::app
