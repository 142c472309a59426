"""lanterix-check --strangers in the network lab (tests/lab/lab.sh), with devices of the
test's own joined to the lab's link: a device whose first packet (ARP) comes while a
--watch runs is announced new within seconds; a device that speaks only IPv6 (its router
solicitation) is announced too; a listed host that takes another address is announced
moved once and never as a stranger; with --leave-out-randomised a phone that changes its
randomised MAC address every time announces nothing, yet is listed; the newcomer's name,
which the lab's DNS server gives, on its line and in --list-strangers; --acknowledge; and a
capture of the client's own frames while the watch listens shows that it sent nothing but
reverse lookups to the file's DNS server (and with --no-stranger-names, nothing at all).
The devices announce themselves with gratuitous ARP and router solicitations, which the
client's kernel answers with nothing, so that any frame it sends is the watch's. Needs root
(exits 77, skipped, without it).
Usage: run_python.sh check_strangers.py LANTERIX_CHECK_PROGRAM"""

import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

from labrun import lab_down, lab_up, skip_without_lab, write_file
from verdict import fail, finish

PROGRAM = os.path.abspath(sys.argv[1])
skip_without_lab()

# The lab's goal is 5 s; the test waits longer, so that a loaded machine fails nothing.
ANNOUNCE_GOAL_S = 5
ANNOUNCE_WAIT_S = 20

NEWCOMER_MAC = "00:16:3e:00:00:57"
NEWCOMER_IP = "198.18.1.57"
NEWCOMER_NAME = "newcomer.lab.test"  # the lab's DNS server knows it
SIX_ONLY_MAC = "00:16:3e:00:00:66"
MOVED_IP = "198.18.1.58"

# Sends one gratuitous ARP request (sender and target the same address) from eth0 of the
# namespace it runs in: python3 -c SEND_ARP MAC ADDRESS.
SEND_ARP = r"""
import socket, sys
mac = bytes.fromhex(sys.argv[1].replace(":", ""))
ip = socket.inet_aton(sys.argv[2])
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
s.bind(("eth0", 0x0806))
arp = bytes([0, 1, 8, 0, 6, 4, 0, 1]) + mac + ip + bytes(6) + ip
s.send(b"\xff" * 6 + mac + b"\x08\x06" + arp + bytes(18))
"""

# Records the frames the namespace it runs in sends, until stdin closes: one line of JSON
# per frame (ethertype, length, and for IPv4 UDP its destination address and port).
CAPTURE_OUTGOING = r"""
import json, socket, struct, sys, threading
s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(3))
s.settimeout(0.2)
stop = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), stop.set()), daemon=True).start()
print("ready", flush=True)
while not stop.is_set():
    try:
        frame, where = s.recvfrom(65535)
    except socket.timeout:
        continue
    if where[2] != socket.PACKET_OUTGOING or where[0] == "lo":
        continue
    kind = struct.unpack("!H", frame[12:14])[0]
    seen = {"type": hex(kind), "length": len(frame)}
    if kind == 0x0806:
        seen["op"] = frame[21]
        seen["target"] = socket.inet_ntoa(frame[38:42])
    if kind == 0x0800:
        seen["to"] = socket.inet_ntoa(frame[30:34])
    if kind == 0x86DD:
        # ICMPv6 comes straight after the IPv6 header, or after a hop-by-hop header as in
        # the kernel's multicast listener reports.
        following, at = frame[20], 54
        if following == 0 and len(frame) > at + 1:
            following, at = frame[at], at + (frame[at + 1] + 1) * 8
        if following == 58 and len(frame) > at:
            seen["icmpv6"] = frame[at]
    if kind == 0x0800 and frame[23] == 17:
        seen["port"] = struct.unpack("!H", frame[36:38])[0]
    print(json.dumps(seen), flush=True)
"""


def ns_run(namespace, *command, check=True):
    return subprocess.run(["ip", "netns", "exec", namespace, *command], check=check,
                          capture_output=True, text=True, timeout=60)


