"""A Wi-Fi access point in user space for the network lab (lab.sh up PREFIX wifi): joins
each Wi-Fi-like host's TAP device (its eth0, in a namespace of its own) to a TAP device
on the router's bridge and hands the frames across as a device in power save answers:
what the host sends arrives late, some of it not at all, and a dozing host misses the
first frame meant for it after two quiet seconds (it wakes on it). Needs root; runs in the
router's namespace until SIGTERM. Sends nothing of its own.

Usage: wifi_relay.py HOST...
  HOST  NETNS,HOST_TAP,BRIDGE_TAP,MAC,IP,DELAY_MS,LOSS_PERCENT,DOZE(0|1)
        the host's namespace and TAP device, the bridge's TAP device in this namespace,
        the host's MAC and IPv4 address, how late its frames arrive, how many of them
        are lost, and whether it dozes."""

import ctypes
import fcntl
import heapq
import os
import random
import selectors
import signal
import struct
import sys
import time

TUNSETIFF = 0x400454CA
IFF_TAP = 0x0002
IFF_NO_PI = 0x1000
CLONE_NEWNET = 0x40000000
DOZE_AFTER = 2.0  # seconds without a frame for the host
ETHERTYPE_ARP = 0x0806

libc = ctypes.CDLL(None, use_errno=True)


def enter_namespace(fd):
    if libc.setns(fd, CLONE_NEWNET) != 0:
        raise OSError(ctypes.get_errno(), "setns")


def open_tap(name):
    fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TAP | IFF_NO_PI))
    return fd


class Host:
    def __init__(self, fields, home):
        netns, host_tap, bridge_tap, mac, ip, delay, loss, doze = fields.split(",")
        self.mac = bytes.fromhex(mac.replace(":", ""))
        self.ip = bytes(int(part) for part in ip.split("."))
        self.delay = int(delay) / 1000.0
        self.loss = int(loss) / 100.0
        self.doze = doze == "1"
        self.last_for_host = float("-inf")
        netns_fd = os.open(f"/run/netns/{netns}", os.O_RDONLY)
        try:
            enter_namespace(netns_fd)
            self.host_fd = open_tap(host_tap)
        finally:
            enter_namespace(home)
            os.close(netns_fd)
        self.bridge_fd = open_tap(bridge_tap)

    def for_host(self, frame):
        """Whether a frame from the bridge is meant for this host (not mere flooding)."""
        if frame[0:6] == self.mac:
            return True
        is_arp = len(frame) >= 42 and struct.unpack("!H", frame[12:14])[0] == ETHERTYPE_ARP
        return is_arp and frame[38:42] == self.ip

    def sleeps_through(self, frame, now):
        if not self.doze or not self.for_host(frame):
            return False
        asleep = now - self.last_for_host >= DOZE_AFTER
        self.last_for_host = now
        return asleep


def main():
    home = os.open("/proc/self/ns/net", os.O_RDONLY)  # to come back after each setns
    hosts = [Host(fields, home) for fields in sys.argv[1:]]
    selector = selectors.DefaultSelector()
    for host in hosts:
        selector.register(host.host_fd, selectors.EVENT_READ, (host, "up"))
        selector.register(host.bridge_fd, selectors.EVENT_READ, (host, "down"))
    late = []  # (when, order, fd, frame): the host's frames on their way
    order = 0
    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    while running:
        now = time.monotonic()
        while late and late[0][0] <= now:
            _, _, fd, frame = heapq.heappop(late)
            try:
                os.write(fd, frame)
            except OSError:
                pass
        timeout = max(late[0][0] - now, 0) if late else None
        try:
            ready = selector.select(timeout)
        except InterruptedError:
            continue
        for key, _ in ready:
            host, direction = key.data
            try:
                frame = os.read(key.fd, 65536)
            except (BlockingIOError, InterruptedError):
                continue
            now = time.monotonic()
            if direction == "up":
                if random.random() >= host.loss:
                    order += 1
                    heapq.heappush(late, (now + host.delay, order, host.bridge_fd, frame))
            elif not host.sleeps_through(frame, now):
                try:
                    os.write(host.host_fd, frame)
                except OSError:
                    pass


main()
