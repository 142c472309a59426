#!/usr/bin/env bash
# Checks a manual page the way Debian's lintian does: lexgrog must find its whatis entry
# (the NAME line) and man must format it without a single groff warning.
# Usage: man_page_test.sh PAGE. Exits 77 (skipped) where man-db is not installed.
set -euo pipefail
page=$1
for tool in man lexgrog; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool (man-db) is not installed"; exit 77; }
done

whatis=$(LC_ALL=C.UTF-8 lexgrog "$page") || { echo "no whatis entry: $whatis"; exit 1; }
echo "$whatis"

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=120 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) ||
  { echo "man failed: $warnings"; exit 1; }
if [ -n "$warnings" ]; then
  echo "groff warnings:"
  echo "$warnings"
  exit 1
fi
echo "formats without warnings"
