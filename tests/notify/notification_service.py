"""A stand-in for the desktop's notification service (org.freedesktop.Notifications) on
the session bus the environment names: prints "ready", then one line of JSON for every
Notify call, with its arguments. Runs until killed. Needs Debian's python3-dbus and
python3-gi."""

import json

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


class Notifications(dbus.service.Object):
    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i",
                         out_signature="u")
    def Notify(self, application, replaces, icon, summary, body, actions, hints, timeout):
        print(json.dumps({"application": str(application), "replaces": int(replaces),
                          "icon": str(icon), "summary": str(summary), "body": str(body),
                          "actions": [str(a) for a in actions], "timeout": int(timeout)}),
              flush=True)
        return 1


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.Notifications", bus)
Notifications(bus, "/org/freedesktop/Notifications")
print("ready", flush=True)
GLib.MainLoop().run()
