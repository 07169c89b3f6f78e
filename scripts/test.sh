#!/usr/bin/env bash
# Every test of the project: installs what is missing, then builds and runs each stage.
# Usage: scripts/test.sh [STAGE...]   with no stage, all of them in this order:
#   unit        unit tests, the POSIX layer and the shipped binary in a mount namespace
#   asan        the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz        the libFuzzer targets, 30 s each
#   bench       the benchmarks, briefly, with the whole-process figures, and the Windows path
#               under Wine beside its floor
#   exe         the Windows exes and zips, and what the 32-bit exe must be
#   wine        the Windows exe end to end under Wine (USBOFFER_WINE32=native|vm|auto says
#               where the 32-bit exe runs: on this machine, or in an emulated one)
#   kernel-usb  the Linux binary on a real kernel's USB stack in an emulated machine
#   wine-usb    the 32-bit exe under Wine in the emulated machine, on devices its kernel enumerated
#   packages    two clean clones build the same packages bit for bit; lintian; the manual page
set -uo pipefail
cd "$(dirname "$0")/.."

all=(unit asan fuzz bench exe wine kernel-usb wine-usb packages)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all[@]}")
for stage in "${stages[@]}"; do
  [[ " ${all[*]} " == *" $stage "* ]] || { echo "unknown stage '$stage'; stages: ${all[*]}"; exit 2; }
done

scripts/install-test-deps.sh "${stages[@]}" || { echo "test stages: could not install what they need"; exit 1; }
jobs=$(nproc)
build() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs"
}
windows() {
  build windows && build windows-x64
}

# skips STAGE_LOG [CTEST_BUILD_DIR]: "NAME: reason" for each case that did not run, from the
# suites' SKIP lines and from ctest's record of the tests it skipped.
skips() {
  sed -n 's/^SKIP: //p' "$1"
  local record=${2-}/Testing/Temporary/LastTest.log
  [ -n "${2-}" ] && [ -f "$record" ] &&
    awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 } /^SKIP: / { sub(/^SKIP: /, ""); print name ": " $0 }' "$record"
}

# Every stage runs, whatever the one before it did; the last lines say how each went, and
# repeat what failed, which is otherwise far up in a long log.
mkdir -p build/test-logs
results=() failures=0 failed_stages=()
for stage in "${stages[@]}"; do
  echo "== $stage"
  begin=$(date +%s)
  log=build/test-logs/$stage.log
  ctest_dir=
  case $stage in unit) ctest_dir=build ;; asan) ctest_dir=build-asan ;; esac
  [ -n "$ctest_dir" ] && rm -f "$ctest_dir/Testing/Temporary/LastTest.log"
  (
    set -e
    case $stage in
      unit)
        build default
        ctest --preset default -j "$jobs" ;;
      asan)
        build asan
        ctest --preset asan -j "$jobs" ;;
      fuzz)
        build fuzz
        tests/fuzz/run_fuzzers.sh build-fuzz 30 ;;
      bench)
        build default
        bench/run_benchmarks.sh build
        # The Windows path under Wine, beside its own floor: the 32-bit exe where this machine
        # runs 32-bit code, else the 64-bit build of the same sources.
        windows
        if tests/lib/runs_wine32.sh; then bench/wine_bench.sh build-windows 3; else bench/wine_bench.sh build-windows-x64 3; fi ;;
      exe)
        windows
        cpack --preset windows >/dev/null
        cpack --preset windows-x64 >/dev/null
        tests/wine/check_exe.sh build-windows build-windows-x64 ;;
      wine)
        build default
        windows
        tests/wine/wine_suite.sh build-windows build-windows-x64 build/tests/pty_drive ;;
      kernel-usb)
        build default
        tests/vm/kernel_usb.sh build/usboffer ;;
      wine-usb)
        build windows
        tests/vm/wine_usb.sh build-windows ;;
      packages)
        tests/reproducible.sh ;;
    esac
  ) 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  seconds=$(($(date +%s) - begin))
  skipped=$(skips "$log" $ctest_dir | sort -u)
  note=
  if [ -n "$skipped" ]; then
    note=", $(wc -l <<<"$skipped") skipped ($(paste -sd ';' <<<"$skipped" | sed 's/;/; /g'))"
  fi
  if [ "$status" -eq 0 ]; then
    results+=("$stage passed (${seconds} s)$note")
  else
    results+=("$stage FAILED (${seconds} s)$note")
    failures=$((failures + 1))
    failed_stages+=("$stage")
  fi
done
summary=$(printf '%s, ' "${results[@]}")
echo "test stages: ${summary%, }"
echo "stages: $((${#stages[@]} - failures)) passed, $failures failed"
for stage in "${failed_stages[@]}"; do
  echo "what failed in $stage (all of it in build/test-logs/$stage.log):"
  grep -E '^FAIL: |\*\*\*(Failed|Exception|Timeout)|^\[  FAILED  \] [A-Za-z]|^ +[0-9]+ - .*\((Failed|Timeout|Subprocess)' \
    "build/test-logs/$stage.log" | sort -u | head -40 | sed 's/^/  /'
done
[ "$failures" -eq 0 ]
