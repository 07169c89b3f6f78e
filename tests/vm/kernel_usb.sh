#!/usr/bin/env bash
# The shipped Linux binary on a real kernel's USB stack: an emulated machine on Debian's
# kernel, a software host and device controller pair per bus (dummy_hcd), and one USB
# gadget per bus whose vendor, product and revision are ours. The kernel enumerates them as
# it would real devices: its own directory order, interfaces, root hubs, links into
# /sys/devices and binary descriptor files that report a size they do not have.
# Usage: kernel_usb.sh PATH_TO_USBOFFER
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/suite.sh"
binary=$(readlink -f "$1")

share=$(mktemp -d /tmp/usboffer-kernel-usb-XXXXXX)
trap 'rm -rf "$share"' EXIT
mkdir "$share/tool"
cp "$binary" "$share/tool/usboffer"
for name in installGantryScanner installKX4Reader installBulkDriver installLoadViewer; do
  printf '#!/bin/sh\necho "%s ran" >&2\ntouch "$(dirname "$0")/%s.ran"\n' "$name" "$name" >"$share/tool/$name.bat"
  chmod 755 "$share/tool/$name.bat"
done

# One gadget per bus, chosen so that bus order, table order, name order ("10-1" before
# "2-1") and the kernel's directory order would each ask a different sequence.
# BUS VENDOR PRODUCT REVISION
cat >"$share/gadgets" <<'TABLE'
1 1234 0001 0100
2 6b1f 5d22 0100
3 a7c2 e1d0 0100
4 a7c2 e1d2 0100
5 6b1f 5d21 0200
6 a7c2 e1d0 0300
10 a7c2 0f13 0001
TABLE
printf 'y\nn\ny\n\n' >"$share/answers"

cp "$here/gadgets.sh" "$share/"
cat >"$share/guest.sh" <<'GUEST'
set -u
. ./gadgets.sh
make_gadgets gadgets || exit
echo "descriptors of 2-1: stat says $(stat -c %s /sys/bus/usb/devices/2-1/descriptors) bytes, a read gives $(cat /sys/bus/usb/devices/2-1/descriptors | wc -c)"
# Started from another folder: the scripts must be found beside the tool.
results=$PWD
cd /tmp && "$results/tool/usboffer" <"$results/answers" >"$results/out" 2>"$results/err"
echo $? >"$results/rc"
GUEST

# Run once, its output shown as it comes; the cases below read what it left.
vm_status=0
listing || "$here/run_vm.sh" -t 300 -m "dummy_hcd num=10" -m libcomposite -m usb_f_ss_lb "$share" 'sh ./guest.sh' ||
  vm_status=$?
test_case "the emulated machine enumerated the gadgets and ran the tool" expect "the emulated machine's status" "$vm_status" 0

asked_in_bus_order() {
  local expected status=0
  expected="$(prompt "Camera/Load Analyzer")installLoadViewer ran
$(prompt "Gantry Surface Scanner")$(prompt "KX4 Reader Board")installKX4Reader ran
$(prompt "Standard Bulk-USB Driver")installBulkDriver ran"
  expect "exit code" "$(cat "$share/rc" 2>/dev/null)" 0 || status=1
  expect "stdout" "$(cat "$share/out" 2>/dev/null)" "" || status=1
  expect "stderr" "$(cat "$share/err" 2>/dev/null)" "$expected" || status=1
  for ran in installLoadViewer installKX4Reader installBulkDriver; do
    [ -e "$share/tool/$ran.ran" ] || { echo "$ran did not run"; status=1; }
  done
  [ ! -e "$share/tool/installGantryScanner.ran" ] || { echo "installGantryScanner ran after No"; status=1; }
  return $status
}
test_case "questions in bus order, each kind once; Yes runs the script beside the tool, No does not" asked_in_bus_order
summary kernel-usb
