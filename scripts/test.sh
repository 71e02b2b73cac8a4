#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the core tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded tests under ThreadSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

configure() { # dir, extra args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

configure build
cmake --build build -j "$jobs"

configure build-asan -DVANTREL_SANITIZE=address,undefined -DVANTREL_UI=OFF -DVANTREL_BENCH=OFF
cmake --build build-asan -j "$jobs" --target core_tests

configure build-tsan -DVANTREL_SANITIZE=thread -DVANTREL_UI=OFF -DVANTREL_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target threaded_tests

status=0
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: core tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -L '^(unit|pty|threaded)$' --output-on-failure -j "$jobs" || status=1
echo "== ThreadSanitizer: threaded tests"
# setarch -R: ThreadSanitizer needs a memory layout without high-entropy randomisation.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  setarch "$(uname -m)" -R ctest --test-dir build-tsan -L '^threaded$' --output-on-failure -j "$jobs" || status=1
echo "== All tests"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
echo "== Debian package"
bash scripts/check_package.sh || status=1
exit $status
