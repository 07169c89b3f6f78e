#!/usr/bin/env bash
# The shipped 32-bit Windows exe on devices that a real kernel enumerated: in the emulated
# machine, USB gadgets on dummy_hcd buses reach Wine through its own USB bus driver
# (wineusb.sys, on libusb), which creates their device keys as Windows does; the exe lists
# them through the Setup API. No registry key is written by us.
# Usage: wine_usb.sh BUILD_DIR_32   (the exe and dialog_driver.exe)
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/suite.sh"
source "$here/../lib/heartbeat.sh"
build=$(readlink -f "$1")
for file in usboffer.exe dialog_driver.exe; do
  [ -f "$build/$file" ] || { echo "missing $build/$file: build the windows preset first"; exit 1; }
done
started=$(date +%s)

share=$(mktemp -d /tmp/usboffer-wine-usb-XXXXXX)
trap '/usr/lib/wine/wineserver64 -k >/dev/null 2>&1; rm -rf "$share"' EXIT
mkdir "$share/tool"
cp "$build/usboffer.exe" "$build/dialog_driver.exe" "$share/tool/"
for name in installGantryScanner installKX4Reader installBulkDriver installLoadViewer; do
  printf '@echo off\r\necho ran>"%%~dp0%s.ran"\r\n' "$name" >"$share/tool/$name.bat"
done

# A prefix made on this machine, natively and so much faster than in the emulated one, with
# the 64-bit Wine; the guest copies it afresh for every run, since Wine's Setup API keeps
# devices that have gone away. Its 32-bit half needs a kernel that runs 32-bit code: where this
# one does not, wineboot cannot finish it here, and the guest makes the prefix itself.
if runs_wine32_here; then
  echo "preparing a Wine prefix"
  heartbeat "preparing a Wine prefix" &
  beat=$!
  if ! WINEPREFIX=$share/prefix WINEDEBUG=-all WINESERVER=/usr/lib/wine/wineserver64 \
    timeout 600 /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1; then
    kill "$beat"
    echo "FAIL: wineboot"
    exit 1
  fi
  /usr/lib/wine/wineserver64 -w
  kill "$beat" 2>/dev/null
else
  echo "this machine runs no 32-bit code: the emulated machine makes the Wine prefix"
fi

# One gadget per bus. BUS VENDOR PRODUCT REVISION FUNCTIONS: two kinds answered Yes, one No,
# a device of no kind, a device with two interfaces, and a second device of a kind already
# asked about.
cat >"$share/gadgets" <<'TABLE'
1 a7c2 e1d0 0100 1
2 6b1f 5d21 0200 1
3 1234 0001 0100 1
4 6b1f 5d22 0100 2
5 a7c2 0f13 0001 1
6 a7c2 e1d0 0300 1
TABLE

cp "$here/gadgets.sh" "$here/../lib/heartbeat.sh" "$share/"
cat >"$share/guest.sh" <<'GUEST'
set -u -o pipefail
share=$PWD
. ./gadgets.sh
. ./heartbeat.sh
# The prefix before any gadget, so that its devices are not in it.
base=$share/prefix
if [ ! -d "$base" ]; then
  base=/tmp/prefix-base
  echo "preparing a Wine prefix"
  heartbeat "preparing a Wine prefix" &
  beat=$!
  for attempt in 1 2; do
    WINEPREFIX=$base WINEDEBUG=-all WINESERVER=/usr/lib/wine/wineserver64 \
      timeout 1200 /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 && break
    echo "wineboot failed (attempt $attempt)"
    WINEPREFIX=$base /usr/lib/wine/wineserver64 -k
  done
  WINEPREFIX=$base /usr/lib/wine/wineserver64 -w
  kill "$beat" 2>/dev/null
fi
echo "making the gadgets"
make_gadgets gadgets || exit

Xvfb :9 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
export DISPLAY=:9 WINEDEBUG=-all WINESERVER=/usr/lib/wine/wineserver64 WINEPREFIX=/tmp/prefix
wine=/usr/lib/wine/wine
keys() { "$wine" reg query 'HKLM\System\CurrentControlSet\Enum\USB' 2>/dev/null | tr -d '\r' | sed -n 's/.*\\USB\\//p'; }

