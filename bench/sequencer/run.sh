#!/usr/bin/env bash
# Runs the sequencer benchmark in a network namespace of its own: loopback only, with
# dnsmasq on that loopback as its DNS server. Needs root.
# Usage: bench/sequencer/run.sh [build folder, default build]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespace)"; exit 0; }
source "$root/scripts/netns-dns.sh"
ns=lanterix-bench-$$
netns_dns_up "$ns"
cd /tmp  # tools found beside the program, not in the working directory
ip netns exec "$ns" "$build/bin/sequencer_bench"
