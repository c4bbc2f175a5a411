#!/usr/bin/env bash
# Runs one libFuzzer target for a fixed number of inputs: FUZZER RUNS WORK-DIR [SEED-DIR...].
# The working corpus starts empty each time, so two runs of the same build try the same inputs;
# the seed folders are only read. Prints the coverage the seeds reach and the run ends with.
set -euo pipefail
fuzzer=$1 runs=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work"
log=$work.log
status=0
"$fuzzer" -runs="$runs" -seed=1 -artifact_prefix="$work-" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
    "$work" "$@" >"$log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+INITED|^#[0-9]+[[:space:]]+DONE|^stat::number_of_executed_units|^stat::average_exec_per_sec' "$log" || true
if [ "$status" -ne 0 ]; then
    cat "$log"
    echo "$(basename "$fuzzer"): failed (exit $status); the input is kept as $work-crash-* (or leak-*, timeout-*)"
fi
exit "$status"
