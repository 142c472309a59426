"""SIGINT, SIGTERM or SIGHUP during a check: lanterix-check ends with 128 + the signal's number,
writes no report (an --output file is neither made, nor changed, nor left half-written),
and leaves no interpreter or tool behind. Runs inside a network namespace of its own
(in_netns.sh), where 198.18.50.0/24 lies on a link (a veth pair) where nobody answers:
pings there are never answered, and a lookup asked of a DNS server there waits for its
time-outs, so the check runs long enough to be interrupted while a tool is running.

The signal goes to the program alone, and to its whole process group as a terminal's
Ctrl+C or a service manager's stop sends it: the interpreters must not die of it
before the program has seen it, or the check would seem to have ended and be written.
Usage: in_netns.sh run_python.sh check_interrupt.py LANTERIX_CHECK_PROGRAM"""

import os
import signal
import subprocess
import sys
import tempfile
import time

from leftovers import TOOL_NAMES, left_behind, namespace_id, processes_in
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
HERE = namespace_id()
# Nobody answers on the silent link: not this address either.
SILENT_DNS_SERVER = "198.18.50.53"
OLD_REPORT = "the report of an earlier check\n"


def host_line(name, address, description):
    return f"{name:<16}{address:<16}{description}\n"


def silent_hosts_file(folder):
    """Eight hosts that never answer a ping."""
    path = os.path.join(folder, "silent.nwd")
    with open(path, "w") as out:
        out.write("Silent hosts\nDNS=127.0.0.1\n" + host_line("loop", "127.0.0.1", "answers"))
        for n in range(2, 10):
            out.write(host_line(f"quiet-{n}", f"198.18.50.{n}", "never answers"))
    return path


def slow_lookups_file(folder):
    """Hosts that answer at once, looked up through a DNS server that never answers."""
    path = os.path.join(folder, "lookups.nwd")
    with open(path, "w") as out:
        out.write("Slow lookups\nDNS=127.0.0.1\n")
        for n in range(1, 5):
            out.write(host_line(f"loop-{n}", f"127.0.0.{n}", "answers"))
    return path


def with_silent_dns_server(folder, command):
    """command run in a mount namespace of its own whose resolv.conf names the silent
    server; it keeps the process's id (exec)."""
    resolv = os.path.join(folder, "resolv.conf")
    with open(resolv, "w") as out:
        out.write(f"nameserver {SILENT_DNS_SERVER}\n")
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind "$0" /etc/resolv.conf && exec "$@"', resolv, *command]


def wait_for(names, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if processes_in(HERE, names):
            return True
        time.sleep(0.02)
    return False


def pids_in(names):
    return [int(entry.split("(")[1].rstrip(")")) for entry in processes_in(HERE, names)]


def to_program(process, sig):
    process.send_signal(sig)


def to_group(process, sig):
    """As a terminal's Ctrl+C: to the program's process group. The program is held
    stopped meanwhile, so that the interpreters' fate shows: the signal must not end
    them (the program does, when it has seen the signal)."""
    os.kill(process.pid, signal.SIGSTOP)
    try:
        os.killpg(process.pid, sig)
        time.sleep(0.3)
        if not pids_in({"cmd", "nslookup.exe"}):
            fail(f"{signal.Signals(sig).name} to the program's process group ended its "
                 "interpreters")
    finally:
        os.kill(process.pid, signal.SIGCONT)


def to_everyone(process, sig):
    """As a service manager stops a service: to every process of it, the interpreters
    first, so that their ends are there before the program has seen the signal."""
    os.kill(process.pid, signal.SIGSTOP)
    try:
        for pid in pids_in({"cmd", "nslookup.exe"}):
            os.kill(pid, sig)
        time.sleep(0.3)
        os.kill(process.pid, sig)
    finally:
        os.kill(process.pid, signal.SIGCONT)


def interrupt(what, folder, command, tool, sig, deliver):
    """Runs command in a process group of its own, delivers sig while tool runs, and
    checks what the program did: its status, no output, the folder as it was, no process
    left."""
    before = {name: open(os.path.join(folder, name)).read() for name in os.listdir(folder)}
    process = subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        # Generous: on a loaded machine the pings before the lookups take their time.
        if not wait_for({tool}, 60):
            fail(f"{what}: no {tool} ever ran")
        time.sleep(0.3)
        if process.poll() is not None:
            fail(f"{what}: the check ended before it was interrupted")
    finally:
        deliver(process, sig)
        out, err = process.communicate(timeout=30)
    expected = 128 + sig
    if process.returncode != expected:
        fail(f"{what}: exit status {process.returncode}, not {expected}; {err!r}")
    if out:
        fail(f"{what}: printed {out!r}")
    after = {name: open(os.path.join(folder, name)).read() for name in os.listdir(folder)}
    if after != before:
        changed = sorted(set(after.items()) - set(before.items()))
        fail(f"{what}: files written or changed: {changed}")
    if left := left_behind(HERE, TOOL_NAMES):
        fail(f"{what}: processes left behind: {left}")
    elif process.returncode == expected and after == before:
        print(f"ok   {what}: exit status {expected}, nothing written, no process left")


def main():
    for command in (["link", "add", "silent0", "type", "veth", "peer", "name", "silent1"],
                    ["addr", "add", "198.18.50.1/24", "dev", "silent0"],
                    ["link", "set", "silent0", "up"], ["link", "set", "silent1", "up"]):
        subprocess.run(["ip", *command], check=True)
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        name = signal.Signals(sig).name
        with tempfile.TemporaryDirectory(prefix="lanterix-check-interrupt-") as folder:
            # Two at a time: eight silent hosts keep the check busy for several seconds.
            command = [PROGRAM, "--jobs", "2", "--format", "json", "--output",
                       os.path.join(folder, "report.json"), silent_hosts_file(folder)]
            interrupt(f"{name} during the pings", folder, command, "ping.exe", sig, to_program)
        for whom, deliver in (("the process group", to_group), ("every process", to_everyone)):
            with tempfile.TemporaryDirectory(prefix="lanterix-check-interrupt-") as folder:
                output = os.path.join(folder, "report.json")
                with open(output, "w") as out:
                    out.write(OLD_REPORT)
                command = with_silent_dns_server(folder, [
                    PROGRAM, "--format", "json", "--output", output, slow_lookups_file(folder)])
                interrupt(f"{name} to {whom} during the lookups", folder, command,
                          "nslookup.exe", sig, deliver)
    finish()


main()
