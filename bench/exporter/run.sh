#!/usr/bin/env bash
# lanterix-check --listen against Debian's node_exporter serving the same report as a
# textfile: scrape times while a check of 254 hosts runs, 200 scrapes at once, scrapes
# beside 100 clients that trickle their requests, and the resident memory over 10,000
# scrapes and 100 checks. Runs in a network namespace of its own with its own DNS server
# (loopback addresses answer there), so it sends nothing anywhere else. Needs root,
# dnsmasq and prometheus-node-exporter.
# Usage: bench/exporter/run.sh [BUILD]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ "$(id -u)" -ne 0 ]; then
  echo "bench/exporter/run.sh needs root (a network namespace of its own)" >&2
  exit 1
fi
# shellcheck source=../../scripts/netns-dns.sh
source "$root/scripts/netns-dns.sh"
namespace=ltxbench$$
netns_dns_up "$namespace"  # and removed again when this script exits
ip netns exec "$namespace" "$root/tests/cli/run_python.sh" \
  "$root/bench/exporter/scrape_bench.py" "$build/bin/lanterix-check"
