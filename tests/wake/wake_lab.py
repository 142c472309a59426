"""Magic packets sent in a lab of network namespaces of its own. The client has two links,
lan1 (10.77.1.10/24) to the namespace "one" (10.77.1.20) and lan2 (10.77.2.10/24) to
"two" (10.77.2.20), and a VPN-like tunnel vpn0 whose /28 holds 10.77.2.20 and whose route
covers the upper half of lan2's subnet, its broadcast address included. Both peers listen
on UDP ports 9 and 7; the tunnel's reader records what enters it.

Waking 10.77.2.20 sends exactly three magic packets (102 bytes; 108 with a 6-byte
password), to port 9 or the port asked for, out of lan2 only: "one" and the tunnel get
none; a plain user (nobody) can send them. Waking 10.77.3.20, which no subnet holds,
sends three to 255.255.255.255 out of each link, and says so.

Then "one" sleeps (it answers neither ping nor ARP; "two" cannot be pinged, its address
being in the tunnel's subnet) and lanterix-check --wake=one, run in the client with a DNS
server of its own (dnsmasq on its loopback) and a history file: before any check the
history knows no MAC address, so it sends nothing and exits 2 saying how to get one; after
a check with --history while "one" was awake it knows the card, and a wake with
--password keeps the password in the history (made readable by its owner only): a host
that stays asleep "did not answer within 3 s" (status 1); then, with neither MAC address
nor password on the command line, one that wakes up two seconds after the third packet
with the password "woke after N s" (status 0), and so does one that wakes up dropping
ping (it answers on the link); one that was awake before "was already answering"
(status 0). No process of theirs stays behind.

Then a third link, lan3 (10.77.1.11/24) to "three" (10.77.1.30), joins lan1's subnet:
waking 10.77.1.30 sends three packets out of each of lan1 and lan3, each route's own
leaving by its own link (the kernel would send all six by lan1, the first). And a
neighbour entry left on lan3 for an address nobody holds (10.77.1.40, STALE and aging)
does not make that address present to lanterix-check, whose pings ask by lan1 in vain:
the kernel keeps an entry per interface and reports each with its own interface.
The namespaces are removed afterwards, also when a check fails.
Needs root and dnsmasq (exits 77, skipped, without them).
Usage: python3 wake_lab.py WAKE_SEND_PROGRAM LANTERIX_CHECK_PROGRAM"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from verdict import fail, finish  # noqa: E402

SENDER = os.path.abspath(sys.argv[1])
LANTERIX_CHECK = os.path.abspath(sys.argv[2])
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wake_lab_peer.py")
PREFIX = f"ltxwk{os.getpid()}"
CLIENT, ONE, TWO, THREE = f"{PREFIX}-c", f"{PREFIX}-one", f"{PREFIX}-two", f"{PREFIX}-three"
MAC = "02:4c:58:77:02:14"
PASSWORD = "c0-ff-ee-01-23-45"
DNSMASQ = shutil.which("dnsmasq") or ("/usr/sbin/dnsmasq" if os.path.exists("/usr/sbin/dnsmasq")
                                      else None)
RESOLV_FOLDER = f"/etc/netns/{CLIENT}"


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True, capture_output=True, text=True)


def can_build_lab():
    if os.geteuid() != 0 or DNSMASQ is None:
        return False
    probe = f"{PREFIX}-probe"
    try:
        ip("netns", "add", probe)
    except (OSError, subprocess.CalledProcessError):
        return False
    ip("netns", "delete", probe)
    return True


def link(peer, client_side, client_address, peer_address, broadcast, mac):
    ip("netns", "add", peer)
    ip("-n", CLIENT, "link", "add", client_side, "type", "veth", "peer", "name", "eth0",
       "netns", peer)
    ip("-n", CLIENT, "addr", "add", client_address, *broadcast, "dev", client_side)
    ip("-n", CLIENT, "link", "set", client_side, "up")
    ip("-n", peer, "link", "set", "eth0", "address", mac)
    ip("-n", peer, "addr", "add", peer_address, "dev", "eth0")
    ip("-n", peer, "link", "set", "eth0", "up")


class Peer:
    """A wake_lab_peer.py running in a namespace until stopped."""

    def __init__(self, namespace, *arguments):
        self.process = subprocess.Popen(
            ["ip", "netns", "exec", namespace, sys.executable, PEER, *arguments],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().strip()
        if first != "ready":
            self.process.kill()
            raise RuntimeError(f"peer {arguments} did not start: {self.process.stderr.read()}")

    def stop(self):
        """The lines it printed after "ready"."""
        self.process.terminate()
        out, _ = self.process.communicate(timeout=10)
        return out.splitlines()


def datagrams(lines):
    """What a listening peer received, as (port, length, payload bytes)."""
    received = []
    for line in lines:
        port, length, payload = line.split()
        received.append((int(port), int(length), bytes.fromhex(payload)))
    return received


class TunnelReader:
    """The tunnel's peer, restarted for every case so its record starts empty."""

    def __init__(self, peer):
        self.peer = peer

    def take(self):
        received = datagrams(self.peer.stop())
        self.peer = Peer(CLIENT, "tunnel", "vpn0")
        return received


