#!/usr/bin/env bash
# Every test of the project: installs what is missing, then builds and runs each stage.
# Usage: scripts/test.sh [STAGE...]   with no stage, all of them in this order:
#   unit        unit tests, the POSIX layer and the shipped binary in a mount namespace
#   asan        the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   fuzz        the libFuzzer targets, 30 s each
#   bench       the benchmarks, briefly, with the whole-process figures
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

# Every stage runs, whatever the one before it did; the last line says how each went.
results=() failures=0
for stage in "${stages[@]}"; do
  echo "== $stage"
  begin=$(date +%s)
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
        bench/run_benchmarks.sh build ;;
      exe)
        windows
        cpack --preset windows >/dev/null
        cpack --preset windows-x64 >/dev/null
        tests/wine/check_exe.sh build-windows ;;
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
  )
  status=$?
  seconds=$(($(date +%s) - begin))
  if [ "$status" -eq 0 ]; then
    results+=("$stage passed (${seconds} s)")
  else
    results+=("$stage FAILED (${seconds} s)")
    failures=$((failures + 1))
  fi
done
summary=$(printf '%s, ' "${results[@]}")
echo "test stages: ${summary%, }"
echo "stages: $((${#stages[@]} - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
