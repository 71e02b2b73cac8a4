#!/usr/bin/env bash
# Builds the program and starts it in the data folder (~/Documents/Vantrel, or
# $VANTREL_DATA_DIR), never in the source tree. Without arguments it starts against the
# simulated instrument (--demo); any arguments are passed to the program instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
# The tree scripts/test.sh builds, configured the same: after the tests the programs are
# already built. Only the programs are brought up to date here.
source scripts/build_tree.sh
configure_build_tree
cmake --build build -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" \
  --target vantrel vantrel-cli vantrel-xls-reader >/dev/null
prog=$root/build/src/cli/vantrel-cli
[ -x build/src/ui/vantrel ] && prog=$root/build/src/ui/vantrel
if [ $# -eq 0 ]; then
  if [ "$prog" = "$root/build/src/ui/vantrel" ]; then set -- --demo; else set -- --demo info; fi
fi
data=${VANTREL_DATA_DIR:-${XDG_DOCUMENTS_DIR:-$HOME/Documents}/Vantrel}
mkdir -p "$data"
cd "$data"
[ "$prog" = "$root/build/src/ui/vantrel" ] && set -- --data-folder "$data" "$@"
echo "vantrel: data folder $data" >&2
exec "$prog" "$@"
