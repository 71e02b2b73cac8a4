#!/usr/bin/env bash
# Builds the Debian package from the build/ tree (the programs are brought up to date,
# nothing else): build/package/vantrel_<version>_<arch>.deb. Prints the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vantrel vantrel-cli vantrel-sim vantrel-web packaging_files >/dev/null
rm -rf build/package
(cd build && cpack -G DEB -B "$root/build/package" >/dev/null)
ls "$root"/build/package/vantrel_*.deb