def build_lab():
    ip("netns", "add", CLIENT)
    ip("-n", CLIENT, "link", "set", "lo", "up")
    # The client's own DNS server: "ip netns exec" shows this resolv.conf to its programs.
    os.makedirs(RESOLV_FOLDER, exist_ok=True)
    with open(os.path.join(RESOLV_FOLDER, "resolv.conf"), "w") as resolv:
        resolv.write("nameserver 127.0.0.1\n")
    subprocess.run(["ip", "netns", "exec", CLIENT, DNSMASQ, "--conf-file=/dev/null", "--no-resolv",
                    "--no-hosts", "--listen-address=127.0.0.1", "--bind-interfaces",
                    "--pid-file=", "--user=root"], check=True, capture_output=True)
    link(ONE, "lan1", "10.77.1.10/24", "10.77.1.20/24", ["brd", "+"], MAC)
    link(TWO, "lan2", "10.77.2.10/24", "10.77.2.20/24", [],  # no broadcast address named
         "02:4c:58:77:02:24")
    try:
        ip("-n", CLIENT, "tuntap", "add", "dev", "vpn0", "mode", "tun")
    except subprocess.CalledProcessError as error:
        print(f"note: a lab without the tunnel, which this machine cannot make: {error.stderr}")
        return None
    tunnel = TunnelReader(Peer(CLIENT, "tunnel", "vpn0"))
    ip("-n", CLIENT, "addr", "add", "10.77.2.17/28", "dev", "vpn0")
    ip("-n", CLIENT, "link", "set", "vpn0", "up")
    ip("-n", CLIENT, "route", "add", "10.77.2.128/25", "dev", "vpn0")
    return tunnel


def remove_lab():
    for namespace in (CLIENT, ONE, TWO, THREE):
        pids = subprocess.run(["ip", "netns", "pids", namespace], capture_output=True,
                              text=True).stdout.split()
        for pid in pids:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except ProcessLookupError:
                pass
        subprocess.run(["ip", "netns", "delete", namespace], capture_output=True)
    shutil.rmtree(RESOLV_FOLDER, ignore_errors=True)


def magic_packet(password=""):
    card = bytes.fromhex(MAC.replace(":", ""))
    return b"\xff" * 6 + card * 16 + bytes.fromhex(password.replace("-", ""))


def wake(tunnel, host, arguments, expect_routes, expect_fallback, as_nobody=False,
         three=False):
    """Runs the sender in the client; what each of one, two (three, once it is there)
    and the tunnel received."""
    listeners = {"one": Peer(ONE, "listen", "9", "7"), "two": Peer(TWO, "listen", "9", "7")}
    if three:
        listeners["three"] = Peer(THREE, "listen", "9", "7")
    nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] if as_nobody else []
    done = subprocess.run(["ip", "netns", "exec", CLIENT, *nobody, SENDER, host, *arguments],
                          capture_output=True, text=True, timeout=30)
    time.sleep(0.3)  # the last datagrams on their way
    received = {name: datagrams(peer.stop()) for name, peer in listeners.items()}
    received["tunnel"] = tunnel.take() if tunnel else []
    what = f"waking {host} {' '.join(arguments)}"
    if done.returncode != 0 or done.stderr:
        fail(f"{what}: status {done.returncode}, stderr {done.stderr!r}")
    lines = done.stdout.splitlines()
    routes = [line for line in lines if line.startswith("route ")]
    if routes != expect_routes:
        fail(f"{what}: routes {routes}, expected {expect_routes}")
    if ("fallback" in lines) != expect_fallback:
        fail(f"{what}: fallback reported {'fallback' in lines}, expected {expect_fallback}")
    return what, received


def expect_received(what, name, datagrams, port, packet, count):
    wanted = [(port, len(packet), packet)] * count
    if datagrams != wanted:
        shown = [(p, n, data[:12].hex()) for p, n, data in datagrams]
        fail(f"{what}: {name} received {shown}, expected {count} of {len(packet)} bytes "
             f"on port {port}")


