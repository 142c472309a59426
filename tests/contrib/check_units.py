"""The systemd units of contrib/systemd: a run has room for a command that reaches
lanterix-check's own time limit and for writing the report, a stop reaches the program
alone (which ends its interpreters itself), and systemd reads the units without a
complaint (systemd-analyze verify, where systemd is installed). The exporter's unit
listens on loopback, reloads with SIGHUP, keeps its history in its StateDirectory and
keeps no capability but CAP_NET_RAW, as the timer's service does.
Usage: check_units.py SOURCE_DIR LANTERIX_CHECK_PROGRAM"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
PROGRAM = os.path.abspath(sys.argv[2])
UNITS = os.path.join(SOURCE, "contrib", "systemd")
SERVICE = os.path.join(UNITS, "lanterix-check@.service")
TIMER = os.path.join(UNITS, "lanterix-check@.timer")
EXPORTER = os.path.join(UNITS, "lanterix-exporter.service")
# The rest of a check besides one command at its limit, its writing and the program's
# wait for its killed interpreters: seconds at the least.
REST_OF_A_RUN = 10

failures = []


def settings(path):
    """Key to value of a unit file, continuation lines joined."""
    values = {}
    text = re.sub(r"\\\n", " ", open(path).read())
    for line in text.splitlines():
        if "=" in line and not line.lstrip().startswith(("#", ";")):
            key, _, value = line.partition("=")
            values[key.strip()] = value.strip()
    return values


def seconds(timespan):
    number, unit = re.fullmatch(r"(\d+)\s*(s|sec|min|)", timespan).groups()
    return int(number) * (60 if unit == "min" else 1)


def command_time_limit():
    header = open(os.path.join(SOURCE, "engine", "commandrun.h")).read()
    return int(re.search(r"kTimeLimit\{(\d+)\}", header).group(1))


def notifications_wait():
    """The seconds a single check's program waits for its messages before it ends."""
    source = open(os.path.join(SOURCE, "cli", "checkrunner.cpp")).read()
    return int(re.search(r"kNotificationsWaitMs = (\d+);", source).group(1)) / 1000


def check(condition, message):
    print(("ok   " if condition else "FAIL ") + message)
    if not condition:
        failures.append(message)


def verify():
    if shutil.which("systemd-analyze") is None:
        print("skip systemd-analyze verify: systemd is not installed")
        return
    with tempfile.TemporaryDirectory(prefix="lanterix-units-") as folder:
        # An instance of the templates, run from the build.
        service = os.path.join(folder, "lanterix-check@test.service")
        with open(service, "w") as out:
            out.write(open(SERVICE).read().replace("/usr/bin/lanterix-check", PROGRAM))
        timer = os.path.join(folder, "lanterix-check@test.timer")
        shutil.copy(TIMER, timer)
        exporter = os.path.join(folder, "lanterix-exporter.service")
        with open(exporter, "w") as out:
            out.write(open(EXPORTER).read().replace("/usr/bin/lanterix-check", PROGRAM))
        done = subprocess.run(["systemd-analyze", "verify", "--man=no", service, timer, exporter],
                              capture_output=True, text=True)
        complaints = (done.stdout + done.stderr).strip()
        check(done.returncode == 0 and not complaints,
              f"systemd-analyze verify: status {done.returncode}, {complaints or 'no complaint'}")


service = settings(SERVICE)
limit = command_time_limit()
timeout = seconds(service["TimeoutStartSec"])
messages = notifications_wait()
check(timeout >= limit + REST_OF_A_RUN + messages,
      f"TimeoutStartSec={timeout} s leaves room for a command of {limit} s, "
      f"{REST_OF_A_RUN} s more and {messages:g} s for the messages")
check("$LANTERIX_NOTIFY" in service["ExecStart"] and
      service.get("EnvironmentFile") == "-/etc/lanterix/%i.env",
      "the notifications file is named in /etc/lanterix/NAME.env, and nothing is sent without")
check(service.get("KillMode") == "mixed", "KillMode=mixed: a stop signals lanterix-check alone")
check(service.get("Type") == "oneshot",
      "Type=oneshot: a run still going on when the timer fires is not started twice")
exporter = settings(EXPORTER)
command = exporter["ExecStart"].split()
check(any(word.startswith("--listen=127.0.0.1:") for word in command),
      "the exporter listens on loopback only")
check(exporter.get("ExecReload") == "/bin/kill -HUP $MAINPID", "the exporter reloads with SIGHUP")
check(f"--history=/var/lib/{exporter.get('StateDirectory')}/history.sqlite" in command,
      "the exporter's history is in its StateDirectory")
for key in ("KillMode", "CapabilityBoundingSet", "NoNewPrivileges", "ProtectSystem",
            "SystemCallFilter", "RestrictAddressFamilies", "MemoryDenyWriteExecute"):
    check(exporter.get(key) == service.get(key), f"the exporter's {key}= as the check's")
verify()
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
