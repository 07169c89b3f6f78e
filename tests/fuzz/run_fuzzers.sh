#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from the seed corpus kept here. New inputs go
# to a temporary folder; a crashing input is kept and named, to become an ordinary test.
# Usage: run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET
set -u
build=$1 seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d /tmp/usboffer-fuzz-XXXXXX)
pids=()
source "$here/../lib/suite.sh"
# The targets side by side, one core each: the time is per target, not shared.
targets=(hardware_id attribute)
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target"
  "$build/${target}_fuzz" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$scratch/$target-" \
    "$scratch/$target" "$here/corpus/$target" >"$scratch/$target.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    report "$target ($(grep -oE 'stat::number_of_executed_units: [0-9]+' "$scratch/$target.log" | grep -oE '[0-9]+$') runs)" ""
  else
    report "$target" "  the log and the input that failed are in $scratch"$'\n'"$(tail -30 "$scratch/$target.log")"
  fi
done
[ "$failed" -eq 0 ] && rm -rf "$scratch"
summary fuzz
