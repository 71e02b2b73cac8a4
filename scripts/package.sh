#!/usr/bin/env bash
# Builds the Debian package from a Release tree of its own, build-package/, compiled with
# Debian's hardening flags (dpkg-buildflags: fortify, stack protector, relro, bindnow, PIE) as
# a distribution's package is: build-package/package/vantrel_<version>_<arch>.deb. Only what
# the package holds is built (no tests, no benchmarks). Prints the package's path.
#   VANTREL_JOBS  parallel compile jobs (default: the number of processors)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
tree=build-package
jobs=${VANTREL_JOBS:-$(nproc)}

# Every hardening feature; no debug information (the programs are stripped in the package).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
export DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags="$cppflags $(dpkg-buildflags --get CFLAGS)"
cxxflags="$cppflags $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# The optimisation is the one dpkg-buildflags gives (-O2); Release adds only -DNDEBUG.
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_C_FLAGS_RELEASE=-DNDEBUG -DCMAKE_CXX_FLAGS_RELEASE=-DNDEBUG \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DVANTREL_BENCH=OFF >/dev/null
cmake --build "$tree" -j "$jobs" --target package_contents >/dev/null
rm -rf "$tree/package"
(cd "$tree" && cpack -G DEB -B "$root/$tree/package" >/dev/null)
ls "$root/$tree"/package/vantrel_*.deb
