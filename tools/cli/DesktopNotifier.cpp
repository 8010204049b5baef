// SPDX-License-Identifier: GPL-3.0-or-later
// A notification through libdbus-1: a private connection to the session bus, one Notify call and
// its reply, and the connection closed again.
#include "DesktopNotifier.h"

#include <dbus/dbus.h>

#include <cstdint>
#include <memory>

#include "search/DropNotification.h"

namespace kelvo::cli {

namespace {

// How long the notification service may take to answer.
constexpr int kReplyTimeoutMs = 5000;

struct ErrorScope {
    DBusError error;
    ErrorScope() { dbus_error_init(&error); }
    ~ErrorScope() { dbus_error_free(&error); }
    std::string Text() const { return error.message ? error.message : "unknown error"; }
};

struct ConnectionCloser {
    void operator()(DBusConnection* c) const {
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};

// Appends "s" (a string) to `iter`; false when out of memory.
bool AppendString(DBusMessageIter* iter, std::string_view text) {
    const std::string copy(text);
    const char* value = copy.c_str();
    return dbus_message_iter_append_basic(iter, DBUS_TYPE_STRING, &value);
}

// The arguments of Notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
// expire_timeout).
bool AppendNotifyArguments(DBusMessage* message, std::string_view summary, std::string_view body) {
    DBusMessageIter args;
    dbus_message_iter_init_append(message, &args);
    const std::uint32_t replacesId = 0;
    const std::int32_t expireTimeout = -1;  // the service's own
    if (!AppendString(&args, kNotifyingAppName) ||
        !dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replacesId) ||
        !AppendString(&args, kDesktopEntryId) || !AppendString(&args, summary) ||
        !AppendString(&args, body))
        return false;
    DBusMessageIter actions;
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &actions) ||
        !dbus_message_iter_close_container(&args, &actions))
        return false;
    // hints: {"desktop-entry": <"org.kelvo.Kelvo">}
    DBusMessageIter hints, entry, variant;
    if (!dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) ||
        !dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
        !AppendString(&entry, "desktop-entry") ||
        !dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant) ||
        !AppendString(&variant, kDesktopEntryId) ||
        !dbus_message_iter_close_container(&entry, &variant) ||
        !dbus_message_iter_close_container(&hints, &entry) ||
        !dbus_message_iter_close_container(&args, &hints))
        return false;
    return dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &expireTimeout);
}

}  // namespace

std::optional<std::string> SendDesktopNotification(std::string_view summary,
                                                   std::string_view body) {
    ErrorScope error;
    // A private connection, closed when done: nothing of it stays in the process.
    std::unique_ptr<DBusConnection, ConnectionCloser> bus(
        dbus_bus_get_private(DBUS_BUS_SESSION, &error.error));
    if (!bus) return "no session bus: " + error.Text();
    // A bus that goes away must not end kelvo-cli (libdbus's default for bus connections).
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    std::unique_ptr<DBusMessage, MessageUnref> call(dbus_message_new_method_call(
        "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify"));
    if (!call || !AppendNotifyArguments(call.get(), summary, body)) return "out of memory";
    std::unique_ptr<DBusMessage, MessageUnref> reply(dbus_connection_send_with_reply_and_block(
        bus.get(), call.get(), kReplyTimeoutMs, &error.error));
    if (!reply) return "no notification service: " + error.Text();
    return std::nullopt;
}

}  // namespace kelvo::cli
