#!/usr/bin/env bash
# Builds the program and starts it. Without arguments it starts against the simulated
# instrument (--demo); any arguments are passed to the program instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" >/dev/null
prog=build/src/cli/vantrel-cli
[ -x build/src/ui/vantrel ] && prog=build/src/ui/vantrel
if [ $# -eq 0 ]; then
  if [ "$prog" = build/src/ui/vantrel ]; then set -- --demo; else set -- --demo info; fi
fi
exec "$prog" "$@"
