#!/bin/sh
# Runs every fuzz target at once, one process each (four cores in all), for the given seconds.
#     tools/fuzz/run.sh <build dir> [seconds, default 600] [targets…, default all four]
# Each run starts from the committed seeds in tools/fuzz/corpus/<target>/ and grows its corpus
# in <build dir>/corpus/<target>/, so the committed one stays small. Crashes, hangs and sanitizer
# reports land in <build dir>/artifacts/<target>/, the output in <build dir>/logs/<target>.log.
# PUNCHRUN_FUZZ_SKIP_KNOWN=1 steps over faults already reported (see FuzzSupport.h).
set -eu
build=$(cd "$1" && pwd)
seconds=${2:-600}
shift; [ $# -gt 0 ] && shift
targets=${*:-save scene content_lists json_record}
here=$(cd "$(dirname "$0")" && pwd)
# The save target replaces files with fsync: a memory file system keeps that off the disk.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
for t in $targets; do
  dict=$here/json.dict; [ "$t" = scene ] && dict=$here/scene.dict
  mkdir -p "$build/corpus/$t" "$build/artifacts/$t" "$build/logs"
  "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -print_final_stats=1 -dict="$dict" -artifact_prefix="$build/artifacts/$t/" \
    "$build/corpus/$t" "$here/corpus/$t" >"$build/logs/$t.log" 2>&1 &
done
wait
for t in $targets; do
  printf '%s: ' "$t"; grep -E '^stat::number_of_executed_units|^Done' "$build/logs/$t.log" | tr '\n' ' '; echo
done
