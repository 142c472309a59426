#!/usr/bin/env bash
# Runs the sequencer benchmark in a network namespace of its own: loopback only, with
# dnsmasq on that loopback as the namespace's DNS server (answering 127.0.0.1 to
# 127.0.0.9 by name), so no query reaches the machine's own resolver. Needs root.
# Usage: bench/sequencer/run.sh [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 0; }

ns=lanterix-bench-$$
trap 'ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null; ip netns del "$ns" 2>/dev/null; rm -rf "/etc/netns/$ns"' EXIT
ip netns add "$ns"
ip -n "$ns" link set lo up
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"
records=()
for i in 1 2 3 4 5 6 7 8 9; do records+=(--ptr-record="$i.0.0.127.in-addr.arpa,host$i.bench"); done
ip netns exec "$ns" dnsmasq --no-resolv --no-hosts --no-daemon --port=53 \
  --listen-address=127.0.0.1 --bind-interfaces --pid-file= "${records[@]}" 2>/dev/null &
sleep 0.3
cd "$build/bin"
ip netns exec "$ns" ./sequencer_bench
