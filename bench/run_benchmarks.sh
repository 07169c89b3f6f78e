#!/usr/bin/env bash
# The benchmarks, run briefly to prove they still work and to print their figures. They
# fail on a crash or a gross regression only: wall time on a shared machine wanders.
# Usage: run_benchmarks.sh BUILD_DIR
set -u
build=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/lib/suite.sh"
brief=--benchmark_min_time=0.05

out=$(mktemp)
"$build/bench/scan_offer_bench" $brief --benchmark_out="$out" --benchmark_out_format=csv
verdict "scan and offer over the fake platform" $?
rate() { grep "^\"ScanAndOffer/$1\"" "$out" | cut -d, -f7; }  # items per second
small=$(rate 1000) large=$(rate 100000)
rm -f "$out"
# A cost that grew with the device count would show as a factor of about a hundred (quadratic
# from 1,000 to 100,000); the large run is one brief iteration, whose fresh memory alone cost a
# factor of 5.3 on a CI run (6.9M against 1.3M devices/s), so the bound is 20.
awk -v s="$small" -v l="$large" 'BEGIN { exit !(s > 0 && l > 0 && s / l < 20) }'
verdict "cost per device about flat from 1,000 to 100,000 devices ($small vs $large devices/s)" $?

"$build/bench/sysfs_bench" $brief
verdict "sysfs layer over a generated tree" $?

# Its SKIP line is said once, below, under this case's name.
log=$(mktemp)
"$here/whole_process.sh" "$build" --check | tee "$log" | sed '/^SKIP: /d'
status=${PIPESTATUS[0]}
if [ "$status" -eq 77 ]; then
  skip "whole process" "$(sed -n 's/^SKIP: //p' "$log" | head -1)"
else
  verdict "whole process" "$status"
fi
rm -f "$log"

summary bench
