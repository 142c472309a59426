"""Finds processes a check may leave behind: those in a network namespace that only the
test itself uses, so that other processes of the machine never count."""

import os
import time

TOOL_NAMES = {"lanterix-check", "cmd", "ping.exe", "arp.exe", "nslookup.exe"}


def namespace_id(path="/proc/self/ns/net"):
    """The identity of a network namespace: /proc/PID/ns/net or /run/netns/NAME."""
    status = os.stat(path)
    return status.st_dev, status.st_ino


def processes_in(namespace, names=None):
    """'name (pid)' of every process in the namespace, or of those called one of names."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            same = namespace_id(f"/proc/{pid}/ns/net") == namespace
            with open(f"/proc/{pid}/comm") as comm:
                name = comm.read().strip()
        except OSError:
            continue  # ended while we looked
        if same and (names is None or name in names):
            found.append(f"{name} ({pid})")
    return found


def left_behind(namespace, names=None, grace=2.0):
    """The processes still there after a short grace: a killed interpreter's tool dies
    with it, but the kernel may take a moment to finish it off."""
    deadline = time.monotonic() + grace
    while (left := processes_in(namespace, names)) and time.monotonic() < deadline:
        time.sleep(0.05)
    return left
