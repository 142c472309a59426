#!/usr/bin/env bash
# Runs a Python script with the first python3 on PATH that has Debian's
# python3-prometheus-client (a python3 of pyenv or a virtualenv earlier on PATH may not).
# Usage: run_python.sh SCRIPT [ARGUMENTS...]
set -euo pipefail
# The scripts import helpers from their folder; no compiled copies in the source tree.
export PYTHONDONTWRITEBYTECODE=1
while read -r python; do
  if "$python" -c 'import prometheus_client' 2>/dev/null; then
    exec "$python" "$@"
  fi
done < <(type -ap python3)
echo "no python3 with the prometheus_client module: apt-get install python3-prometheus-client" >&2
exit 1
