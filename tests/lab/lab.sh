#!/usr/bin/env bash
# A small network lab in network namespaces of its own, for tests of the network tools.
# Needs root, iproute2 and dnsmasq (Debian's dnsmasq-base). No traffic leaves the lab:
# all addresses below exist only inside its namespaces.
#
#   lab.sh up [PREFIX [wifi]]
#                        builds a lab and prints its facts as shell assignments
#                        (eval-able, one per line) on standard output; "wifi" adds six
#                        Wi-Fi-like hosts (python3 and /dev/net/tun)
#   lab.sh down NAME     removes the lab called NAME (LAB_NAME of "up") entirely;
#                        safe to call more than once, and after a failed "up"
#
# Every lab has a name of its own (PREFIX, default "ltx", plus the process id and a random
# suffix), so two labs can stand side by side. "up" removes what it built when it fails.
#
# Layout (198.18.0.0/15 is the benchmark test range):
#
#   client 198.18.1.10 --+
#   host1  198.18.1.11 --+-- bridge in "router" 198.18.1.1 -- 198.18.2.1 -- far 198.18.2.2
#   host2  198.18.1.12 --+                 |                   (198.18.2.99: nobody)
#   host3  198.18.1.13 --+                 +------------------ 198.18.3.1 -- farquiet
#   quiet  198.18.1.16 --+   ignores ping                                    198.18.3.2
#   leaving 198.18.1.17 -+   for tests that remove its address               ignores ping
#   (198.18.1.14, .15 and .77 to .79: nobody)
#   w1..w6 198.18.1.21 to .26 (with "wifi"): each on a TAP device whose frames a relay in
#          the router's namespace (wifi_relay.py) hands to the bridge late, some lost;
#          replies 100 ms to 1.5 s late, 10 % to 70 % lost, w6 asleep until the second
#          request after two quiet seconds
#
# host1 is the DNS server (dnsmasq, answering only from its own records, never forwarding).
# It knows the names of the router, host1, host2 and far, and newcomer.lab.test at
# 198.18.1.57 (nobody's, for tests that add a device there); host3 has no name, and every
# other address in 198.18.0.0/16 is answered "no such name". The client's resolv.conf
# (/etc/netns/<client namespace>/resolv.conf, which "ip netns exec" mounts over
# /etc/resolv.conf) names host1. The router reports 198.18.2.99 unreachable quickly.
#
# Facts printed by "up":
#   LAB_NAME             the lab's name, for "down"
#   LAB_CLIENT_NS        namespace of the client
#   LAB_EXEC             prefix that runs a command in the client: $LAB_EXEC ping.exe ...
#   LAB_CLIENT_IP LAB_CLIENT_MAC
#   LAB_ROUTER_IP LAB_ROUTER_MAC LAB_ROUTER_NAME
#   LAB_HOST<n>_IP LAB_HOST<n>_MAC LAB_HOST<n>_NAME    for n = 1, 2, 3 (NAME empty: none)
#   LAB_HOST<n>_NS       the namespace of host n
#   LAB_QUIET_IP LAB_QUIET_MAC LAB_QUIET_NAME LAB_QUIET_NS   a host on the link that ignores
#                        ping (net.ipv4.icmp_echo_ignore_all) but answers ARP
#   LAB_LEAVING_IP LAB_LEAVING_MAC LAB_LEAVING_NS   a host on the link for tests that take
#                        its address away
#   LAB_FAR_IP LAB_FAR_NAME      an answering host behind the router
#   LAB_FAR_QUIET_IP     a host behind the router that ignores ping
#   LAB_WIFI_IPS LAB_WIFI_PROFILES   (with "wifi") the Wi-Fi-like hosts' addresses, and for
#                        each "DELAY_MS/LOSS_PERCENT/DOZE", blank-separated
#   LAB_SILENT_IP        an address on the client's link that nobody holds
#   LAB_SILENT_IPS       three such addresses, blank-separated, LAB_SILENT_IP first (once
#                        an address resolution has failed, the client reports that address
#                        unreachable for a few seconds: use a fresh one for each run)
#   LAB_UNREACHABLE_IP   an absent host behind the router
#   LAB_DNS_IP           the DNS server's address (host1)
#   LAB_DNS_PID          process id of the lab's dnsmasq (SIGSTOP makes the server silent)
# MAC addresses are lowercase with colons.

