#!/usr/bin/env bash
# Renders the first page of a sample protocol of analysis (Latin and Cyrillic texts) into
# docs/protocol.png and, written in Russian, docs/protocol_ru.png (or the folder given), for
# the README.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=${1:-docs}
bash scripts/deps.sh
source scripts/build_tree.sh
configure_build_tree
cmake --build build -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))" --target report_sample_pdf >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
for language in en ru; do
  name=protocol
  [ "$language" = en ] || name=protocol_$language
  QT_QPA_PLATFORM=offscreen build/tests/report/report_sample_pdf "$tmp/$name.pdf" "$language"
  pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$tmp/$name.pdf" "$tmp/$name"
  mv "$tmp/$name.png" "$out/$name.png"
  echo "$out/$name.png"
done