class Devices:
    """Namespaces of the test's own on the lab's bridge, removed at the end."""

    def __init__(self, lab):
        self.lab = lab
        self.router = lab["LAB_NAME"] + "-r"
        self.made = []

    def add(self, short, mac, address=None, ipv6=False):
        namespace = f"{self.lab['LAB_NAME']}-x{short}"
        subprocess.run(["ip", "netns", "add", namespace], check=True)
        self.made.append(namespace)
        port = f"x-{short}"
        subprocess.run(["ip", "-n", self.router, "link", "add", port, "type", "veth", "peer",
                        "name", "eth0", "netns", namespace], check=True)
        subprocess.run(["ip", "-n", self.router, "link", "set", port, "master", "br0", "up"],
                       check=True)
        ns_run(namespace, "sysctl", "-qw", f"net.ipv6.conf.eth0.disable_ipv6={0 if ipv6 else 1}")
        ns_run(namespace, "ip", "link", "set", "eth0", "address", mac)
        if address:
            ns_run(namespace, "ip", "addr", "add", f"{address}/24", "dev", "eth0")
        return namespace

    def up(self, namespace):
        ns_run(namespace, "ip", "link", "set", "eth0", "up")

    def remove(self):
        for namespace in self.made:
            subprocess.run(["ip", "netns", "delete", namespace], check=False)


