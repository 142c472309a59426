"""lanterix-check's desktop channel: the freedesktop notification service on a session bus
of the test's own (dbus-daemon, with notification_service.py standing in for the
desktop's service) gets the message, and where no session bus is, the channel says so.
Usage: run_python.sh check_desktop.py LANTERIX_CHECK_PROGRAM"""

import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from verdict import fail, finish  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
WORK = tempfile.mkdtemp(prefix="lanterix-desktop-")


def test(environment):
    notifications = os.path.join(WORK, "notifications")
    with open(notifications, "w") as out:
        out.write("desktop\n")
    return subprocess.run([PROGRAM, "--notify-test", "--notify-file=" + notifications],
                          capture_output=True, text=True, timeout=60, env=environment)


def main():
    socket = os.path.join(WORK, "bus")
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               f"--address=unix:path={socket}"], stderr=subprocess.DEVNULL)
    environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=f"unix:path={socket}")
    service = None
    try:
        for _ in range(100):
            if os.path.exists(socket):
                break
            subprocess.run(["sleep", "0.05"])
        service = subprocess.Popen([sys.executable, os.path.join(HERE, "notification_service.py")],
                                   stdout=subprocess.PIPE, text=True, env=environment)
        if service.stdout.readline().strip() != "ready":
            fail("the stand-in notification service did not start")
            return
        done = test(environment)
        if done.returncode != 0 or done.stdout != "desktop: sent\n":
            fail(f"the desktop channel on a session bus: {done!r}")
        got = json.loads(service.stdout.readline())
        if (got["application"], got["summary"], got["actions"], got["timeout"]) != \
                ("Lanterix", "Lanterix test message", [], -1) or \
                not got["body"].startswith("A test of this channel from lanterix-check on "):
            fail(f"the notification service got {got!r}")
        else:
            print("ok   the desktop's notification service got the test message")
    finally:
        if service:
            service.kill()
            service.wait()
        daemon.kill()
        daemon.wait()

    no_bus = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=f"unix:path={WORK}/none",
                  XDG_RUNTIME_DIR=WORK)
    no_bus.pop("DISPLAY", None)
    done = test(no_bus)
    if done.returncode != 1 or done.stdout != \
            "desktop: not sent: no desktop session here (no D-Bus session bus)\n":
        fail(f"the desktop channel without a session bus: {done!r}")
    else:
        print("ok   without a session bus the desktop channel says so")


main()
finish()
