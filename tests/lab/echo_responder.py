"""An ICMP echo responder in user space, for a lab host whose kernel ignores ping
(net.ipv4.icmp_echo_ignore_all=1): it answers echo requests late by a known time, and
only those a pattern lets through, so tests know the round-trip time and the loss to
expect. Runs in the host's namespace (ip netns exec) until SIGTERM; needs root.

Usage: echo_responder.py CONTROL_FILE
  CONTROL_FILE holds "DELAY_MS PATTERN", read again for every request:
    PATTERN  a row of 1 (answer) and 0 (drop) that the requests follow in turn, such as
             1000 (one of every four answered), or rNN: each request dropped at random
             with NN percent."""

import heapq
import random
import select
import signal
import socket
import struct
import sys
import time

ICMP_ECHO_REPLY = 0
ICMP_ECHO_REQUEST = 8


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(struct.unpack(f"!{len(data) // 2}H", data))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def control(path):
    try:
        with open(path) as source:
            delay, pattern = source.read().split()
        return int(delay) / 1000.0, pattern
    except (OSError, ValueError):
        return 0.0, "1"


def answers(pattern, number):
    if pattern.startswith("r"):
        return random.random() >= int(pattern[1:]) / 100.0
    return pattern[number % len(pattern)] == "1"


def main():
    path = sys.argv[1]
    icmp = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
    running = True

    def stop(*_):
        nonlocal running
        running = False

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    due = []  # (when, order, address, reply)
    requests = 0
    while running:
        now = time.monotonic()
        while due and due[0][0] <= now:
            _, _, address, reply = heapq.heappop(due)
            icmp.sendto(reply, (address, 0))
        timeout = max(due[0][0] - now, 0) if due else 0.5
        try:
            ready, _, _ = select.select([icmp], [], [], timeout)
        except InterruptedError:
            continue
        if not ready:
            continue
        packet, (address, _) = icmp.recvfrom(65536)
        header = (packet[0] & 0x0F) * 4
        message = packet[header:]
        if len(message) < 8 or message[0] != ICMP_ECHO_REQUEST:
            continue
        delay, pattern = control(path)
        number = requests
        requests += 1
        if not answers(pattern, number):
            continue
        body = struct.pack("!BBH", ICMP_ECHO_REPLY, 0, 0) + message[4:]
        reply = body[:2] + struct.pack("!H", checksum(body)) + body[4:]
        heapq.heappush(due, (time.monotonic() + delay, number, address, reply))


main()
