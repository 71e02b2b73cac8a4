#!/usr/bin/env bash
# Takes a picture of every tab of the desktop program (and of its About box and manual)
# offscreen, against the simulated instrument, into docs/ (or the folder given), in English
# and in Russian (*_ru.png). The measurement page is
# shown with a live result and a results list filled from the instrument and by Add and Save.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-docs}
bash scripts/deps.sh
source scripts/build_tree.sh
configure_build_tree
cmake --build build -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target ui_screenshots >/dev/null
QT_QPA_PLATFORM=offscreen build/tests/ui/ui_screenshots "$out"
QT_QPA_PLATFORM=offscreen build/tests/ui/ui_screenshots "$out" ru