def client_pids():
    return set(subprocess.run(["ip", "netns", "pids", CLIENT], capture_output=True,
                              text=True).stdout.split())


def wake_check(folder, delay, arguments, password="", stdin=None):
    """lanterix-check --wake=one in the client, while "one" sleeps until woken (by packets
    with password, where one is given) and then for delay seconds ("never": on); what it
    printed, its status, and what the sleeper said. stdin: its standard input."""
    sleeper = Peer(ONE, "sleeper", MAC, delay, *([password] if password else []))
    ip("-n", CLIENT, "neigh", "flush", "dev", "lan1")  # the card long forgotten
    before = client_pids()
    command = ["ip", "netns", "exec", CLIENT, LANTERIX_CHECK, "--wake=one", *arguments,
               "lab.nwd"]
    try:
        done = subprocess.run(command, cwd=folder, capture_output=True, text=True, timeout=60,
                              input=stdin)
    except subprocess.TimeoutExpired as timeout:
        done = subprocess.CompletedProcess(command, "timeout", timeout.stdout, timeout.stderr)
    if left := client_pids() - before:
        fail(f"lanterix-check {arguments}: processes left in the client: {sorted(left)}")
    return done, sleeper.stop()


def expect_run(what, done, status, stdout_pattern, stderr_part=""):
    if (done.returncode != status or not re.fullmatch(stdout_pattern, done.stdout)
            or stderr_part not in done.stderr):
        fail(f"{what}: status {done.returncode} (expected {status}), stdout {done.stdout!r}, "
             f"stderr {done.stderr!r}")


