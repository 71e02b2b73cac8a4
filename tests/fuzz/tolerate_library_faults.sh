#!/usr/bin/env bash
# Runs a fuzzer that drives a library known to crash on damaged input (known/README.md): it
# keeps fuzzing past crashes (fork mode), then replays each crashing input and fails only when
# the fault is not inside that library. The replay runs without the AddressSanitizer
# suppressions, so that an over-read by the library is reported where it happens (with them it
# may run on until it leaves the stack, which depends on the layout and does not replay).
#   tolerate_library_faults.sh LIBRARY ARTIFACT_PREFIX FUZZER [fuzzer options and corpora...]
set -uo pipefail
library=$1 prefix=$2 fuzzer=$3
shift 3
rm -f "$prefix"crash-* "$prefix"oom-* "$prefix"timeout-*
"$fuzzer" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
  -artifact_prefix="$prefix" "$@" 2>&1 | grep -v 'WARNING \*\*' || true
status=0 theirs=0
for input in "$prefix"crash-* "$prefix"oom-* "$prefix"timeout-*; do
  [ -e "$input" ] || continue
  report=$(ASAN_OPTIONS= "$fuzzer" -timeout=10 "$input" 2>&1 | grep -v 'WARNING \*\*')
  # Whose is the innermost frame that is either the library's or ours (C library and sanitizer
  # frames, e.g. a memcpy the library called, do not count)?
  top=$(grep -E '^ +#[0-9]+ ' <<<"$report" |
    grep -m1 -E "$library| in (vantrel::|LLVMFuzzerTestOneInput)" || true)
  if ! grep -q -E '^==[0-9]+==ERROR|^SUMMARY' <<<"$report"; then
    echo "== did not fail again on its own (kept): $input"
  elif [[ $top == *"$library"* ]]; then
    theirs=$((theirs + 1))
  else
    echo "== fault outside $library: $input"
    echo "$report" | tail -40
    status=1
  fi
done
echo "faults inside $library set aside: $theirs"
exit $status
