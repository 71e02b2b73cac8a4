#!/usr/bin/env bash
# Builds everything and runs every check: the format and clang-tidy checks, the normal build
# (warnings are errors), the core tests under AddressSanitizer + UndefinedBehaviorSanitizer, the
# threaded tests under ThreadSanitizer, and each fuzz target for a bounded time.
#   VANTREL_FUZZ_SECONDS  seconds each fuzz target runs (default 25)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
fuzz_seconds=${VANTREL_FUZZ_SECONDS:-25}

step() { echo "== $* ($(date -u +%T))"; }

configure() { # dir, extra args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WERROR=ON "$@" >/dev/null
}
# Sanitizer trees: -O1 without debug information builds fastest and still names every frame.
sanitized=(-DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE=-O1 -DCMAKE_C_FLAGS_SANITIZE=-O1
  -DVANTREL_UI=OFF -DVANTREL_BENCH=OFF)

step "format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

step "dependencies"
# Every include and every target_link_libraries of src/ against its folder's README.
python3 scripts/check_depends.py

step "build"
# The test tree, configured as scripts/run.sh and the picture scripts configure it.
source scripts/build_tree.sh
configure_build_tree
cmake --build build -j "$jobs"

# The tests of build/ mostly wait (on terminals, processes, servers and the window's timers):
# they run in the background beside the CPU-bound steps that follow, their output kept in
# build/tests.log and shown at the end.
step "all tests, in the background"
ctest --test-dir build --output-on-failure -j "$jobs" >build/tests.log 2>&1 &
tests_pid=$!

step "clang-tidy"
# Over the program's own sources only (not the generated ones in the build tree). A unit whose
# preprocessed text, arguments and configuration were already found clean (the keys in
# scripts/clang_tidy_clean.txt, rewritten by each run: commit it) is not checked again.
# A finding fails the run at the end; the other checks still run and report.
tidy_status=0
python3 scripts/clang_tidy_cached.py build --jobs "$jobs" --log build/clang-tidy.log || tidy_status=1

step "build: ThreadSanitizer"
configure build-tsan -DVANTREL_SANITIZE=thread "${sanitized[@]}"
cmake --build build-tsan -j "$jobs" --target threaded_tests

step "build: AddressSanitizer + UndefinedBehaviorSanitizer, with the fuzz targets"
# One clang tree for both: the core tests and the libFuzzer targets share its libraries.
# clang's -Wall differs from gcc's; the gcc trees hold the warnings to zero.
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVANTREL_FUZZ=ON -DVANTREL_FUZZ_SECONDS="$fuzz_seconds" -DVANTREL_SANITIZE=address,undefined \
  -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="-O1 -gline-tables-only" \
  -DCMAKE_C_FLAGS_SANITIZE="-O1 -gline-tables-only" -DVANTREL_UI=OFF -DVANTREL_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzzers core_tests

status=$tidy_status
# The fuzz runs are bounded by time, not by work: all of them at once, at a low priority,
# while the sanitizer tests run.
step "fuzz targets, ${fuzz_seconds} s each, in the background"
# (Verbose into its own log: the sanitizer tests run in the same tree meanwhile and write
# its Testing/ logs.)
nice -n 10 ctest --test-dir build-fuzz -L '^fuzz$' -V -j 16 >build-fuzz/fuzz.log 2>&1 &
fuzz_pid=$!
step "AddressSanitizer + UndefinedBehaviorSanitizer: core tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-fuzz -L '^(unit|pty|threaded)$' --output-on-failure -j "$jobs" || status=1
step "ThreadSanitizer: threaded tests"
# setarch -R: ThreadSanitizer needs a memory layout without high-entropy randomisation.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  setarch "$(uname -m)" -R ctest --test-dir build-tsan -L '^threaded$' --output-on-failure -j "$jobs" || status=1
step "all tests: results"
wait "$tests_pid" || status=1
cat build/tests.log
step "fuzz targets: results"
wait "$fuzz_pid" || status=1
# Per target: executions, coverage and what was set aside; the whole log on a failure.
grep -E 'Test +#[0-9]+: |DONE +cov:|set aside' build-fuzz/fuzz.log || true
grep -q '100% tests passed' build-fuzz/fuzz.log || cat build-fuzz/fuzz.log
step "Debian package"
# Packed from build/ (its programs are the ones the tests ran).
bash scripts/check_package.sh || status=1
step "done"
exit $status
