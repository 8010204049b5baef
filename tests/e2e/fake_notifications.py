#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A desktop notification service for the tests, on the private session bus that dbus-run-session
# starts: owns org.freedesktop.Notifications, runs the command after "--" once the name is its
# own, records every Notify call, and when the command has ended writes the calls as JSON to OUT
# and exits with the command's status. A test that runs inside the command may ask the service
# for the calls so far (Calls, as JSON) and have it raise ActionInvoked for one of them
# (InvokeAction), as a desktop does when the user chooses a notification's action, or have it
# raise ActionInvoked for the next notification before its Notify call is answered
# (InvokeActionOnNextBeforeReply), as a message order the bus allows.
#
#   dbus-run-session --config-file=CONF -- fake_notifications.py OUT -- COMMAND [ARGS...]
import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

INTERFACE = "org.freedesktop.Notifications"


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.calls = []
        self.early_action = None

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout):
        self.calls.append({
            "appName": str(app_name),
            "replacesId": int(replaces_id),
            "appIcon": str(app_icon),
            "summary": str(summary),
            "body": str(body),
            "actions": [str(a) for a in actions],
            "hints": {str(k): str(v) for k, v in hints.items()},
            "timeout": int(timeout),
        })
        if self.early_action is not None:
            self.ActionInvoked(len(self.calls), self.early_action)
            self.early_action = None
        return len(self.calls)

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.method(INTERFACE, in_signature="", out_signature="s")
    def Calls(self):
        return json.dumps(self.calls, ensure_ascii=False)

    @dbus.service.method(INTERFACE, in_signature="us", out_signature="")
    def InvokeAction(self, notification_id, action_key):
        self.ActionInvoked(notification_id, action_key)

    @dbus.service.method(INTERFACE, in_signature="s", out_signature="")
    def InvokeActionOnNextBeforeReply(self, action_key):
        self.early_action = action_key

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake-notifications", "Kelvo tests", "1", "1.2")


def main():
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        sys.exit("usage: fake_notifications.py OUT -- COMMAND [ARGS...]")
    out, command = sys.argv[1], sys.argv[3:]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(INTERFACE, bus, do_not_queue=True)
    service = Notifications(bus)
    loop = GLib.MainLoop()
    status = {"code": 1}

    def ended(_pid, wait_status):
        status["code"] = os.waitstatus_to_exitcode(wait_status)
        loop.quit()

    # The command starts once the name is taken, so its first call finds the service.
    pid, _, _, _ = GLib.spawn_async(command, flags=GLib.SpawnFlags.DO_NOT_REAP_CHILD
                                    | GLib.SpawnFlags.SEARCH_PATH
                                    | GLib.SpawnFlags.CHILD_INHERITS_STDIN)
    GLib.child_watch_add(GLib.PRIORITY_DEFAULT, pid, ended)
    loop.run()
    with open(out, "w", encoding="utf-8") as f:
        json.dump(service.calls, f, ensure_ascii=False)
    del name
    sys.exit(status["code"])


if __name__ == "__main__":
    main()
