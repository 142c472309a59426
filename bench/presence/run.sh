#!/usr/bin/env bash
# Presence of hosts that answer late or lose replies, as Wi-Fi devices in power save do:
# the network lab's six Wi-Fi-like hosts (tests/lab/lab.sh up PREFIX wifi: replies 100 ms
# to 1.5 s late, 10 % to 70 % lost, one asleep until the second request) and three
# addresses nobody holds, checked RUNS times by lanterix-check and by nmap -sn. Prints
# every run's figures (Wi-Fi-like hosts present, empty addresses present, seconds) and the
# goal: every such host present in every run, no empty address ever present. Needs root.
# Usage: bench/presence/run.sh [BUILD [RUNS]]   (default: build, 20 runs)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-20}
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)"; exit 0; }
# shellcheck source=../../scripts/setup.sh
source "$root/scripts/setup.sh"
lanterix_install_packages iproute2 dnsmasq-base python3 nmap
[ -x "$build/bin/lanterix-check" ] || { echo "build lanterix-check first (cmake --build $build)"; exit 1; }
PYTHONDONTWRITEBYTECODE=1 exec python3 "$root/bench/presence/wifi_bench.py" "$build/bin/lanterix-check" "$runs"