# run NAME: the exe from its folder, as a user starts it, with the driver answering Yes for
# three kinds and No for the others; what it showed and did goes to $share/NAME.*.
run() {
  echo "$1 run: the exe and the dialog driver"
  heartbeat "$1 run" &
  local beat=$!
  rm -f "$share/$1.ended"
  (cd "$share/tool" && timeout 600 "$wine" usboffer.exe >"$share/$1.out" 2>"$share/$1.err"; echo $? >"$share/$1.rc"
    : >"$share/$1.ended") &
  tool=$!
  # One driver for the run (each Wine start is seconds here): it answers every dialog until the
  # tool has ended.
  (cd "$share/tool" && timeout 900 "$wine" dialog_driver.exe choose "Z:$(tr / '\\' <<<"$share/$1.ended")" \
    "Gantry Surface Scanner" "Camera/Load Analyzer" "Standard Bulk-USB Driver" 2>/dev/null | tr -d '\r' >"$share/$1.dialogs")
  wait "$tool"
  kill "$beat" 2>/dev/null
  ls "$share/tool" | sed -n 's/\.ran$//p' >"$share/$1.ran"
  rm -f "$share"/tool/*.ran
}

# First: the exe is the first Wine process of the session, while the driver may still be
# enumerating.
echo "copying the prefix"
cp -a "$base" /tmp/prefix
begin=$(date +%s)
run first
echo "the first Wine process: $(($(date +%s) - begin)) s"
keys >"$share/listed"
"$WINESERVER" -k; "$WINESERVER" -w

# Then: a fresh prefix, and the exe only once every gadget's key is there.
echo "copying the prefix"
rm -rf /tmp/prefix && cp -a "$base" /tmp/prefix
begin=$(date +%s)
echo "waiting for every gadget's key"
heartbeat "waiting for every gadget's key" &
beat=$!
# A Wine process that waits keeps the USB driver running between the queries; without one,
# each query starts Wine afresh and ends before the driver has enumerated anything.
(cd "$share/tool" && "$wine" dialog_driver.exe sleep 300000 >/dev/null 2>&1) &
while [ $(($(date +%s) - begin)) -lt 300 ]; do
  missing=0
  listed=$(keys)
  while read -r bus vendor product revision functions; do
    echo "$listed" | grep -qix "VID_${vendor}&PID_${product}" || missing=$((missing + 1))
  done <gadgets
  [ "$missing" -eq 0 ] && break
  sleep 1
done
kill "$beat" 2>/dev/null
echo "every gadget's key after $(($(date +%s) - begin)) s ($missing missing)"
run ready
# The guest's status says that it got this far; the checks are made on what it left. The
# server is made to end first, so that the cleanup below always meets a server already gone
# (which a loaded machine otherwise meets by chance, and wineserver -k then says 1).
"$WINESERVER" -k; "$WINESERVER" -w
"$WINESERVER" -k 2>/dev/null || echo "cleanup: the Wine server had already ended"
exit 0
GUEST

# Room for two prefixes (1.3 GB each, with their 32-bit half) in the guest's memory.
# Run once, its output shown as it comes (it takes minutes); the cases below read what it left.
vm_status=0
listing || "$here/run_vm.sh" -t 2700 -M 6144 -m "dummy_hcd num=6" -m libcomposite -m usb_f_ss_lb "$share" 'bash ./guest.sh' ||
  vm_status=$?
test_case "the emulated machine enumerated the gadgets and ran Wine" expect "the emulated machine's status" "$vm_status" 0

listing || echo "devices Wine listed under Enum\\USB: $(tr '\n' ' ' <"$share/listed" 2>/dev/null)"
grep -qi '^VID_1D6B&PID_0002$' "$share/listed" 2>/dev/null &&
  echo "(VID_1D6B&PID_0002 are the guest's root hubs, revision the kernel's version: they match no kind)"

dialog() { echo "Confirm|Do you to install ($1)?|&Yes,&No|default=6|icon=yes|centred|side-by-side"; }
expected_dialogs=$(printf '%s\n' "$(dialog "Gantry Surface Scanner")" "$(dialog "KX4 Reader Board")" \
  "$(dialog "Camera/Load Analyzer")" "$(dialog "Standard Bulk-USB Driver")" "no dialog" | sort)
expected_ran=$(printf '%s\n' installBulkDriver installGantryScanner installLoadViewer)
# RUN: the dialogs, installers, exit code and output of one run of the exe in the guest. The
# Setup API gives the devices in the order of their keys, not of the buses: the order is not
# ours to expect, only that each kind present is asked once.
asked_each_once() {
  local run=$1 status=0
  expect "dialogs, in any order" "$(sort "$share/$run.dialogs" 2>/dev/null)" "$expected_dialogs" || status=1
  expect "installers run" "$(cat "$share/$run.ran" 2>/dev/null)" "$expected_ran" || status=1
  expect "exit code" "$(cat "$share/$run.rc" 2>/dev/null)" 0 || status=1
  expect "stdout" "$(cat "$share/$run.out" 2>/dev/null)" "" || status=1
  expect "stderr" "$(cat "$share/$run.err" 2>/dev/null)" "" || status=1
  return $status
}
test_case "the exe as the first Wine process of a session: each kind present asked once, Yes runs its script, No does not" \
  asked_each_once first
test_case "the exe once every gadget's key is there: each kind present asked once, Yes runs its script, No does not" \
  asked_each_once ready
listing || echo "wine-usb took $(($(date +%s) - started)) s"
summary wine-usb
