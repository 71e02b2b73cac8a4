#!/usr/bin/env bash
# Renders the first page of a sample protocol of analysis (Latin and Cyrillic texts) into
# docs/protocol.png (or the folder given), for the README.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-docs}
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target report_sample_pdf >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
QT_QPA_PLATFORM=offscreen build/tests/report/report_sample_pdf "$tmp/protocol.pdf"
pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$tmp/protocol.pdf" "$tmp/protocol"
mkdir -p "$out"
mv "$tmp/protocol.png" "$out/protocol.png"
echo "$out/protocol.png"
