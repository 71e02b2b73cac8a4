#!/usr/bin/env bash
# Runs a fuzzer that drives a library known to crash on damaged input (known/README.md): it
# keeps fuzzing past crashes (fork mode), then replays each crashing input and fails only when
# the fault is not inside that library.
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
  report=$("$fuzzer" -timeout=10 "$input" 2>&1 | grep -v 'WARNING \*\*')
  # The innermost frame of the first stack the report shows.
  top=$(grep -m1 -E '^ +#0 ' <<<"$report")
  if [[ $top == *"$library"* ]]; then
    theirs=$((theirs + 1))
  else
    echo "== fault outside $library: $input"
    echo "$report" | tail -40
    status=1
  fi
done
echo "faults inside $library set aside: $theirs"
exit $status
