"""A peer in the wake lab (wake_lab.py), run inside a network namespace.

  wake_lab_peer.py listen PORT...   prints "ready" once bound to every PORT on every
                                    address, then "PORT LENGTH HEX" for each datagram
  wake_lab_peer.py tunnel NAME      attaches to the tun device NAME (which makes its link
                                    come up), prints "ready", then "PORT LENGTH HEX" for
                                    each IPv4 UDP datagram that went into the tunnel
  wake_lab_peer.py sleeper MAC DELAY [PASSWORD]
                                    makes its namespace sleep (it answers neither ping nor
                                    ARP), prints "ready", and once three magic packets for
                                    MAC (with the SecureOn PASSWORD where one is given)
                                    came to port 9, prints "woken", waits DELAY
                                    seconds (as a machine boots) and wakes the namespace
                                    up ("awake"); DELAY "never" keeps it asleep; a DELAY
                                    ending in "+quiet" wakes it up still dropping ping

Both run until SIGTERM."""

import fcntl
import os
import select
import signal
import socket
import struct
import subprocess
import sys
import time

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000


def report(port, payload):
    print(port, len(payload), payload.hex(), flush=True)


def listen(ports):
    sockets = {}
    for port in ports:
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind(("0.0.0.0", port))
        sockets[udp] = port
    print("ready", flush=True)
    while True:
        for udp in select.select(list(sockets), [], [])[0]:
            report(sockets[udp], udp.recv(65536))


def sleep_namespace(asleep, drops_ping=False):
    """Whether this namespace ignores ping and ARP requests, as a sleeping host does;
    awake, it may still ignore ping, as many firewalls make a host do."""
    with open("/proc/sys/net/ipv4/icmp_echo_ignore_all", "w") as setting:
        setting.write("1" if asleep or drops_ping else "0")
    # 8: no ARP replies for any local address.
    with open("/proc/sys/net/ipv4/conf/eth0/arp_ignore", "w") as setting:
        setting.write("8" if asleep else "0")
    if asleep:
        # Nor does it confirm what it knew while awake: a kernel that kept an entry would
        # still ask the client by ARP a few seconds later, as no sleeping machine does.
        subprocess.run(["ip", "neigh", "flush", "all"], check=True)


def sleeper(mac, delay, password=""):
    magic = (b"\xff" * 6 + bytes.fromhex(mac.replace(":", "").replace("-", "")) * 16
             + bytes.fromhex(password.replace("-", "")))
    sleep_namespace(True)
    udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    udp.bind(("0.0.0.0", 9))
    print("ready", flush=True)
    received = 0
    while received < 3:
        if udp.recv(65536) == magic:
            received += 1
    print("woken", flush=True)
    if delay == "never":
        signal.pause()
    seconds, quiet, _ = delay.partition("+quiet")
    time.sleep(float(seconds))
    sleep_namespace(False, drops_ping=bool(quiet))
    print("awake", flush=True)
    signal.pause()


def udp_in_ipv4(packet):
    """(destination port, payload) of an IPv4 UDP packet, else None."""
    if len(packet) < 28 or packet[0] >> 4 != 4 or packet[9] != socket.IPPROTO_UDP:
        return None
    header = (packet[0] & 0x0F) * 4
    port = struct.unpack("!H", packet[header + 2:header + 4])[0]
    return port, packet[header + 8:]


def tunnel(name):
    tun = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(tun, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
    print("ready", flush=True)
    while True:
        found = udp_in_ipv4(os.read(tun, 65536))
        if found:
            report(*found)


signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
if sys.argv[1] == "listen":
    listen([int(port) for port in sys.argv[2:]])
elif sys.argv[1] == "sleeper":
    sleeper(*sys.argv[2:5])
else:
    tunnel(sys.argv[2])
