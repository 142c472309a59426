#!/usr/bin/env bash
# lanterix-check's answers to command lines and files it cannot check: each gives exit
# status 2 and exactly one line on standard error, naming the file where there is one;
# --help and --version exit 0. No check runs, so no root and no network are needed.
# Usage: check_errors.sh LANTERIX_CHECK_PROGRAM
set -uo pipefail
program=$(realpath "$1")
work=$(mktemp -d /tmp/lanterix-check-errors-XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0

fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# expect WHAT STATUS TEXT COMMAND...: runs COMMAND and wants STATUS, one line on standard
# error that holds TEXT (for status 2), and nothing on standard output.
expect() {
  local what=$1 status=$2 text=$3
  shift 3
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  local lines
  lines=$(wc -l <"$work/err")
  if [ "$got" -ne "$status" ]; then
    fail "$what: exit status $got, not $status"
  elif [ "$lines" -ne 1 ]; then
    fail "$what: $lines lines on standard error, not 1"
  elif ! grep -qF -- "$text" "$work/err"; then
    fail "$what: standard error does not hold '$text'"
  elif [ -s "$work/out" ]; then
    fail "$what: printed something on standard output"
  else
    echo "ok   $what"
    return
  fi
  sed 's/^/     stderr: /' "$work/err"
}

host() { printf '%-16s%-16s%s\n' "$1" "$2" "${3:-}"; }
{ echo "Good"; echo "DNS=127.0.0.1"; host one 127.0.0.1 first; } >"$work/good.nwd"
{ echo "Bad host"; echo "DNS=127.0.0.1"; host one 127.0.0.1; host two 127.0.0.256; } >"$work/bad-host.nwd"
{ echo "Bad DNS"; echo "DNS=127.0.0"; host one 127.0.0.1; } >"$work/bad-dns.nwd"
{ echo "Lower case"; echo "dns=127.0.0.1"; host one 127.0.0.1; } >"$work/lower-dns.nwd"
: >"$work/empty.nwd"
mkdir "$work/folder.nwd"

expect "no arguments" 2 "no description file or address given" "$program"
expect "unknown option" 2 "unknown option '--bogus'" "$program" --bogus "$work/good.nwd"
expect "unknown format" 2 "unknown format 'xml'" "$program" --format xml "$work/good.nwd"
expect "bad number of jobs" 2 "--jobs takes" "$program" -j 0 "$work/good.nwd"
expect "two files" 2 "one description file at a time" "$program" "$work/good.nwd" "$work/good.nwd"
expect "an address and a file" 2 "or addresses only" "$program" 127.0.0.1 "$work/good.nwd"
expect "--dns with a file" 2 "--dns is for addresses" "$program" --dns 127.0.0.1 "$work/good.nwd"
# A data error names the file, the line, the column and the text found.
expect "bad host address" 2 "$work/bad-host.nwd:4:17: \"127.0.0.256\" is not an IPv4 address" \
  "$program" "$work/bad-host.nwd"
expect "bad DNS server address" 2 "$work/bad-dns.nwd:2:5: \"127.0.0\" is not an IPv4 address" \
  "$program" "$work/bad-dns.nwd"
lower="$work/lower-dns.nwd:2:1: \"dns=127.0.0.1\" is not DNS= and the DNS server's IPv4"
expect "dns= in lower case" 2 "$lower address; write DNS= in capital letters" \
  "$program" "$work/lower-dns.nwd"
expect "bad address on standard input" 2 \
  "standard input:3:1: \"127.0.0.300\" is not an IPv4 address" \
  bash -c 'printf "127.0.0.1\n# next\n127.0.0.300\n" | "$1" -' _ "$program"
expect "bad description file on standard input" 2 "standard input:4:17: \"127.0.0.256\"" \
  bash -c '"$1" - <"$2"' _ "$program" "$work/bad-host.nwd"
expect "empty file" 2 "$work/empty.nwd" "$program" "$work/empty.nwd"
expect "missing file" 2 "\"$work/missing.nwd\": No such file or directory" \
  "$program" "$work/missing.nwd"
expect "a folder as file" 2 "\"$work/folder.nwd\": Is a directory" "$program" "$work/folder.nwd"
# Opened, but reading it fails (the process's own memory from address 0).
expect "file that cannot be read" 2 "\"/proc/self/mem\": Input/output error" \
  "$program" /proc/self/mem

# Files that would never end or fill the memory are refused before they are read whole.
expect "a device" 2 "/dev/zero: the file is a device or socket" "$program" /dev/zero
expect "a pipe that never ends" 2 "the file is larger than 100 MB" "$program" <(yes "$(host a 127.0.0.1)")
expect "standard input that never ends" 2 "standard input: the file is larger than 100 MB" \
  bash -c 'yes 127.0.0.1 | "$1" -' _ "$program"

# A file without read permission; root reads any file, so root runs this case as nobody.
cp "$program" "$work/lanterix-check"
cp "$work/good.nwd" "$work/locked.nwd"
chmod 000 "$work/locked.nwd"
if [ "$(id -u)" -ne 0 ]; then
  expect "file without read permission" 2 "\"$work/locked.nwd\": Permission denied" \
    "$work/lanterix-check" "$work/locked.nwd"
elif command -v setpriv >/dev/null; then
  expect "file without read permission (as nobody)" 2 "\"$work/locked.nwd\": Permission denied" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$work/lanterix-check" "$work/locked.nwd"
else
  echo "skip file without read permission: root without setpriv"
fi

# A copy of the program alone in a folder finds no tools: not in the working directory,
# not beside itself, not in ../libexec/lanterix.
mkdir -p "$work/alone/bin"
cp "$program" "$work/alone/bin/lanterix-check"
expect "ping not found" 2 '"ping" command has not been found' \
  bash -c 'cd "$1" && exec ./lanterix-check "$2"' _ "$work/alone/bin" "$work/good.nwd"

# Result files that cannot be written are found before the check: the copy without tools
# shows that no check began (it would have looked for ping first).
alone="$work/alone/bin/lanterix-check"
expect "--output with an empty name" 2 "--output takes a file name" "$alone" -o '' "$work/good.nwd"
expect "--output in a missing folder" 2 "Cannot write $work/missing/out.json: No such file or directory" \
  "$alone" -o "$work/missing/out.json" "$work/good.nwd"
expect "--output names a folder" 2 "Cannot write $work/folder.nwd: Is a directory" \
  "$alone" --output="$work/folder.nwd" "$work/good.nwd"
expect "--transcript in a missing folder" 2 "Cannot write $work/missing/t.txt: No such file" \
  "$alone" -t "$work/missing/t.txt" "$work/good.nwd"

# --help and --version: status 0, on standard output.
if ! "$program" --help >"$work/out" 2>"$work/err"; then
  fail "--help: exit status not 0"
elif [ -s "$work/err" ]; then
  fail "--help: printed on standard error"
else
  for option in --format -f, --output -o, --transcript -t, --jobs -j, --watch -w, --quiet -q, \
      --dns "no DNS names are read" --color --help -h, --version -V, "Exit status"; do
    grep -qF -- "$option" "$work/out" || fail "--help does not mention $option"
  done
  echo "ok   --help"
fi
version=$("$program" --version 2>&1)
if [[ "$version" =~ ^lanterix-check\ [0-9]+\.[0-9]+ ]]; then
  echo "ok   --version: $version"
else
  fail "--version printed '$version'"
fi

echo "$failures failures"
[ "$failures" -eq 0 ]
