#!/usr/bin/env bash
# Runs a command inside a network namespace of its own, with only its loopback and a DNS
# server (dnsmasq) on it (scripts/netns-dns.sh), and removes the namespace afterwards.
# Needs root and dnsmasq; exits 77 (skipped) without them.
# Usage: in_netns.sh COMMAND [ARGUMENTS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ "$(id -u)" -ne 0 ] || ! command -v dnsmasq >/dev/null; then
  echo "skipped: a network namespace with its own DNS server needs root and dnsmasq"
  exit 77
fi
# shellcheck source=../../scripts/netns-dns.sh
source "$root/scripts/netns-dns.sh"
namespace=ltxcli$$
netns_dns_up "$namespace"  # and removed again when this script exits
status=0
ip netns exec "$namespace" "$@" || status=$?
exit "$status"
