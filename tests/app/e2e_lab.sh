#!/usr/bin/env bash
# The whole program in the network lab: checks of lab hosts (answering with and without a
# DNS name, silent on the client's link, behind the router, absent behind it, ignoring
# ping on the link and behind the router) through the real interpreter and tools,
# compared cell by cell with the lab's truth. Needs root; exits 77 (skipped) without it.
# Usage: e2e_lab.sh CHECK_GRID_PROGRAM
set -euo pipefail
check_grid=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
lab=$here/../lab/lab.sh

if [ "$(id -u)" -ne 0 ] || ! command -v dnsmasq >/dev/null; then
  echo "skipped: the network lab needs root and dnsmasq"
  exit 77
fi
facts=$("$lab" up e2e) || { echo "lab could not be built"; exit 1; }
eval "$facts"
work=$(mktemp -d /tmp/lanterix-e2e-XXXXXX)
trap '"$lab" down "$LAB_NAME" >/dev/null 2>&1; rm -rf "$work"' EXIT

dashes() { echo "${1//:/-}"; }
row() { printf '%-16s%-16s%s\n' "$1" "$2" "$3"; }
failures=0
compare() {  # compare NAME EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "$1: grid differs from the lab's truth"
    diff <(echo "$2") <(echo "$3") || true
    failures=$((failures + 1))
  else
    echo "$1: every cell as expected"
  fi
}
T=$'\t'

# Case 1: the DNS server is listed and answers.
{
  echo "Lab network"
  echo "DNS=$LAB_DNS_IP"
  row alpha "$LAB_HOST1_IP" "DNS server"
  row bravo "$LAB_HOST2_IP" "named"
  row charlie "$LAB_HOST3_IP" "no name"
  row silent "$LAB_SILENT_IP" "nobody holds it"
  row far "$LAB_FAR_IP" "behind the router"
  row gone "$LAB_UNREACHABLE_IP" "absent behind the router"
} >"$work/lab.nwd"
expected="run 1
alpha${T}DNS server${T}$(dashes "$LAB_HOST1_MAC")${T}$LAB_HOST1_IP${T}$LAB_HOST1_NAME${T}alive
bravo${T}named${T}$(dashes "$LAB_HOST2_MAC")${T}$LAB_HOST2_IP${T}$LAB_HOST2_NAME${T}alive
charlie${T}no name${T}$(dashes "$LAB_HOST3_MAC")${T}$LAB_HOST3_IP${T}-unknown-${T}alive
silent${T}nobody holds it${T}${T}$LAB_SILENT_IP${T}-unknown-${T}dead
far${T}behind the router${T}${T}$LAB_FAR_IP${T}$LAB_FAR_NAME${T}alive
gone${T}absent behind the router${T}${T}$LAB_UNREACHABLE_IP${T}-unknown-${T}dead"
cd "$work"
actual=$($LAB_EXEC "$check_grid" "$work/lab.nwd")
compare "DNS server answering" "$expected" "$actual"

# Case 2: the DNS server named by the file is silent, so no DNS name is evaluated and the
# column keeps what it held (empty after the load); it is added as the last host.
{
  echo "Lab network, DNS server silent"
  echo "DNS=$LAB_SILENT_IP"
  row alpha "$LAB_HOST1_IP" "first"
  row bravo "$LAB_HOST2_IP" "second"
} >"$work/silent-dns.nwd"
expected="run 1
alpha${T}first${T}$(dashes "$LAB_HOST1_MAC")${T}$LAB_HOST1_IP${T}${T}alive
bravo${T}second${T}$(dashes "$LAB_HOST2_MAC")${T}$LAB_HOST2_IP${T}${T}alive
${T}${T}${T}$LAB_SILENT_IP${T}${T}dead"
actual=$($LAB_EXEC "$check_grid" "$work/silent-dns.nwd")
compare "DNS server silent" "$expected" "$actual"

