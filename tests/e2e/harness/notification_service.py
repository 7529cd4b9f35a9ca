"""A recording desktop notification service for the end-to-end tests: it owns
org.freedesktop.Notifications on the bus at --address (a test's own session bus, see
session_bus.py), appends every Notify and GetCapabilities call as one JSON line to --log, and
clicks a notification when asked, as a user clicking it on the desktop would (the ActionInvoked
signal with the action "default"). It says it renders markup in bodies ("body-markup"), as the
common desktops' servers do. Started by the `notification_service` fixture as a process of its
own.

The runner asks for a click with the method test.vellumcove.Recorder.Click(u id) on the same
object, and the service says it is ready by creating --ready once it owns the name."""

import argparse
import json

from gi.repository import Gio, GLib

INTERFACES = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="test.vellumcove.Recorder">
    <method name="Click"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""
PATH = "/org/freedesktop/Notifications"


def record(log, entry):
    with open(log, "a") as out:
        out.write(json.dumps(entry) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--address", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--ready", required=True)
    args = parser.parse_args()

    flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
             Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
    bus = Gio.DBusConnection.new_for_address_sync(args.address, flags, None, None)
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    next_id = [0]

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, expire = parameters.unpack()
            next_id[0] += 1
            image = hints.get("image-data")
            record(args.log, {
                "call": "Notify", "id": next_id[0], "app_name": app_name, "app_icon": icon,
                "summary": summary, "body": body, "actions": actions,
                "desktop_entry": hints.get("desktop-entry"),
                "image": None if image is None else {
                    "width": image[0], "height": image[1], "rowstride": image[2],
                    "has_alpha": image[3], "bits": image[4], "channels": image[5],
                    "bytes": len(image[6])},
            })
            invocation.return_value(GLib.Variant("(u)", (next_id[0],)))
        elif method == "CloseNotification":
            (number,) = parameters.unpack()
            record(args.log, {"call": "CloseNotification", "id": number})
            connection.emit_signal(None, PATH, "org.freedesktop.Notifications",
                                   "NotificationClosed", GLib.Variant("(uu)", (number, 3)))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            record(args.log, {"call": "GetCapabilities"})
            invocation.return_value(GLib.Variant("(as)", (["actions", "body", "body-markup"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("recorder", "vellumcove", "1", "1.2")))
        elif method == "Click":
            (number,) = parameters.unpack()
            connection.emit_signal(None, PATH, "org.freedesktop.Notifications", "ActionInvoked",
                                   GLib.Variant("(us)", (number, "default")))
            invocation.return_value(None)

    for interface in info.interfaces:
        bus.register_object(PATH, interface, on_call, None, None)

    loop = GLib.MainLoop()

    def owned(*_):
        with open(args.ready, "w"):
            pass

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.Notifications",
                                   Gio.BusNameOwnerFlags.NONE, owned, lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
