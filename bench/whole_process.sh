#!/usr/bin/env bash
# The whole tool against the least work any scan can do, side by side on one simulated
# tree of 1,000 devices of no supported kind, laid out as the kernel does (identity
# attributes and the binary descriptor file), in a private mount namespace; then its peak
# memory, and the CPU it uses while an installer runs.
# Usage: whole_process.sh BUILD_DIR [--check]   (as root; needs hyperfine and /usr/bin/time)
# A measurement takes 100 paired runs; --check takes 20 and fails only on a gross
# regression (twice the one-read floor), never on the noise of a shared machine.
set -u
source "$(dirname "$0")/../tests/lib/suite.sh"
enter_mount_namespace "$0" "$@"

build=$(readlink -f "$1")
check=${2-}
runs=100
[ "$check" = --check ] && runs=20
mount -t tmpfs tmpfs /sys/bus && mount -t tmpfs tmpfs /sys/devices || exit 1
root=$(mktemp -d /tmp/usboffer-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
hub=/sys/devices/pci0000:00/0000:00:14.0/usb1
mkdir -p /sys/bus/usb/devices "$hub"
# device NAME VID PID: attributes, and a descriptor file whose device descriptor (18 bytes,
# little-endian fields) is followed by a configuration, as the kernel shows them.
device() {
  mkdir -p "$hub/$1" "$hub/$1/$1:1.0"
  printf '%s\n' "$2" >"$hub/$1/idVendor"
  printf '%s\n' "$3" >"$hub/$1/idProduct"
  printf '0100\n' >"$hub/$1/bcdDevice"
  printf "\\x12\\x01\\x00\\x02\\x00\\x00\\x00\\x40\\x${2:2:2}\\x${2:0:2}\\x${3:2:2}\\x${3:0:2}\\x00\\x01\\x01\\x02\\x03\\x01"\
'\x09\x02\x19\x00\x01\x01\x00\xe0\x00\x09\x04\x00\x00\x01\xff\x00\x00\x00\x07\x05\x81\x03\x04\x00\x0c' \
    >"$hub/$1/descriptors"
  ln -s "../../../devices/pci0000:00/0000:00:14.0/usb1/$1" "/sys/bus/usb/devices/$1"
  ln -s "../../../devices/pci0000:00/0000:00:14.0/usb1/$1/$1:1.0" "/sys/bus/usb/devices/$1:1.0"
}
for i in $(seq 1 1000); do device "1-$i" 1234 "$(printf '%04x' "$i")"; done

median() { grep -A30 "\"command\": \"$1\"" "$root/times.json" | grep -m1 '"median"' | grep -oE '[0-9.]+'; }
ms() { awk -v x="$1" 'BEGIN { printf "%.2f", x * 1000 }'; }
hyperfine -N --warmup 10 --runs "$runs" --export-json "$root/times.json" \
  "$build/bench/floor_scan attributes" "$build/bench/floor_scan descriptors" "$build/usboffer" >"$root/hyperfine.txt" 2>&1 ||
  { cat "$root/hyperfine.txt"; exit 1; }
three=$(median "$build/bench/floor_scan attributes") one=$(median "$build/bench/floor_scan descriptors")
tool=$(median "$build/usboffer")
ratio_one=$(awk -v a="$tool" -v b="$one" 'BEGIN { printf "%.2f", a / b }')
ratio_three=$(awk -v a="$tool" -v b="$three" 'BEGIN { printf "%.2f", a / b }')
echo "median wall time over 1,000 devices, $runs runs each:"
echo "  three-attribute floor $(ms "$three") ms, one-read floor $(ms "$one") ms, usboffer $(ms "$tool") ms"
echo "  usboffer / one-read floor: $ratio_one; usboffer / three-attribute floor: $ratio_three"

# The tool's own work between the kernel calls, in instructions: the same for the same binary
# and tree whatever else the machine is doing, where wall time wanders.
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/usboffer" </dev/null >/dev/null 2>"$root/callgrind"
  instructions=$(grep -oE 'Collected : [0-9]+' "$root/callgrind" | grep -oE '[0-9]+$')
  echo "user-space instructions over 1,000 devices: ${instructions:-?} (callgrind)"
fi

/usr/bin/time -o "$root/rss" -f %M "$build/usboffer" </dev/null >/dev/null 2>&1
rss=$(cat "$root/rss")
echo "peak resident memory over 1,000 devices: $rss KiB"

# One device of a supported kind whose installer sleeps two seconds and measures, from
# /proc, how much CPU the waiting tool used meanwhile.
device 1-2000 a7c2 e1d0
mkdir -p "$root/tool"
cp "$build/usboffer" "$root/tool/"
cat >"$root/tool/installGantryScanner.bat" <<'SCRIPT'
#!/bin/sh
read -r before _ </proc/$PPID/schedstat
sleep 2
read -r after _ </proc/$PPID/schedstat
[ "${before:-0}" -gt 0 ] && [ "${after:-0}" -ge "$before" ] && echo $((after - before)) >"$(dirname "$0")/cpu-ns"
SCRIPT
chmod 755 "$root/tool/installGantryScanner.bat"
echo y | "$root/tool/usboffer" >/dev/null 2>&1
cpu_ns=$(cat "$root/tool/cpu-ns" 2>/dev/null) || { echo "FAIL: the installer could not read the tool's CPU time"; exit 1; }
echo "CPU used by usboffer during a 2-second installer: $((cpu_ns / 1000)) us"

if [ "$check" = --check ]; then
  problems=
  awk -v r="$ratio_one" 'BEGIN { exit !(r <= 2) }' || problems+="  $ratio_one times the one-read floor"$'\n'
  [ "$rss" -le 2048 ] || problems+="  peak memory $rss KiB, 2 MiB at most"$'\n'
  [ "$cpu_ns" -lt 10000000 ] || problems+="  $cpu_ns ns of CPU while waiting, under 10 ms"$'\n'
  report "whole process: no gross regression in time, memory or CPU while waiting" "$problems"
  summary whole-process
fi
