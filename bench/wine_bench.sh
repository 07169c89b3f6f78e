#!/usr/bin/env bash
# The Windows path's cost under Wine, beside a floor program that makes the same Setup API calls
# over the same devices and nothing else, and an empty program: at 0, 10, 1,000 and 3,000
# planted devices of no supported kind, runs interleaved, medians and spread printed; once with
# no Wine process running (each run starts Wine, its services and desktop afresh) and once with
# one running (the desktop process already up). It fails on
# a crash or a gross regression only (the exe over 3 times the floor): wall time on a shared
# machine wanders.
# Usage: wine_bench.sh BUILD_DIR [RUNS [DEVICES...]]   (BUILD_DIR holds usboffer.exe and the
# bench programs; DEVICES the device counts, 0 10 1000 3000 when none are given).
# USBOFFER_BENCH_DESKTOP=running measures only with Wine running (in the emulated machine a
# fresh Wine takes many seconds, which hides the exe).
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/lib/suite.sh"
build=$(readlink -f "$1") runs=${2:-9}
counts=("${@:3}")
[ ${#counts[@]} -gt 0 ] || counts=(0 10 1000 3000)
if file "$build/usboffer.exe" | grep -q x86-64; then
  WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
else
  runs_wine32_here || { skip "Windows benchmark" "this machine runs no 32-bit code: give it the 64-bit build"; summary wine-bench; exit; }
  WINE=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
fi
export WINELOADER=$WINE WINESERVER WINEDEBUG=-all
source "$here/../tests/lib/wine_session.sh"
wine_session wine-bench
timeout 600 "$WINE" wineboot -i >/dev/null 2>&1 || { echo "FAIL: wineboot"; exit 1; }
"$WINESERVER" -w
cp "$build/usboffer.exe" "$build/setupapi_floor.exe" "$build/empty_program.exe" "$work/"

# plant N: N USB devices of no supported kind, as Wine's registry keeps them. One awk pass
# writes the file: a pipeline per device took a minute at 3,000 devices, twice a run.
plant() {
  local reg=$work/devices.reg
  awk -v n="$1" 'BEGIN {
    for (c = 32; c < 127; c++) code[sprintf("%c", c)] = c
    printf "Windows Registry Editor Version 5.00\r\n\r\n"
    printf "[-HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\USB]\r\n\r\n"
    for (i = 1; i <= n; i++) {
      pid = sprintf("%04X", i % 65536)
      # REG_MULTI_SZ with its closing NUL, as ANSI bytes (the file has no BOM).
      id = "USB\\VID_1234&PID_" pid "&REV_0100"
      hex = ""
      for (j = 1; j <= length(id); j++) hex = hex sprintf("%02x,", code[substr(id, j, 1)])
      printf "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\USB\\VID_1234&PID_%s\\%d]\r\n", pid, i
      printf "\"ClassGUID\"=\"{36fc9e60-c465-11cf-8056-444553540000}\"\r\n"
      printf "\"HardwareID\"=hex(7):%s00,00\r\n\r\n", hex
    }
  }' >"$reg"
  # Wine names every Unix path Z: (no start of winepath for it).
  "$WINE" regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
  # Written to disk when the server ends, unless a Wine process keeps it (and the keys) alive.
  [ -n "$holder" ] || "$WINESERVER" -w
}

# One run's wall time in milliseconds; cold: no Wine process is left running before it.
run_ms() {
  local program=$1 cold=$2 begin end
  $cold && { "$WINESERVER" -k >/dev/null 2>&1; "$WINESERVER" -w; }
  begin=$(date +%s%N)
  (cd "$work" && "$WINE" "$program" </dev/null >/dev/null 2>&1) || return 1
  end=$(date +%s%N)
  echo $(((end - begin) / 1000000))
}

# median and spread of numbers, one a line
stats() { sort -n | awk '{ v[NR] = $1 } END { printf "%d %d %d", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

crashed=0 gross=0 holder=
for desktop in ${USBOFFER_BENCH_DESKTOP:-none running}; do
  cold=true
  holder=
  if [ "$desktop" = running ]; then
    cold=false
    # A Wine process kept running keeps the wineserver and its desktop process alive.
    "$WINE" cmd /c "ping -n 100000 127.0.0.1 >nul" >/dev/null 2>&1 &
    holder=$!
    # One run not counted: it waits for what the holder started (server, services) to be up.
    run_ms empty_program.exe false >/dev/null
  fi
  for devices in "${counts[@]}"; do
    plant "$devices"
    [ "$desktop" = running ] || "$WINESERVER" -k >/dev/null 2>&1
    : >"$work/empty.ms"; : >"$work/floor.ms"; : >"$work/exe.ms"
    for _ in $(seq "$runs"); do
      for what in empty:empty_program.exe floor:setupapi_floor.exe exe:usboffer.exe; do
        ms=$(run_ms "${what#*:}" $cold) || { crashed=$((crashed + 1)); continue; }
        echo "$ms" >>"$work/${what%%:*}.ms"
      done
    done
    read -r e e_lo e_hi <<<"$(stats <"$work/empty.ms")"
    read -r f f_lo f_hi <<<"$(stats <"$work/floor.ms")"
    read -r x x_lo x_hi <<<"$(stats <"$work/exe.ms")"
    ratio=$(awk -v x="$x" -v f="$f" 'BEGIN { printf "%.2f", (f > 0 ? x / f : 0) }')
    printf 'desktop %-7s %5d devices: empty %4d ms (%d-%d), floor %5d ms (%d-%d), usboffer %5d ms (%d-%d): %sx the floor\n' \
      "$desktop" "$devices" "$e" "$e_lo" "$e_hi" "$f" "$f_lo" "$f_hi" "$x" "$x_lo" "$x_hi" "$ratio"
    awk -v r="$ratio" 'BEGIN { exit !(r > 3) }' && gross=$((gross + 1))
  done
  if [ -n "$holder" ]; then
    "$WINESERVER" -k >/dev/null 2>&1
    wait "$holder" 2>/dev/null
    holder=
  fi
done
verdict "every run under Wine ended normally" "$crashed" "$crashed runs failed"
verdict "the exe within 3 times the floor (a gross regression otherwise; noise is not judged)" "$gross" \
  "$gross settings over 3 times"
summary wine-bench
