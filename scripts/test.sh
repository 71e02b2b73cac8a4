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

# libFuzzer targets: a clang tree that builds only them (see tests/fuzz/README.md).
configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTREL_FUZZ=ON \
  -DVANTREL_UI=OFF -DVANTREL_BENCH=OFF
cmake --build build-fuzz -j "$jobs" --target fuzz_targets

status=0
echo "== AddressSanitizer + UndefinedBehaviorSanitizer: core tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -L '^(unit|pty|threaded)$' --output-on-failure -j "$jobs" || status=1
echo "== ThreadSanitizer: threaded tests"
# setarch -R: ThreadSanitizer needs a memory layout without high-entropy randomisation.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  setarch "$(uname -m)" -R ctest --test-dir build-tsan -L '^threaded$' --output-on-failure -j "$jobs" || status=1
echo "== libFuzzer targets, ${FUZZ_SECONDS:=20} s each"
# New inputs go to a scratch folder; the seed corpus in the tree is only read.
for target in build-fuzz/fuzz/*; do
  name=$(basename "$target")
  scratch=$(mktemp -d)
  mkdir -p build-fuzz/artifacts
  "$target" -max_total_time="$FUZZ_SECONDS" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/"$name"- "$scratch" "tests/fuzz/corpus/$name" \
    >build-fuzz/"$name".log 2>&1 || { status=1; tail -40 build-fuzz/"$name".log; }
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|cov:' build-fuzz/"$name".log |
    tail -3 | sed "s/^/$name: /" || true
  rm -rf "$scratch"
done
echo "== All tests"
ctest --test-dir build --output-on-failure -j "$jobs" || status=1
exit $status
