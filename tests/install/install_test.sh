#!/usr/bin/env bash
# Installs the build into a temporary prefix (cmake --install), or unpacks the Debian
# package when one is given, and checks the installed layout: the program in bin, the
# interpreter and tools in libexec/lanterix, found by the locator from bin, the type of
# .nwd files and the desktop entry that opens them, and the program starting headless.
# Usage: install_test.sh BUILD_DIR LOCATOR_PROBE [PACKAGE.deb]
set -euo pipefail
build=$1
probe=$2
package=${3:-}
root=$(mktemp -d /tmp/lanterix-install-XXXXXX)
trap 'rm -rf "$root"' EXIT

if [ -n "$package" ]; then
  dpkg-deb -x "$package" "$root"
  prefix=$root/usr
else
  prefix=$root/prefix
  cmake --install "$build" --prefix "$prefix" >/dev/null
fi

for file in bin/lanterix bin/lanterix-check libexec/lanterix/cmd libexec/lanterix/ping.exe \
  libexec/lanterix/arp.exe libexec/lanterix/nslookup.exe \
  share/applications/lanterix.desktop share/icons/hicolor/scalable/apps/lanterix.svg \
  share/mime/packages/lanterix.xml \
  share/man/man1/lanterix.1.gz share/man/man1/lanterix-check.1.gz share/doc/lanterix/copyright share/doc/lanterix/changelog.gz; do
  [ -e "$prefix/$file" ] || { echo "missing after install: $file"; exit 1; }
done

# A file manager opens .nwd files with the program: the installed type maps *.nwd to the
# type the desktop entry opens, and the entry passes the file on.
desktop=$prefix/share/applications/lanterix.desktop
desktop-file-validate "$desktop"
type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$desktop")
grep -qx 'Exec=lanterix %f' "$desktop" || { echo "the desktop entry passes no file"; exit 1; }
mkdir -p "$root/mime/packages"
cp "$prefix/share/mime/packages/lanterix.xml" "$root/mime/packages/"
# (It warns that the folder is none of the desktop's; the log is shown only on failure.)
update-mime-database "$root/mime" 2>"$root/mime.log" || { cat "$root/mime.log"; exit 1; }
grep -qx "50:$type:\*\.nwd" "$root/mime/globs2" ||
  { echo "*.nwd is not of the type $type that the desktop entry opens"; exit 1; }

cp "$probe" "$prefix/bin/"
cd "$root"  # no tools in the working directory
found=$("$prefix/bin/$(basename "$probe")" 2>&1)
expected="$prefix/libexec/lanterix/cmd
$prefix/libexec/lanterix/ping.exe
$prefix/libexec/lanterix/arp.exe
$prefix/libexec/lanterix/nslookup.exe"
if [ "$found" != "$expected" ]; then
  printf 'locator found:\n%s\nexpected:\n%s\n' "$found" "$expected"
  exit 1
fi

# The installed program starts and keeps running (no tool is missing, so no box waits).
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/lanterix" || status=$?
[ "$status" -eq 124 ] || { echo "installed program exited with $status"; exit 1; }
# The program without a window is installed beside it.
"$prefix/bin/lanterix-check" --version | grep -q '^lanterix-check ' ||
  { echo "installed lanterix-check does not run"; exit 1; }
echo "install layout and locator ok"
