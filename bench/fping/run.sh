#!/usr/bin/env bash
# lanterix-check against fping -c 4 on the same addresses, side by side in one run, in
# network namespaces of its own: a client, and a host namespace that holds the answering
# addresses and the DNS server (dnsmasq, answering names of the answering hosts only).
# Every other address of the link is silent: nobody answers its address resolution.
# Needs root. Prints both times (median of the runs), their ratio and the goal:
#   15 hosts, 10 answering and 5 silent: lanterix-check at most 0.6 x fping's time
#   254 hosts, a /24 with 50 answering:  lanterix-check at most fping's time
# Usage: bench/fping/run.sh [BUILD [RUNS [LANTERIX-CHECK OPTIONS...]]]
#   BUILD: build folder (default build), RUNS: runs of each tool (default 3); the options
#   (e.g. --jobs 16) are passed on to lanterix-check, to compare settings.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-3}
shift $(($# > 2 ? 2 : $#))
options=("$@")
[ "$(id -u)" -eq 0 ] || { echo "needs root (network namespaces)"; exit 0; }
# shellcheck source=../../scripts/setup.sh
source "$root/scripts/setup.sh"
lanterix_install_packages iproute2 dnsmasq-base fping
check=$build/bin/lanterix-check
[ -x "$check" ] || { echo "build lanterix-check first (cmake --build $build)"; exit 1; }

NET=198.18.100       # the hosts' /24; the link is 198.18.100.0/23
CLIENT_IP=198.18.101.10
ANSWERING=50         # .1 to .50 answer; .1 is the DNS server
name=ltxfp$$
client=$name-c
hosts=$name-h
work=$(mktemp -d /tmp/lanterix-fping-bench-XXXXXX)

down() {
  [ -f "$work/dnsmasq.pid" ] && kill "$(cat "$work/dnsmasq.pid")" 2>/dev/null || true
  ip netns delete "$client" 2>/dev/null || true
  ip netns delete "$hosts" 2>/dev/null || true
  rm -rf "/etc/netns/$client" "$work"
}
trap down EXIT

ip netns add "$client"
ip netns add "$hosts"
ip -n "$client" link set lo up
ip -n "$hosts" link set lo up
ip -n "$client" link add eth0 type veth peer name eth0 netns "$hosts"
ip -n "$client" addr add "$CLIENT_IP/23" dev eth0
ip -n "$client" link set eth0 up
ip -n "$hosts" link set eth0 up
records=()
for n in $(seq "$ANSWERING"); do
  ip -n "$hosts" addr add "$NET.$n/23" dev eth0
  records+=(--ptr-record="$n.100.18.198.in-addr.arpa,host$n.bench.test")
done
ip netns exec "$hosts" dnsmasq --conf-file=/dev/null --no-resolv --no-hosts --no-poll \
  --bind-interfaces --listen-address="$NET.1" --local=/18.198.in-addr.arpa/ \
  --pid-file="$work/dnsmasq.pid" --user=root "${records[@]}"
mkdir -p "/etc/netns/$client"
echo "nameserver $NET.1" >"/etc/netns/$client/resolv.conf"
sleep 0.3  # the link's addresses settle (duplicate address detection is IPv6 only)

# write_file FILE ADDRESSES...: a description file whose DNS server is the first address.
write_file() {
  local file=$1
  shift
  {
    echo "Benchmark network"
    echo "DNS=$NET.1"
    for address in "$@"; do printf '%-16s%-16s%s\n' "h-${address##*.}" "$address" "bench"; done
  } >"$file"
}

now() { date +%s.%N; }

# Each tool starts from an empty neighbour table: a failed address resolution would
# otherwise make the next run see the silent addresses as unreachable at once.
fresh() { ip -n "$client" neigh flush all; }

# time_lanterix FILE EXPECTED_ALIVE: prints the seconds one check took.
time_lanterix() {
  local start end alive
  fresh
  start=$(now)
  (cd "$work" && ip netns exec "$client" "$check" --quiet --format csv "${options[@]}" "$1" >"$work/out.csv") ||
    [ $? -eq 1 ]
  end=$(now)
  alive=$(grep -c ',alive,' "$work/out.csv" || true)
  [ "$alive" -eq "$2" ] || { echo "lanterix-check found $alive alive, not $2" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

# time_fping EXPECTED_ALIVE ADDRESSES...: prints the seconds fping -c 4 took.
time_fping() {
  local expected=$1 start end alive
  shift
  fresh
  start=$(now)
  ip netns exec "$client" fping -q -c 4 "$@" 2>"$work/fping.txt" || true
  end=$(now)
  alive=$(grep -c '/[1-9][0-9]*/[0-9.]*%' "$work/fping.txt" || true)
  [ "$alive" -eq "$expected" ] || { echo "fping found $alive alive, not $expected" >&2; exit 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare LABEL GOAL_RATIO EXPECTED_ALIVE ADDRESSES...
compare() {
  local label=$1 goal=$2 expected=$3
  shift 3
  write_file "$work/bench.nwd" "$@"
  local ours=() theirs=() run
  for run in $(seq "$runs"); do
    # Alternate which goes first, so neither always meets a warmer machine.
    if [ $((run % 2)) -eq 1 ]; then
      ours+=("$(time_lanterix "$work/bench.nwd" "$expected")")
      theirs+=("$(time_fping "$expected" "$@")")
    else
      theirs+=("$(time_fping "$expected" "$@")")
      ours+=("$(time_lanterix "$work/bench.nwd" "$expected")")
    fi
  done
  local a b
  a=$(median "${ours[@]}")
  b=$(median "${theirs[@]}")
  printf '%s, median of %d runs:\n' "$label" "$runs"
  printf '  lanterix-check  %6.2f s   (runs: %s)\n' "$a" "$(printf '%.2f ' "${ours[@]}")"
  printf '  fping -c 4      %6.2f s   (runs: %s)\n' "$b" "$(printf '%.2f ' "${theirs[@]}")"
  printf '  ratio           %6.2f     (goal: at most %s)\n' "$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')" "$goal"
}

few=()
for n in $(seq 10); do few+=("$NET.$n"); done
for n in $(seq 201 205); do few+=("$NET.$n"); done
compare "15 hosts, 10 answering and 5 silent" 0.6 10 "${few[@]}"

all=()
for n in $(seq 254); do all+=("$NET.$n"); done
compare "254 hosts (a /24), 50 answering" 1.0 "$ANSWERING" "${all[@]}"
