#!/usr/bin/env bash
# Builds the Debian package from build/, the tree scripts/build_tree.sh configures as a
# distribution builds its package (Release, Debian's hardening flags from dpkg-buildflags:
# fortify, stack protector, relro, bind now, PIE): build/package/vantrel_<version>_<arch>.deb.
# Only what the package holds is brought up to date here. Prints the package's path.
#   VANTREL_JOBS  parallel compile jobs (default: the number of processors)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
jobs=${VANTREL_JOBS:-$(nproc)}
source scripts/build_tree.sh
configure_build_tree
cmake --build build -j "$jobs" --target package_contents >/dev/null
rm -rf build/package
(cd build && cpack -G DEB -B "$root/build/package" >/dev/null)
ls "$root"/build/package/vantrel_*.deb