set -Eeuo pipefail

STATE_ROOT="${TMPDIR:-/tmp}"
NET1=198.18.1
NET2=198.18.2
NET3=198.18.3
MAC=02:4c:58:00
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The Wi-Fi-like hosts: name, last byte of address and MAC, delay (ms), loss (%), dozing.
WIFI_HOSTS=(
  "w1 21 100 10 0"
  "w2 22 300 30 0"
  "w3 23 600 70 0"
  "w4 24 1200 20 0"
  "w5 25 1500 10 0"
  "w6 26 200 10 1"
)

die() { echo "lab.sh: $*" >&2; exit 1; }

netns_of() { echo "$1-$2"; }

down() {
  local name=$1 dir="$STATE_ROOT/$1.lab"
  [[ -n "$name" && "$name" != *[!A-Za-z0-9_.-]* ]] || die "bad lab name '$name'"
  if [[ -f "$dir/relay.pid" ]]; then
    local relay
    relay=$(cat "$dir/relay.pid" 2>/dev/null || true)
    [[ -n "$relay" ]] && kill "$relay" 2>/dev/null || true
  fi
  if [[ -f "$dir/dnsmasq.pid" ]]; then
    local pid
    pid=$(cat "$dir/dnsmasq.pid" 2>/dev/null || true)
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      kill -CONT "$pid" 2>/dev/null || true
      kill "$pid" 2>/dev/null || true
      # Gone, or a zombie waiting for a parent that may be slow to reap it.
      for _ in $(seq 50); do
        [[ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null || echo Z)" == Z ]] && break
        sleep 0.02
      done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  local ns
  for ns in $(ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^$name-(c|r|h[1-5]|far|farq|w[1-6])\$" || true); do
    ip netns delete "$ns" 2>/dev/null || true
  done
  rm -rf "/etc/netns/$(netns_of "$name" c)" "$dir"
}

# Adds namespace $2 of lab $1 with its own loopback up and ICMP errors not rate-limited.
add_ns() {
  local ns
  ns=$(netns_of "$1" "$2")
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  ip netns exec "$ns" sysctl -qw net.ipv4.icmp_ratelimit=0
}

# Adds host namespace $2 of lab $1 on the router's bridge (address $4/24, MAC $5): its
# "eth0" and the bridge's port are a veth pair, or with $3 = tap two TAP devices ("eth0"
# and the port "t-$2") that the Wi-Fi relay joins.
add_lan_host() {
  local name=$1 short=$2 kind=$3 ip=$4 mac=$5
  local ns router
  ns=$(netns_of "$name" "$short")
  router=$(netns_of "$name" r)
  add_ns "$name" "$short"
  if [[ "$kind" == tap ]]; then
    ip -n "$ns" tuntap add dev eth0 mode tap
    ip -n "$router" tuntap add dev "t-$short" mode tap
    ip -n "$router" link set "t-$short" master br0 up
  else
    ip -n "$router" link add "p-$short" type veth peer name eth0 netns "$ns"
    ip -n "$router" link set "p-$short" master br0 up
  fi
  ip -n "$ns" link set eth0 address "$mac" up
  ip -n "$ns" addr add "$ip/24" dev eth0
  ip -n "$ns" route add default via "$NET1.1"
}

# Adds host namespace $2 of lab $1 on a subnet of its own behind the router: the router's
# interface $3 holds $4.1/24 (MAC ending in $5:01), the host $4.2 (MAC ending in $5:02).
add_far_host() {
  local name=$1 short=$2 port=$3 net=$4 byte=$5
  local ns router
  ns=$(netns_of "$name" "$short")
  router=$(netns_of "$name" r)
  add_ns "$name" "$short"
  ip -n "$router" link add "$port" type veth peer name eth0 netns "$ns"
  ip -n "$router" link set "$port" address "$MAC:$byte:01" up
  ip -n "$router" addr add "$net.1/24" dev "$port"
  ip -n "$ns" link set eth0 address "$MAC:$byte:02" up
  ip -n "$ns" addr add "$net.2/24" dev eth0
  ip -n "$ns" route add default via "$net.1"
}

# Adds the Wi-Fi-like hosts of lab $1 and starts their relay; prints their facts.
add_wifi() {
  local name=$1 dir="$STATE_ROOT/$1.lab" relayed=() ips=() profiles=() host short byte delay loss doze
  command -v python3 >/dev/null || die "needs python3 for the Wi-Fi-like hosts"
  for host in "${WIFI_HOSTS[@]}"; do
    read -r short byte delay loss doze <<<"$host"
    add_lan_host "$name" "$short" tap "$NET1.$byte" "$MAC:01:$byte"
    relayed+=("$(netns_of "$name" "$short"),eth0,t-$short,$MAC:01:$byte,$NET1.$byte,$delay,$loss,$doze")
    ips+=("$NET1.$byte")
    profiles+=("$delay/$loss/$doze")
  done
  ip netns exec "$(netns_of "$name" r)" python3 "$HERE/wifi_relay.py" "${relayed[@]}" \
    >/dev/null 2>"$dir/relay.log" &
  echo $! >"$dir/relay.pid"
  # The relay has taken the TAP devices when the hosts' links have carrier.
  local ns
  for _ in $(seq 100); do
    ns=$(netns_of "$name" w6)
    ip -n "$ns" link show eth0 | grep -q LOWER_UP && break
    sleep 0.02
  done
  ip -n "$ns" link show eth0 | grep -q LOWER_UP || die "the Wi-Fi relay did not start: $(cat "$dir/relay.log")"
  echo "LAB_WIFI_IPS='${ips[*]}'"
  echo "LAB_WIFI_PROFILES='${profiles[*]}'"
}

up() {
  local prefix=${1:-ltx} wifi=${2:-}
  [[ -z "$wifi" || "$wifi" == wifi ]] || die "unknown option '$wifi'"
  [[ "$prefix" != *[!A-Za-z0-9_]* && ${#prefix} -le 12 ]] || die "prefix must be up to 12 letters, digits or _"
  [[ $EUID -eq 0 ]] || die "needs root"
  command -v ip >/dev/null || die "needs ip (iproute2)"
  local dnsmasq
  dnsmasq=$(command -v dnsmasq || echo /usr/sbin/dnsmasq)
  [[ -x "$dnsmasq" ]] || die "needs dnsmasq (dnsmasq-base)"

  local name
  name="$prefix$$$(printf '%04x' $((RANDOM)))"
  local dir="$STATE_ROOT/$name.lab"
  trap 'down "$name"; echo "lab.sh: up failed; what was built is removed again" >&2' ERR
  mkdir -m 700 "$dir"

  local r c
  r=$(netns_of "$name" r)
  c=$(netns_of "$name" c)
  add_ns "$name" r
  ip netns exec "$r" sysctl -qw net.ipv4.ip_forward=1
  ip -n "$r" link add br0 type bridge forward_delay 0 stp_state 0
  ip -n "$r" link set br0 address "$MAC:01:01" up
  ip -n "$r" addr add "$NET1.1/24" dev br0

  add_lan_host "$name" c veth "$NET1.10" "$MAC:01:0a"
  add_lan_host "$name" h1 veth "$NET1.11" "$MAC:01:0b"
  add_lan_host "$name" h2 veth "$NET1.12" "$MAC:01:0c"
  add_lan_host "$name" h3 veth "$NET1.13" "$MAC:01:0d"
  add_lan_host "$name" h4 veth "$NET1.16" "$MAC:01:10"
  ip netns exec "$(netns_of "$name" h4)" sysctl -qw net.ipv4.icmp_echo_ignore_all=1
  add_lan_host "$name" h5 veth "$NET1.17" "$MAC:01:11"

  # Second subnet behind the router; address resolution there gives up after 100 ms, so
  # an absent host is reported unreachable well within one ping time-out.
  add_far_host "$name" far far0 "$NET2" 02
  ip netns exec "$r" sysctl -qw net.ipv4.neigh.far0.mcast_solicit=1 net.ipv4.neigh.far0.retrans_time_ms=100
  # A third subnet behind the router, with a host that ignores ping.
  add_far_host "$name" farq far1 "$NET3" 03
  ip netns exec "$(netns_of "$name" farq)" sysctl -qw net.ipv4.icmp_echo_ignore_all=1

  # DNS server on host1, answering only from its own records.
  ip netns exec "$(netns_of "$name" h1)" "$dnsmasq" \
    --conf-file=/dev/null --no-resolv --no-hosts --no-poll \
    --bind-interfaces --listen-address="$NET1.11" \
    --local=/18.198.in-addr.arpa/ \
    --ptr-record="1.1.18.198.in-addr.arpa,gateway.lab.test" \
    --ptr-record="11.1.18.198.in-addr.arpa,alpha.lab.test" \
    --ptr-record="12.1.18.198.in-addr.arpa,bravo.lab.test" \
    --ptr-record="16.1.18.198.in-addr.arpa,quiet.lab.test" \
    --ptr-record="57.1.18.198.in-addr.arpa,newcomer.lab.test" \
    --ptr-record="2.2.18.198.in-addr.arpa,far.lab.test" \
    --pid-file="$dir/dnsmasq.pid" >/dev/null 2>&1
  mkdir -p "/etc/netns/$c"
  echo "nameserver $NET1.11" >"/etc/netns/$c/resolv.conf"
  local pid=
  for _ in $(seq 100); do
    pid=$(cat "$dir/dnsmasq.pid" 2>/dev/null || true)
    [[ -n "$pid" ]] && break
    sleep 0.01
  done
  [[ -n "$pid" ]] || { down "$name"; die "dnsmasq did not start"; }
  local wifiFacts=
  if [[ -n "$wifi" ]]; then
    wifiFacts=$(add_wifi "$name") || { down "$name"; die "the Wi-Fi-like hosts could not be added"; }
  fi
  trap - ERR

  cat <<FACTS
LAB_NAME=$name
LAB_CLIENT_NS=$c
LAB_EXEC='ip netns exec $c'
LAB_CLIENT_IP=$NET1.10
LAB_CLIENT_MAC=$MAC:01:0a
LAB_ROUTER_IP=$NET1.1
LAB_ROUTER_MAC=$MAC:01:01
LAB_ROUTER_NAME=gateway.lab.test
LAB_HOST1_IP=$NET1.11
LAB_HOST1_MAC=$MAC:01:0b
LAB_HOST1_NAME=alpha.lab.test
LAB_HOST2_IP=$NET1.12
LAB_HOST2_MAC=$MAC:01:0c
LAB_HOST2_NAME=bravo.lab.test
LAB_HOST3_IP=$NET1.13
LAB_HOST3_MAC=$MAC:01:0d
LAB_HOST3_NAME=
LAB_HOST1_NS=$(netns_of "$name" h1)
LAB_HOST2_NS=$(netns_of "$name" h2)
LAB_HOST3_NS=$(netns_of "$name" h3)
LAB_QUIET_IP=$NET1.16
LAB_QUIET_MAC=$MAC:01:10
LAB_QUIET_NAME=quiet.lab.test
LAB_QUIET_NS=$(netns_of "$name" h4)
LAB_LEAVING_IP=$NET1.17
LAB_LEAVING_MAC=$MAC:01:11
LAB_LEAVING_NS=$(netns_of "$name" h5)
LAB_FAR_QUIET_IP=$NET3.2
LAB_FAR_IP=$NET2.2
LAB_FAR_NAME=far.lab.test
LAB_SILENT_IP=$NET1.77
LAB_SILENT_IPS='$NET1.77 $NET1.78 $NET1.79'
LAB_UNREACHABLE_IP=$NET2.99
LAB_DNS_IP=$NET1.11
LAB_DNS_PID=$pid
FACTS
  [[ -z "$wifiFacts" ]] || echo "$wifiFacts"
}

case "${1:-}" in
  up) up "${2:-}" "${3:-}" ;;
  down) [[ $# -eq 2 ]] || die "usage: lab.sh down NAME"; down "$2" ;;
  *) die "usage: lab.sh up [PREFIX [wifi]] | lab.sh down NAME" ;;
esac