class Watch:
    """lanterix-check --watch running in the client, its lines read as they come."""

    def __init__(self, lab, arguments):
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", lab["LAB_CLIENT_NS"], PROGRAM, *arguments],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.errors = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=lambda: self.errors.extend(self.process.stderr), daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put((time.monotonic(), line.rstrip("\n")))

    def wait_for(self, predicate, seconds):
        """The first line (and when it came) that predicate accepts within seconds."""
        end = time.monotonic() + seconds
        while (left := end - time.monotonic()) > 0:
            try:
                at, line = self.lines.get(timeout=min(left, 1))
            except queue.Empty:
                if self.process.poll() is not None:
                    break  # ended: nothing more comes
                continue
            if predicate(line):
                return at, line
        return None, None

    def lines_so_far(self):
        found = []
        while True:
            try:
                found.append(self.lines.get_nowait()[1])
            except queue.Empty:
                return found

    def stop(self):
        self.process.send_signal(2)
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Capture:
    """The frames the client sends from now until stopped (CAPTURE_OUTGOING)."""

    def __init__(self, lab):
        self.process = subprocess.Popen(["ip", "netns", "exec", lab["LAB_CLIENT_NS"],
                                         sys.executable, "-c", CAPTURE_OUTGOING],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.process.stdout.readline()  # ready

    def stop(self):
        self.process.stdin.close()
        frames = [json.loads(line) for line in self.process.stdout if line.strip()]
        self.process.wait()
        return frames


def sorted_frames(frames, dns):
    """The client's frames as the kernel's answers and reports, the reverse lookups asked
    of the file's DNS server (with the address resolution of the server they may need),
    and all others, which would be the watch's own. The client's kernel answers the lab
    hosts' own questions (ARP replies, neighbour advertisements: it asks nothing itself)
    and reports its multicast groups to the link now and then (MLD reports, which no socket
    of the watch can cause: it joins no group)."""
    answers = [frame for frame in frames
               if frame.get("op") == 2 or frame.get("icmpv6") in (131, 136, 143)]
    queries = [frame for frame in frames if frame.get("to") == dns and frame.get("port") == 53]
    resolving = [frame for frame in frames if frame.get("op") == 1 and frame.get("target") == dns]
    others = [frame for frame in frames
              if frame not in answers and frame not in queries and frame not in resolving]
    return answers, queries, others


def first_round_done(watch):
    # The table of the first round ends with its summary line.
    at, _ = watch.wait_for(lambda line: "; checked " in line, 120)
    return at is not None


def main():
    lab = lab_up("str")
    folder = tempfile.mkdtemp(prefix="lanterix-strangers-")
    devices = Devices(lab)
    try:
        run(lab, folder, devices)
    finally:
        devices.remove()
        lab_down(lab)
        shutil.rmtree(folder, ignore_errors=True)
    finish()


def run(lab, folder, devices):
    client = lab["LAB_CLIENT_NS"]
    host2_ns = lab["LAB_HOST2_NS"]
    host2_mac = lab["LAB_HOST2_MAC"]
    listed = [{"name": "dns", "address": lab["LAB_DNS_IP"], "description": ""},
              {"name": "printer", "address": lab["LAB_HOST2_IP"], "description": ""}]
    network = write_file(folder, "lab.nwd", "Lab", lab["LAB_DNS_IP"], listed)
    history = os.path.join(folder, "history.sqlite")
    common = [f"--history={history}", "--strangers", network]

    # The newcomer and the IPv6-only device are made now, their links still down.
    newcomer = devices.add("n", NEWCOMER_MAC, NEWCOMER_IP)
    six_only = devices.add("6", SIX_ONLY_MAC, ipv6=True)
    devices.up(newcomer)

    # The client's kernel solicits routers now and then on its own; it is told not to, so
    # that a solicitation in the capture could only be the watch's.
    ns_run(client, "sh", "-c", "for f in /proc/sys/net/ipv6/conf/*/router_solicitations; "
                               "do echo 0 > $f; done")
    watch = Watch(lab, ["--watch=600", *common])
    capture = None
    sent_frames = []
    try:
        if not first_round_done(watch):
            fail(f"the first round never ended: {watch.errors}")
            return
        time.sleep(1)  # the first round's own traffic is over
        # What the client sends from here on, while the watch listens between the rounds.
        capture = Capture(lab)

        # A device whose first packet comes now.
        sent = time.monotonic()
        ns_run(newcomer, sys.executable, "-c", SEND_ARP, NEWCOMER_MAC, NEWCOMER_IP)
        at, line = watch.wait_for(lambda l: NEWCOMER_IP in l and " new (" in l, ANNOUNCE_WAIT_S)
        if at is None:
            fail(f"the newcomer was not announced: {watch.lines_so_far()} {watch.errors}")
        else:
            delay = at - sent
            print(f"ok   newcomer announced after {delay:.2f} s (goal {ANNOUNCE_GOAL_S} s): {line}")
            if NEWCOMER_MAC not in line:
                fail(f"the newcomer's line lacks its MAC address: {line}")
            if NEWCOMER_NAME not in line:
                fail(f"the newcomer's line lacks its DNS name: {line}")

        # A device that speaks IPv6 only: its router solicitations once its link is up.
        devices.up(six_only)
        at, line = watch.wait_for(lambda l: SIX_ONLY_MAC in l and " new (" in l, ANNOUNCE_WAIT_S)
        if at is None:
            fail(f"the IPv6-only device was not announced: {watch.lines_so_far()}")
        elif "fe80::" not in line:
            fail(f"the IPv6-only device's line lacks its address: {line}")
        else:
            print(f"ok   IPv6-only device announced: {line}")

        # The printer takes another address and speaks from it, twice.
        ns_run(host2_ns, "ip", "addr", "add", f"{MOVED_IP}/24", "dev", "eth0")
        for _ in range(2):
            ns_run(host2_ns, sys.executable, "-c", SEND_ARP, host2_mac, MOVED_IP)
            time.sleep(2)
        at, line = watch.wait_for(lambda l: " moved (" in l, ANNOUNCE_WAIT_S)
        if at is None or "printer" not in line or MOVED_IP not in line \
                or lab["LAB_HOST2_IP"] not in line:
            fail(f"the printer's move was not announced as it is: {line!r}")
        else:
            print(f"ok   listed host moved: {line}")
        time.sleep(3)
        rest = watch.lines_so_far()
        if any(" moved (" in l for l in rest) or any(host2_mac in l for l in rest):
            fail(f"the printer was announced again, or as a stranger: {rest}")
    finally:
        if capture:
            sent_frames = capture.stop()
        watch.stop()

    dns = lab["LAB_DNS_IP"]
    answers, queries, others = sorted_frames(sent_frames, dns)
    if others:
        fail(f"the client sent {len(others)} frames while the watch listened: {others[:5]}")
    elif not queries:
        fail("the watch asked the file's DNS server for no stranger's name")
    else:
        print(f"ok   the watch sent nothing but {len(queries)} reverse lookups to the file's "
              f"DNS server while it listened ({len(answers)} answers and reports of the kernel)")

    # The phone changes its randomised address every time; left out, it announces nothing.
    # Asked for no names, the watch sends nothing at all.
    phone = devices.add("p", "02:00:00:00:00:01", "198.18.1.70")
    devices.up(phone)
    watch = Watch(lab, ["--watch=600", "--leave-out-randomised", "--no-stranger-names", *common])
    capture = None
    sent_frames = []
    try:
        if not first_round_done(watch):
            fail(f"the phone's watch never ended its first round: {watch.errors}")
            return
        time.sleep(1)  # the first round's own traffic is over
        capture = Capture(lab)
        for n in range(3):
            mac = f"da:a1:19:00:00:{n:02x}"
            ns_run(phone, sys.executable, "-c", SEND_ARP, mac, "198.18.1.70")
            time.sleep(2)
        time.sleep(2)
        announced = [l for l in watch.lines_so_far() if "198.18.1.70" in l]
        if announced:
            fail(f"randomised addresses were announced: {announced}")
        else:
            print("ok   a phone with a new randomised address each time announced nothing")
    finally:
        if capture:
            sent_frames = capture.stop()
        watch.stop()
    answers, queries, others = sorted_frames(sent_frames, dns)
    if queries or others:
        fail(f"with --no-stranger-names the client sent {queries + others}")
    else:
        print(f"ok   with --no-stranger-names the watch sent nothing at all "
              f"({len(answers)} answers and reports of the kernel)")

    listed_now = subprocess.run([PROGRAM, f"--history={history}", "--list-strangers",
                                 "--format=json", network], capture_output=True, text=True)
    strangers = {s["macAddress"]: s for s in json.loads(listed_now.stdout)["strangers"]}
    for mac, expected in [(NEWCOMER_MAC, NEWCOMER_IP), ("da:a1:19:00:00:02", "198.18.1.70")]:
        if mac not in strangers or expected not in strangers[mac]["addresses"]:
            fail(f"--list-strangers lacks {mac} at {expected}: {sorted(strangers)}")
    if strangers.get("da:a1:19:00:00:02", {}).get("randomised") is not True:
        fail("the phone is not marked randomised")
    if strangers.get(NEWCOMER_MAC, {}).get("dnsName") != NEWCOMER_NAME:
        fail(f"--list-strangers lacks the newcomer's name: {strangers.get(NEWCOMER_MAC)}")
    elif not isinstance(strangers[NEWCOMER_MAC]["addresses"], list):
        fail(f"--list-strangers' addresses are no array: {strangers[NEWCOMER_MAC]}")
    else:
        print(f"ok   --list-strangers names the newcomer: {strangers[NEWCOMER_MAC]}")
    if host2_mac in strangers:
        fail("the printer is listed as a stranger")
    done = subprocess.run([PROGRAM, f"--history={history}", f"--acknowledge={NEWCOMER_MAC},lab box",
                           network], capture_output=True, text=True)
    listed_now = subprocess.run([PROGRAM, f"--history={history}", "--list-strangers",
                                 "--format=csv", network], capture_output=True, text=True)
    row = [line for line in listed_now.stdout.splitlines() if line.startswith(NEWCOMER_MAC)]
    if done.returncode != 0 or not row or not row[0].endswith(",true,lab box"):
        fail(f"--acknowledge: {done.returncode} {done.stderr!r} {row}")
    else:
        print(f"ok   acknowledged: {row[0]}")


main()