def wake_and_watch():
    """The MAC address and the SecureOn password from the history: unknown before any
    check, remembered by a check while "one" is awake and by a wake with --password-file
    (here standard input), in a file of its own that only its owner may read."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "lab.nwd"), "w") as nwd:
            nwd.write("Wake lab\nDNS=127.0.0.1\none             10.77.1.20\n"
                      "two             10.77.2.20\n")
        history = os.path.join(folder, "history.sqlite")
        one = re.escape("one (10.77.1.20)")
        done, slept = wake_check(folder, "never", [f"--history={history}"])
        expect_run("no MAC address known", done, 2,
                   f"{one} was not woken: no MAC address known\n", "with --history")
        if slept:
            fail(f"with no MAC address known, the sleeper said {slept}")

        ip("netns", "exec", ONE, "sh", "-c", "echo 0 >/proc/sys/net/ipv4/icmp_echo_ignore_all; "
           "echo 0 >/proc/sys/net/ipv4/conf/eth0/arp_ignore")  # awake
        check = subprocess.run(["ip", "netns", "exec", CLIENT, LANTERIX_CHECK, "--format=csv",
                                f"--history={history}", "lab.nwd"], cwd=folder,
                               capture_output=True, text=True, timeout=60)
        if check.returncode not in (0, 1) or MAC not in check.stdout.lower().replace("-", ":"):
            fail(f"the check while one is awake: status {check.returncode}, {check.stdout!r}, "
                 f"{check.stderr!r}")

        history_mode = os.stat(history).st_mode & 0o777
        done, slept = wake_check(folder, "never",
                                 [f"--history={history}", "--wait=3", "--password-file=-"],
                                 PASSWORD, stdin=PASSWORD + "\n")
        expect_run("a host that stays asleep", done, 1, f"{one} did not answer within 3 s\n",
                   "one (10.77.1.20): magic packets sent to 10.77.1.255:9 by lan1")
        if slept != ["woken"]:
            fail(f"a host that stays asleep: the sleeper said {slept}")
        kept = history + ".wake-passwords"
        if (mode := os.stat(kept).st_mode & 0o777) != 0o600:
            fail(f"the password is kept with mode {mode:o}, not 600")
        if os.stat(history).st_mode & 0o777 != history_mode:
            fail("the history's permissions changed with a password kept beside it")
        for name in (history, history + "-wal"):
            if os.path.exists(name) and PASSWORD.encode() in open(name, "rb").read():
                fail(f"{name} holds the password")

        # Neither MAC address nor password on the command line: both from the history.
        done, slept = wake_check(folder, "2", [f"--history={history}"], PASSWORD)
        expect_run("a host that wakes", done, 0, f"{one} woke after (\\d+) s\n")
        after = re.search(r"after (\d+) s", done.stdout)
        if slept != ["woken", "awake"] or not after or not 2 <= int(after.group(1)) <= 30:
            fail(f"a host that wakes: the sleeper said {slept}, the program {done.stdout!r}")

        # Awake, it drops ping: its answers on the link tell.
        done, slept = wake_check(folder, "2+quiet", [f"--history={history}"], PASSWORD)
        expect_run("a host that wakes dropping ping", done, 0, f"{one} woke after (\\d+) s\n")
        if slept != ["woken", "awake"]:
            fail(f"a host that wakes dropping ping: the sleeper said {slept}")

        # Awake before the packets went out, dropping ping still (the sleeper is gone).
        done = subprocess.run(["ip", "netns", "exec", CLIENT, LANTERIX_CHECK, "--wake=one",
                               f"--history={history}", "lab.nwd"], cwd=folder,
                              capture_output=True, text=True, timeout=60)
        expect_run("a host awake before", done, 0, f"{one} was already answering\n")


def one_subnet_on_two_links(tunnel):
    """lan3 beside lan1 on 10.77.1.0/24: each route's packets leave by its own link, and
    a stale entry on lan3 is no answer to the pings that lan1 carries."""
    link(THREE, "lan3", "10.77.1.11/24", "10.77.1.30/24", ["brd", "+"], "02:4c:58:77:02:34")
    routes = ["route lan1 10.77.1.10 10.77.1.255", "route lan3 10.77.1.11 10.77.1.255"]
    what, got = wake(tunnel, "10.77.1.30", [MAC], routes, False, three=True)
    for name in ("one", "three"):
        expect_received(what, name, got[name], 9, magic_packet(), 3)
    for name in ("two", "tunnel"):
        expect_received(what, name, got[name], 9, magic_packet(), 0)

    absent = "10.77.1.40"
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "absent.nwd"), "w") as nwd:
            nwd.write(f"Two links\nDNS=127.0.0.1\nabsent          {absent}\n")
        for attempt in range(3):  # the table lists the two entries in either order
            ip("-n", CLIENT, "neigh", "replace", absent, "lladdr", "02:4c:58:77:02:40", "nud",
               "stale", "dev", "lan3")
            # lan1 carries the pings (its route came first): its entry fails.
            subprocess.run(["ip", "netns", "exec", CLIENT, "ping", "-c", "1", "-W", "1", absent],
                           capture_output=True)
            shown = subprocess.run(["ip", "-n", CLIENT, "neigh", "show", absent],
                                   capture_output=True, text=True).stdout
            if "lan3" not in shown or "STALE" not in shown:
                fail(f"the lab's stale entry on lan3 is gone: {shown!r}")
            check = subprocess.run(["ip", "netns", "exec", CLIENT, LANTERIX_CHECK,
                                    "--format=csv", "absent.nwd"], cwd=folder,
                                   capture_output=True, text=True, timeout=60)
            rows = [line for line in check.stdout.splitlines() if absent in line]
            if check.returncode != 1 or len(rows) != 1 or ",dead,false," not in rows[0]:
                fail(f"an address with a stale entry on another link (attempt {attempt + 1}): "
                     f"status {check.returncode}, {check.stdout!r}, {check.stderr!r}")
                break


def main():
    if not can_build_lab():
        print("skipped: the wake lab needs root, network namespaces and dnsmasq")
        sys.exit(77)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        tunnel = build_lab()
        lan2 = ["route lan2 10.77.2.10 10.77.2.255"]
        what, got = wake(tunnel, "10.77.2.20", [MAC], lan2, False)
        expect_received(what, "two", got["two"], 9, magic_packet(), 3)
        for name in ("one", "tunnel"):
            expect_received(what, name, got[name], 9, magic_packet(), 0)

        what, got = wake(tunnel, "10.77.2.20", [MAC.upper().replace(":", "-"), PASSWORD, "7"],
                         lan2, False, as_nobody=True)
        expect_received(what, "two", got["two"], 7, magic_packet(PASSWORD), 3)
        for name in ("one", "tunnel"):
            expect_received(what, name, got[name], 7, magic_packet(PASSWORD), 0)

        every_link = ["route lan1 10.77.1.10 255.255.255.255",
                      "route lan2 10.77.2.10 255.255.255.255"]
        what, got = wake(tunnel, "10.77.3.20", [MAC], every_link, True)
        for name in ("one", "two"):
            expect_received(what, name, got[name], 9, magic_packet(), 3)
        expect_received(what, "tunnel", got["tunnel"], 9, magic_packet(), 0)

        wake_and_watch()
        one_subnet_on_two_links(tunnel)
    finally:
        remove_lab()
    left = [ns for ns in subprocess.run(["ip", "netns", "list"], capture_output=True,
                                        text=True).stdout.split() if ns.startswith(PREFIX)]
    if left:
        fail(f"namespaces left behind: {left}")
    finish()


main()
