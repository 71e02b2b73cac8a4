#!/usr/bin/env bash
# Runs the whole CTest suite several times in a row on a machine kept busy on purpose: while
# it runs, one CPU-bound process per core spins, and CTest starts twice as many tests at once
# as there are cores. A test that only passes on an idle machine fails here.
#
#   bash scripts/stress_tests.sh [BUILD_DIR] [-- extra ctest arguments]
#
#   STRESS_RUNS     runs in a row (default 3)
#   STRESS_JOBS     tests at once (default twice the cores)
#   STRESS_LOAD     spinning processes (default one per core)
#   STRESS_MINUTES  bound of each run in minutes (default 30); a run over it fails
#
# The cores are those this process may run on: `taskset -c 0,1 bash scripts/stress_tests.sh`
# is a busy two-core machine, and leaves the others alone. The load ends with the script,
# however it ends: it is stopped on exit and on a signal, and each spinner also stops by
# itself once the script is gone (killed with SIGKILL) or the time bound has passed; a run
# still going then is ended too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build
if [[ $# -gt 0 && $1 != -- ]]; then
  build=$1
  shift
fi
[[ ${1:-} == -- ]] && shift
[[ -d $build ]] || build="$root/$build"
if [[ ! -f $build/CTestTestfile.cmake ]]; then
  echo "stress_tests: no built test tree in $build" >&2
  exit 2
fi

cores=$(nproc)
runs=${STRESS_RUNS:-3}
jobs=${STRESS_JOBS:-$((2 * cores))}
load=${STRESS_LOAD:-$cores}
minutes=${STRESS_MINUTES:-30}
for n in "$runs" "$jobs" "$load" "$minutes"; do
  if [[ ! $n =~ ^[0-9]+$ ]] || ((n > 100000)); then
    echo "stress_tests: not a count: $n" >&2
    exit 2
  fi
done
export QT_QPA_PLATFORM=offscreen

# The spinners: plain arithmetic in the shell, a look at the script's process between
# rounds. A spinner outlives neither the script nor the bound of all the runs.
owner=$$
deadline=$((SECONDS + runs * minutes * 60 + 60))
spinners=()
stop_load() {
  local pid
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
  spinners=()
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT
trap 'stop_load; exit 143' TERM HUP
for ((k = 0; k < load; k++)); do
  (
    trap - EXIT INT TERM HUP
    end=$deadline
    while kill -0 "$owner" 2>/dev/null && ((SECONDS < end)); do
      for ((i = 0; i < 200000; i++)); do :; done
    done
  ) &
  spinners+=($!)
done

echo "stress_tests: $runs runs of the suite in $build, -j $jobs, $load spinning processes, $cores cores"
failed=0
for ((run = 1; run <= runs; run++)); do
  log="$build/stress-run-$run.log"
  start=$SECONDS
  status=0
  # The run is told to end when the script goes, even by SIGKILL (its parent-death signal).
  setpriv --pdeathsig TERM timeout --signal=TERM --kill-after=60 "$((minutes * 60))" \
    ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@" >"$log" 2>&1 || status=$?
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  echo "run $run: ${summary:-no summary (status $status)} in $((SECONDS - start)) s; log $log"
  if ((status != 0)); then
    failed=1
    grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted|Exception)' \
      "$log" || true
    ((status == 124)) && echo "run $run: over its bound of $minutes minutes"
  fi
done
stop_load
if ((failed)); then
  echo "stress_tests: FAILED"
  exit 1
fi
echo "stress_tests: all $runs runs passed"