# Case 3: the DNS line holds a blank before the address. The server's address keeps it and
# becomes a row of its own (the listed host's address is trimmed); the tools and the ARP
# table search get the address without it, so that row is host1 with its MAC and name.
{
  echo "Lab network, DNS line with a blank"
  echo "DNS= $LAB_DNS_IP"
  row alpha "$LAB_HOST1_IP" "first"
  row bravo "$LAB_HOST2_IP" "second"
} >"$work/blank-dns.nwd"
expected="run 1
alpha${T}first${T}$(dashes "$LAB_HOST1_MAC")${T}$LAB_HOST1_IP${T}$LAB_HOST1_NAME${T}alive
bravo${T}second${T}$(dashes "$LAB_HOST2_MAC")${T}$LAB_HOST2_IP${T}$LAB_HOST2_NAME${T}alive
${T}${T}$(dashes "$LAB_HOST1_MAC")${T} $LAB_DNS_IP${T}$LAB_HOST1_NAME${T}alive"
actual=$($LAB_EXEC "$check_grid" "$work/blank-dns.nwd")
compare "DNS line with a blank" "$expected" "$actual"

# Case 4: addresses written with leading zeros are checked as the file means them, in
# decimal; the tools would read a leading 0 as octal. Host2's last part in octal with a
# leading 0 means an address nobody holds (.14 for .12), though the tools would have
# reached host2 with it; host2 padded to three digits a part would be no address to them
# at all. The grid shows both as written.
IFS=. read -r a b c d <<<"$LAB_HOST2_IP"
octal_looking="$a.$b.$c.0$(printf '%o' "$d")"
padded=$(printf '%03d.%03d.%03d.%03d' "$a" "$b" "$c" "$d")
{
  echo "Lab network, leading zeros"
  echo "DNS=$LAB_DNS_IP"
  row nobody "$octal_looking" "silent"
  row bravo "$padded" "named"
} >"$work/zeros.nwd"
expected="run 1
nobody${T}silent${T}${T}$octal_looking${T}-unknown-${T}dead
bravo${T}named${T}$(dashes "$LAB_HOST2_MAC")${T}$padded${T}$LAB_HOST2_NAME${T}alive
${T}${T}$(dashes "$LAB_HOST1_MAC")${T}$LAB_DNS_IP${T}$LAB_HOST1_NAME${T}alive"
actual=$($LAB_EXEC "$check_grid" "$work/zeros.nwd")
compare "addresses with leading zeros" "$expected" "$actual"

# Case 5: a host on the link that ignores ping keeps "dead" and is tinted as present, its
# tooltip says why, on a first check and on one right after; one behind the router that
# ignores ping is dead and nothing more.
{
  echo "Lab network, quiet hosts"
  echo "DNS=$LAB_DNS_IP"
  row alpha "$LAB_HOST1_IP" "DNS server"
  row quiet "$LAB_QUIET_IP" "ignores ping"
  row far-quiet "$LAB_FAR_QUIET_IP" "ignores ping, behind the router"
} >"$work/quiet.nwd"
present="present: answered on the local link (ARP), but not to ping"
rows="alpha${T}DNS server${T}$(dashes "$LAB_HOST1_MAC")${T}$LAB_HOST1_IP${T}$LAB_HOST1_NAME${T}alive
quiet${T}ignores ping${T}$(dashes "$LAB_QUIET_MAC")${T}$LAB_QUIET_IP${T}$LAB_QUIET_NAME${T}dead${T}$present
far-quiet${T}ignores ping, behind the router${T}${T}$LAB_FAR_QUIET_IP${T}-unknown-${T}dead"
expected="run 1
$rows
run 2
$rows"
$LAB_EXEC ip neigh flush all
actual=$($LAB_EXEC "$check_grid" "$work/quiet.nwd" 2)
compare "quiet hosts, two checks" "$expected" "$actual"

exit $((failures > 0))
