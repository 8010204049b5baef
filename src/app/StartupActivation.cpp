// SPDX-License-Identifier: GPL-3.0-or-later
// StartupActivation: the launcher's startup id or activation token, passed on to the open window.
#include "app/StartupActivation.h"

#include <qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kelvo::app {

namespace {

// The bytes of one ClientMessage event of format 8.
constexpr qsizetype kPieceBytes = 20;

// only_if_exists is 0, so the server creates the atom if it is missing. A failed request gives no
// reply and yields XCB_ATOM_NONE, which makes SendStartupMessage send nothing. The reply is
// allocated by xcb and freed here.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// Sends `message` to the root window of the default screen as startup-notification events from
// `window` (the protocol names the sender's window in each event).
void SendStartupMessage(xcb_connection_t* connection, xcb_window_t window,
                        const QByteArray& message) {
    const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
    // The first screen in the setup's roots list supplies the root window that receives the
    // events.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (begin == XCB_ATOM_NONE || more == XCB_ATOM_NONE || !screen) return;
    bool first = true;
    // Only the first piece is typed _NET_STARTUP_INFO_BEGIN and every later one _NET_STARTUP_INFO,
    // so a receiver can join them in order.
    for (const QByteArray& piece : StartupMessagePieces(message)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = first ? begin : more;
        // Each piece is padded to exactly 20 bytes, so this copy always fills data8 completely.
        std::memcpy(event.data.data8, piece.constData(), kPieceBytes);
        xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        first = false;
    }
    // No reply is awaited, so the flush is what actually sends the queued events.
    xcb_flush(connection);
}

}  // namespace

StartupActivation StartupActivationFromEnvironment() {
    return {qEnvironmentVariable("DESKTOP_STARTUP_ID"),
            qEnvironmentVariable("XDG_ACTIVATION_TOKEN")};
}

QByteArray StartupRemoveMessage(const QString& id) {
    const QByteArray bytes = id.toUtf8();
    QByteArray value;
    // For example, the id a b"c becomes remove: ID="a b\"c" followed by a zero byte. An id with no
    // space, quote or backslash goes unquoted.
    const bool quote = bytes.contains(' ') || bytes.contains('"') || bytes.contains('\\');
    for (const char c : bytes) {
        if (c == '"' || c == '\\') value += '\\';
        value += c;
    }
    if (quote) value = '"' + value + '"';
    // The trailing zero byte ends the message and is counted in its pieces.
    return QByteArray("remove: ID=") + value + '\0';
}

// For example, a 45-byte message gives three 20-byte pieces, the last padded with 15 zero bytes.
// An empty message gives no pieces and no events.
std::vector<QByteArray> StartupMessagePieces(const QByteArray& message) {
    std::vector<QByteArray> pieces;
    for (qsizetype at = 0; at < message.size(); at += kPieceBytes) {
        QByteArray piece = message.mid(at, kPieceBytes);
        piece.append(kPieceBytes - piece.size(), '\0');
        pieces.push_back(piece);
    }
    return pieces;
}

void ActivateForStart(QWidget* window, const StartupActivation& activation) {
    // Only the minimized bit is cleared; maximized or full-screen states are kept.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // Qt's Wayland platform activates with the token it finds here, and then takes it out.
    if (!activation.activationToken.isEmpty() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activation.activationToken.toUtf8());
    // This comes after the token is placed in the environment, so the Wayland platform can use it.
    window->activateWindow();
    if (activation.startupId.isEmpty()) return;
    // The X11 interface is null on other platforms, and then no remove message is sent.
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        SendStartupMessage(x11->connection(), static_cast<xcb_window_t>(window->winId()),
                           StartupRemoveMessage(activation.startupId));
}

}  // namespace kelvo::app
