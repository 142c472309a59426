#!/usr/bin/env bash
# lanterix-check against nmap -sn and fping -c 4 on the same addresses, side by side in one
# run, in network namespaces of its own: a client, and a host namespace that holds the
# answering addresses and the DNS server (dnsmasq, answering names of the answering hosts
# only). Every other address of the link is silent: nobody answers its address resolution.
# Needs root. Prints each tool's time (median of the runs), lanterix-check's ratio to the
# ping floor (a silent host costs 1.75 s by ping's own schedule: four requests 250 ms
# apart, the last waiting 1 s) and to nmap -sn, and the goals:
#   15 hosts, 10 answering and 5 silent:  at most 1.1 x the ping floor
#   254 hosts, a /24 with 50 answering:   at most 1.2 x the ping floor
#   1,000 hosts, 100 answering:           under 3 s (fping is left out: it takes minutes)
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
lanterix_install_packages iproute2 dnsmasq-base fping nmap
check=$build/bin/lanterix-check
[ -x "$check" ] || { echo "build lanterix-check first (cmake --build $build)"; exit 1; }

NET=198.18.100       # the first /24 of the link 198.18.100.0/22
CLIENT_IP=198.18.103.250
PING_FLOOR=1.75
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
ip -n "$client" addr add "$CLIENT_IP/22" dev eth0
ip -n "$client" link set eth0 up
ip -n "$hosts" link set eth0 up
# Answering: .1 to .50 of the first two /24s; 198.18.100.1 is the DNS server.
answering=()
for net in 198.18.100 198.18.101; do
  for n in $(seq 50); do answering+=("$net.$n"); done
done
records=()
for address in "${answering[@]}"; do
  ip -n "$hosts" addr add "$address/22" dev eth0
  IFS=. read -r a b c d <<<"$address"
  records+=(--ptr-record="$d.$c.$b.$a.in-addr.arpa,host-$c-$d.bench.test")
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
    for address in "$@"; do printf '%-16s%-16s%s\n' "h-${address#198.18.}" "$address" "bench"; done
  } >"$file"
}

now() { date +%s.%N; }

# Each tool starts from an empty neighbour table: a failed address resolution would
# otherwise make the next run see the silent addresses as unreachable at once.
fresh() { ip -n "$client" neigh flush all; }

# seconds_since START: the seconds from START to now.
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { print b - a }'; }

# expect_found TOOL FOUND EXPECTED
expect_found() {
  [ "$2" -eq "$3" ] || { echo "$1 found $2 answering, not $3" >&2; exit 1; }
}

# time_lanterix FILE EXPECTED_ALIVE: prints the seconds one check took.
time_lanterix() {
  local start
  fresh
  start=$(now)
  (cd "$work" && ip netns exec "$client" "$check" --quiet --format csv "${options[@]}" "$1" >"$work/out.csv") ||
    [ $? -eq 1 ]
  seconds_since "$start"
  expect_found lanterix-check "$(grep -c ',alive,' "$work/out.csv" || true)" "$2"
}

# time_nmap EXPECTED_ALIVE ADDRESSES...: prints the seconds nmap -sn took.
time_nmap() {
  local expected=$1 start
  shift
  fresh
  printf '%s\n' "$@" >"$work/nmap-targets.txt"
  start=$(now)
  ip netns exec "$client" nmap -sn -iL "$work/nmap-targets.txt" >"$work/nmap.txt" 2>&1
  seconds_since "$start"
  expect_found "nmap -sn" "$(sed -n 's/.*(\([0-9]*\) hosts\? up).*/\1/p' "$work/nmap.txt")" "$expected"
}

# time_fping EXPECTED_ALIVE ADDRESSES...: prints the seconds fping -c 4 took.
time_fping() {
  local expected=$1 start
  shift
  fresh
  start=$(now)
  ip netns exec "$client" fping -q -c 4 "$@" 2>"$work/fping.txt" || true
  seconds_since "$start"
  expect_found "fping -c 4" "$(grep -c '/[1-9][0-9]*/[0-9.]*%' "$work/fping.txt" || true)" "$expected"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# compare LABEL GOAL WITH_FPING EXPECTED_ALIVE ADDRESSES...; GOAL: "ratio:R" to the ping
# floor or "seconds:S".
compare() {
  local label=$1 goal=$2 with_fping=$3 expected=$4
  shift 4
  write_file "$work/bench.nwd" "$@"
  local ours=() nmaps=() fpings=() run
  for run in $(seq "$runs"); do
    # Take turns in going first, so that none always meets a warmer machine.
    local order=(lanterix nmap fping)
    [ $((run % 2)) -eq 0 ] && order=(fping nmap lanterix)
    for tool in "${order[@]}"; do
      case $tool in
        lanterix) ours+=("$(time_lanterix "$work/bench.nwd" "$expected")") ;;
        nmap) nmaps+=("$(time_nmap "$expected" "$@")") ;;
        fping) [ "$with_fping" = yes ] && fpings+=("$(time_fping "$expected" "$@")") ;;
      esac
    done
  done
  local a n
  a=$(median "${ours[@]}")
  n=$(median "${nmaps[@]}")
  printf '%s, median of %d runs:\n' "$label" "$runs"
  printf '  lanterix-check  %6.2f s   (runs: %s)\n' "$a" "$(printf '%.2f ' "${ours[@]}")"
  printf '  nmap -sn        %6.2f s   (runs: %s)\n' "$n" "$(printf '%.2f ' "${nmaps[@]}")"
  if [ "$with_fping" = yes ]; then
    printf '  fping -c 4      %6.2f s   (runs: %s)\n' "$(median "${fpings[@]}")" "$(printf '%.2f ' "${fpings[@]}")"
  fi
  printf '  to nmap -sn     %6.2f x\n' "$(ratio "$a" "$n")"
  case $goal in
    ratio:*)
      printf '  to ping floor   %6.2f x   (goal: at most %s x %s s = %.2f s)\n' \
        "$(ratio "$a" "$PING_FLOOR")" "${goal#ratio:}" "$PING_FLOOR" \
        "$(awk -v r="${goal#ratio:}" -v f="$PING_FLOOR" 'BEGIN { print r * f }')" ;;
    seconds:*)
      printf '  goal            under %s s\n' "${goal#seconds:}" ;;
  esac
}

few=()
for n in $(seq 10); do few+=("$NET.$n"); done
for n in $(seq 201 205); do few+=("$NET.$n"); done
compare "15 hosts, 10 answering and 5 silent" ratio:1.1 yes 10 "${few[@]}"

all=()
for n in $(seq 254); do all+=("$NET.$n"); done
compare "254 hosts (a /24), 50 answering" ratio:1.2 yes 50 "${all[@]}"

thousand=()
for net in 198.18.100 198.18.101 198.18.102; do
  for n in $(seq 254); do thousand+=("$net.$n"); done
done
for n in $(seq 238); do thousand+=("198.18.103.$n"); done
compare "1,000 hosts, 100 answering and 900 silent" seconds:3 no 100 "${thousand[@]}"
