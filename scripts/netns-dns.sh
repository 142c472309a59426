# A network namespace with only its loopback and a DNS server (dnsmasq) on it, for whole
# checks here: the namespace's resolv.conf names that server, so no lookup reaches the
# machine's own resolver. It answers reverse lookups of 127.0.0.1 to 127.0.0.9.
# Sourced. Needs root.
#   netns_dns_up NAME      create it (and arrange its removal when the shell exits)
#   netns_dns_down NAME    remove it
#   ip netns exec NAME CMD run inside it

netns_dns_down() {
  local ns=$1
  ip netns pids "$ns" 2>/dev/null | xargs -r kill 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "/etc/netns/$ns"
}

netns_dns_up() {
  local ns=$1 i records=()
  trap "netns_dns_down '$ns'" EXIT
  ip netns add "$ns"
  ip -n "$ns" link set lo up
  mkdir -p "/etc/netns/$ns"
  echo "nameserver 127.0.0.1" >"/etc/netns/$ns/resolv.conf"
  for i in 1 2 3 4 5 6 7 8 9; do
    records+=(--ptr-record="$i.0.0.127.in-addr.arpa,host$i.loop")
  done
  ip netns exec "$ns" dnsmasq --no-resolv --no-hosts --listen-address=127.0.0.1 \
    --bind-interfaces --pid-file= --user=root "${records[@]}"
  sleep 0.2
}
