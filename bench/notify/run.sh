#!/usr/bin/env bash
# What notifications cost a check: lanterix-check --watch with --history, hosts going and
# coming every few rounds so that messages go out, without notifications, with a channel
# that answers and with one that never answers (a server that accepts and stays silent),
# in a network namespace of its own with its own DNS server. Prints the median time of a
# check and the longest time between two rounds' starts for each, and the goal: a check
# with a channel that never answers within 5 % of one without notifications; then how long
# a single check's run that announces a change takes to its end, without notifications and
# with that channel (bounded by its try's 10 s; the message waits in the outbox). Needs root.
# Usage: bench/notify/run.sh [BUILD [ROUNDS]]   (default: build, 30 rounds each)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
rounds=${2:-30}
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)"; exit 0; }
# shellcheck source=../../scripts/setup.sh
source "$root/scripts/setup.sh"
lanterix_install_packages iproute2 dnsmasq-base python3 python3-prometheus-client python3-aiosmtpd
[ -x "$build/bin/lanterix-check" ] || { echo "build lanterix-check first (cmake --build $build)"; exit 1; }
export PYTHONDONTWRITEBYTECODE=1
exec "$root/tests/cli/in_netns.sh" "$root/tests/cli/run_python.sh" "$root/bench/notify/notify_bench.py" \
  "$build/bin/lanterix-check" "$rounds"
