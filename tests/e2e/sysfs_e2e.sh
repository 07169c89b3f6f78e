#!/usr/bin/env bash
# The shipped Linux binary end to end: a simulated USB tree laid out as the kernel does,
# in a private mount namespace (tmpfs over /sys/bus and /sys/devices), answers on standard
# input, and installer scripts that report on the shared standard error.
# Usage: sysfs_e2e.sh PATH_TO_USBOFFER PATH_TO_PTY_DRIVE   (as root)
set -u

source "$(dirname "$0")/../lib/suite.sh"
enter_mount_namespace "$0" "$@"

binary=$(readlink -f "$1")
pty_drive=$(readlink -f "$2")
mount -t tmpfs tmpfs /sys/bus || exit 1
mount -t tmpfs tmpfs /sys/devices || exit 1
root=$(mktemp -d /tmp/usboffer-e2e-XXXXXX)
trap 'rm -rf "$root"' EXIT
tool=$root/tool work=$root/work pathbin=$root/pathbin
pci=/sys/devices/pci0000:00/0000:00:14.0
list=/sys/bus/usb/devices

reset_tree() {
  rm -rf /sys/bus/* /sys/devices/*
  mkdir -p "$list" "$pci"
}

# device NAME VID PID [REV]: a device folder where the kernel puts it ("1-1.2" under
# usb1/1-1), its identity attributes, and its link in the device list.
device() {
  local name=$1 bus=${1%%-*} path
  if [[ $name == usb* ]]; then
    bus=${name#usb} path=$pci/$name
  else
    path=$pci/usb$bus
    local port=${name#*-} prefix=$bus-
    local IFS=.
    for part in $port; do
      path=$path/$prefix$part
      prefix=$prefix$part.
    done
  fi
  mkdir -p "$path"
  printf '%s\n' "$2" >"$path/idVendor"
  printf '%s\n' "$3" >"$path/idProduct"
  [ -n "${4-}" ] && printf '%s\n' "$4" >"$path/bcdDevice"
  # The binary descriptor file of newer kernels, for devices called with a fifth argument:
  # its identity wins over the attributes.
  [ -n "${5-}" ] && descriptor "$5" >"$path/descriptors"
  printf '%s\n' "$bus" >"$path/busnum"
  # Interfaces sit beside the devices in the list but are not devices.
  mkdir -p "$path/$name:1.0"
  printf 'ff\n' >"$path/$name:1.0/bInterfaceClass"
  ln -s "../../../devices/${path#/sys/devices/}" "$list/$name"
  [[ $name == usb* ]] || ln -s "../../../devices/${path#/sys/devices/}/$name:1.0" "$list/$name:1.0"
}

# descriptor VVVVPPPPRRRR: a device descriptor, little-endian, then a configuration.
descriptor() {
  local h=$1
  printf "\\x12\\x01\\x00\\x02\\x00\\x00\\x00\\x40\\x${h:2:2}\\x${h:0:2}\\x${h:6:2}\\x${h:4:2}\\x${h:10:2}\\x${h:8:2}\\x01\\x02\\x03\\x01"
  printf '\x09\x02\x19\x00\x01\x01\x00\xe0\x00'
}

# A fresh tool folder (a copy of the binary), working folder and PATH folder.
# script FOLDER NAME [MODE]: an installer that reports its start and end on stderr.
reset_folders() {
  rm -rf "$tool" "$work" "$pathbin"
  mkdir -p "$tool" "$work" "$pathbin"
  cp "$binary" "$tool/usboffer"
}
script() {
  printf '#!/bin/sh\necho "%s started" >&2\nsleep 1\necho "%s ended" >&2\n' "$2" "$2" >"$1/$2.bat"
  chmod "${3:-755}" "$1/$2.bat"
}
prompt() { printf 'Confirm: Do you to install (%s)? [Y/n] ' "$1"; }

# run NAME INPUT_FILE EXPECTED_STDOUT EXPECTED_STDERR [ARGS...]: runs the tool from the
# working folder and compares all it wrote and its exit code.
run_case() {
  local name=$1 input=$2 expected_out=$3 expected_err=$4
  shift 4
  (cd "$work" && PATH="$pathbin:/usr/bin:/bin" timeout 60 "$tool/usboffer" "$@" <"$input" >"$root/out" 2>"$root/err")
  local rc=$? problems=
  [ "$rc" -eq 0 ] || problems+="  exit code $rc"$'\n'
  [ "$(cat "$root/out")" = "$expected_out" ] || problems+="  stdout: $(cat -A "$root/out")"$'\n'
  [ "$(cat "$root/err")" = "$expected_err" ] ||
    problems+="  stderr:"$'\n'"$(cat -A "$root/err")"$'\n'"  expected:"$'\n'"$(printf '%s' "$expected_err" | cat -A)"$'\n'
  report "$name" "$problems"
}
answers() { printf "$1" >"$root/in"; echo "$root/in"; }

# --- A tree of two buses, every kind of answer and every place a script can be.
reset_tree
reset_folders
device usb1 1d6b 0002 0606
device 1-1 05e3 0610 9226               # a hub
device 1-1.2 a7c2 e1d0 0100             # Gantry: script runs
device 1-10 a7c2 0f13 0001              # Bulk: script missing
device 1-2 6b1f 5d21 0100               # KX4: No
device usb2 1d6b 0003 0606
device 2-1 6b1f 7001 0200               # Serial bridge: script without execute permission
device 2-3 1234 5678 0200 a7c2e1d00200  # a second Gantry by its descriptor: not asked again
device 2-4 a7c2 e1d1                    # Tarvex without bcdDevice: skipped
device 2-5 a7c2 e1d2 0100               # next to Tarvex's product number: no kind
device 2-6 3e91 0c40 0100               # Morvish: script only in the working folder
device 2-7 6b1f 5d22 0100               # Camera: script on PATH
device 2-8 1111 2222 0100 6b1f5d200100  # Basic Contour by its descriptor: No
script "$tool" installGantryScanner
script "$tool" installKX4Reader
script "$tool" installSerialBridge 644
script "$tool" installQuennaCarver
script "$work" installZelbaImager
script "$pathbin" installLoadViewer
script "$tool" installBasicContourReader
expected_err="$(prompt "Gantry Surface Scanner")installGantryScanner started
installGantryScanner ended
$(prompt "KX4 Reader Board")$(prompt "Standard Bulk-USB Driver")Could not start installBulkDriver.bat, error 2 (No such file or directory)
$(prompt "Standard Serial-Bridge Drivers")installSerialBridge started
installSerialBridge ended
$(prompt "Morvish 2.3 Drivers")Could not start installZelbaImager.bat, error 2 (No such file or directory)
$(prompt "Camera/Load Analyzer")installLoadViewer started
installLoadViewer ended
$(prompt "Basic Contour Reader Board")"
in=$(answers 'y\nn\n\nyes\nY\nYES\nno\n')
run_case "two buses in port order; y, n, Enter, yes; scripts beside the tool, missing, not executable, only in the working folder, on PATH" \
  "$in" "" "$expected_err"
run_case "arguments change nothing" "$in" "" "$expected_err" --help -n /dev/null "installKX4Reader.bat"

# --- The device list itself.
reset_tree
rm -rf /sys/bus/usb
run_case "no USB support at all: no output" /dev/null "" ""
reset_tree
rmdir "$list"
echo x >"$list"
run_case "a device list that cannot be read: the one error line" /dev/null "SetupDiGetClassDevs failed, error 20" ""

# --- Hostile devices: only the good one is offered.
reset_tree
reset_folders
script "$tool" installGantryScanner
device 1-1 a7c2 e1d0 0100
# Each bad device would otherwise be a Tarvex: a lenient read of any attribute brings a prompt.
bad=0
hostile() { device "3-$bad" a7c2 e1d1 0100; printf "$1" >"$pci/usb3/3-$bad/$2"; bad=$((bad + 1)); }
hostile '' bcdDevice
hostile '010\n' bcdDevice
hostile 'a7c21\n' idVendor
hostile 'zz00\n' bcdDevice
hostile 'e1d1\000\n' idProduct
hostile '0100\n\n' bcdDevice
hostile '' idVendor
yes a7c2 | head -c 1048576 >"$pci/usb3/3-$((bad - 1))/idVendor"  # 1 MiB that starts right
device 3-20 a7c2 e1d1 0100
rm "$pci/usb3/3-20/bcdDevice" && mkdir "$pci/usb3/3-20/bcdDevice"
ln -s 3-loop "$list/3-loop"
ln -s ../../../devices/nowhere "$list/3-dangling"
echo a7c2 >"$list/3-plain"
mkdir "$list/3-empty"
for i in $(seq 1 500); do device "4-$i" 1234 "$(printf '%04x' "$i")" 0100; done
run_case "hostile attributes and entries, 500 devices of no kind: only the good one is asked about" \
  "$(answers 'n\n')" "" "$(prompt "Gantry Surface Scanner")"

# --- Hostile input: an installer runs only after an explicit Yes.
reset_tree
device 1-1 a7c2 e1d0 0100
head -c 1048576 /dev/zero | tr '\0' 'y' >"$root/huge"
run_case "a 1 MiB line without a newline" "$root/huge" "" "$(prompt "Gantry Surface Scanner")"
run_case "control bytes, then the end of input" "$(answers '\001\002\003\n')" "" \
  "$(prompt "Gantry Surface Scanner")$(prompt "Gantry Surface Scanner")"
run_case "a lone Escape is a No" "$(answers '  \033 \n')" "" "$(prompt "Gantry Surface Scanner")"
run_case "an escape sequence is no answer" "$(answers '\033[A\n')" "" \
  "$(prompt "Gantry Surface Scanner")$(prompt "Gantry Surface Scanner")"
run_case "input ending mid-line" "$(answers 'ye')" "" "$(prompt "Gantry Surface Scanner")"
(cd "$work" && timeout 60 "$tool/usboffer" <&- >"$root/out" 2>"$root/err")
rc=$?
[ "$rc" -eq 0 ] && [ ! -s "$root/out" ] && [ "$(cat "$root/err")" = "$(prompt "Gantry Surface Scanner")" ]
verdict "input closed outright" $? "exit $rc, stdout $(cat "$root/out"), stderr $(cat "$root/err")"

# --- Real terminals, pipes that break, and a tool folder found without /proc.
reset_tree
reset_folders
device 1-1 a7c2 e1d0 0100
device 1-2 a7c2 e1d1 0100
device 1-3 a7c2 0f13 0001
device 1-4 6b1f 5d21 0100
printf '#!/bin/sh\nstty raw -echo\necho gantry ran\n' >"$tool/installGantryScanner.bat"
chmod 755 "$tool/installGantryScanner.bat"
transcript=$(cd "$work" && PATH="$pathbin:/usr/bin:/bin" "$pty_drive" \
  expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry ran" \
  expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
  expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' -- "$tool/usboffer")
rc=$?
# (the transcript's last line feed went with the command substitution)
expected="$(prompt "Standard Bulk-USB Driver")"$'\r\n'"$(prompt "KX4 Reader Board")"$'\r'
[ "$rc" -eq 0 ] && [[ $transcript == *"$expected" ]]
verdict "on a terminal: a raw-mode installer is undone, Ctrl-D declines this and every later question" $? \
  "exit $rc, transcript:"$'\n'"$(cat -A <<<"$transcript")"

# --- Job control stays the user's. Ctrl-Z then bg during an installer: when it ends, the
# tool, now a background job, leaves the terminal to the shell (which runs the next command
# line) and stops before its next question, which fg brings, shown once.
printf '#!/bin/sh\necho "gantry started"\nsleep 2\necho "gantry ended"\n' >"$tool/installGantryScanner.bat"
chmod 755 "$tool/installGantryScanner.bat"
shell() { (cd "$work" && PATH="$pathbin:/usr/bin:/bin" PS1='shell> ' "$pty_drive" "$@" -- bash --norc --noprofile -i); }
transcript=$(shell expect 'shell> ' type "set -b; $tool/usboffer"$'\r' \
  expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" type $'\x1a' \
  expect "Stopped" expect 'shell> ' type $'bg\r' expect "gantry ended" expect "Stopped" \
  type $'echo shell-$((6 * 7))\r' expect 'shell-42' \
  type $'fg\r' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
  expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'shell> ' type $'exit\r')
rc=$?
count=$(grep -o "Tarvex Carving Machine" <<<"$transcript" | wc -l)
[ "$rc" -eq 0 ] && [ "$count" -eq 1 ]
verdict "Ctrl-Z, bg during an installer: the shell keeps the terminal, fg brings the next question once" $? \
  "exit $rc, the question shown $count times, transcript:"$'\n'"$(cat -A <<<"$transcript")"

transcript=$(shell expect 'shell> ' type "set -b; $tool/usboffer &"$'\r' expect "Stopped" \
  type $'fg\r' expect "$(prompt "Gantry Surface Scanner")" type $'n\r' \
  expect "$(prompt "Tarvex Carving Machine")" type $'\x04' expect 'shell> ' type $'exit\r')
rc=$?
count=$(grep -o "Gantry Surface Scanner" <<<"$transcript" | wc -l)
[ "$rc" -eq 0 ] && [ "$count" -eq 1 ]
verdict "started in the background: it waits for fg, then asks once" $? \
  "exit $rc, the question shown $count times, transcript:"$'\n'"$(cat -A <<<"$transcript")"

printf '#!/bin/sh\ntouch "$(dirname "$0")/gantry-ran"\necho "gantry ran" >&2\n' >"$tool/installGantryScanner.bat"
printf '#!/bin/sh\ntouch "$(dirname "$0")/tarvex-ran"\n' >"$tool/installQuennaCarver.bat"
chmod 755 "$tool"/*.bat
(cd "$work" && printf 'y\nn\n\n' | "$tool/usboffer" 2>&1; echo $? >"$root/rc") | head -c5 >/dev/null
[ "$(cat "$root/rc")" = 0 ] && [ -e "$tool/gantry-ran" ] && [ ! -e "$tool/tarvex-ran" ]
verdict "a reader that goes away: the answers still decide, exit code 0" $? "exit $(cat "$root/rc"); $(ls "$tool")"

# Without /proc the folder comes from the path the tool was started by, relative or not. (A
# nested namespace of this private one is private too: "unchanged" works where / is no mount.)
rm -f "$tool/gantry-ran"
(cd "$root" && unshare --mount --propagation unchanged sh -c \
  'mount -t tmpfs tmpfs /proc && printf "y\nn\nn\nn\n" | tool/usboffer' >"$root/out" 2>&1)
[ -e "$tool/gantry-ran" ]
verdict "no /proc, started by a relative path: the script beside the tool runs" $? "$(cat "$root/out")"

# Started through a symlink in another folder, with a same-named script beside the link: the
# folder is the tool's own, whether /proc tells it or the path the tool was started by.
mkdir -p "$root/links"
ln -s ../tool/usboffer "$root/links/usboffer"
printf '#!/bin/sh\ntouch "$(dirname "$0")/planted-ran"\n' >"$root/links/installGantryScanner.bat"
chmod 755 "$root/links/installGantryScanner.bat"
for proc in shown hidden; do
  rm -f "$tool/gantry-ran" "$root/links/planted-ran"
  hide=true
  [ "$proc" = hidden ] && hide='mount -t tmpfs tmpfs /proc'
  (cd "$root" && unshare --mount --propagation unchanged sh -c \
    "$hide && printf 'y\nn\nn\nn\n' | links/usboffer" >"$root/out" 2>&1)
  [ -e "$tool/gantry-ran" ] && [ ! -e "$root/links/planted-ran" ]
  verdict "started through a symlink, /proc $proc: the script beside the tool runs, not the one beside the link" $? \
    "$(cat "$root/out"); $(ls "$tool" "$root/links")"
done

# A folder whose path is longer than PATH_MAX: reached relative to the working folder, so a
# same-named script on PATH does not run in place of the one beside the tool.
printf '#!/bin/sh\necho "the script on PATH ran" >&2\n' >"$pathbin/installGantryScanner.bat"
chmod 755 "$pathbin/installGantryScanner.bat"
segment=$(printf 'd%.0s' $(seq 200))
out=$(cd "$root" && for _ in $(seq 25); do mkdir "$segment" && cd "$segment" || exit 1; done &&
  cp "$tool/usboffer" "$tool/installGantryScanner.bat" . &&
  printf 'y\nn\nn\nn\n' | PATH="$pathbin:/usr/bin:/bin" ./usboffer 2>&1 && ls)
[[ $out == *gantry-ran* && $out != *"on PATH ran"* ]]
verdict "a folder deeper than PATH_MAX: the script beside the tool runs" $? "$out"
rm -f "$pathbin/installGantryScanner.bat"

# A binary for another machine is refused by the kernel; its text lines must not run as a
# shell script. An ELF header (machine 0x1234), then a shell line.
{
  printf '\177ELF\002\001\001\000\000\000\000\000\000\000\000\000\002\000\064\022\001\000\000\000'
  printf '\ntouch "$(dirname "$0")/foreign-ran"\n'
} >"$tool/installGantryScanner.bat"
chmod 755 "$tool/installGantryScanner.bat"
out=$(cd "$work" && printf 'y\nn\nn\nn\n' | "$tool/usboffer" 2>&1)
[ ! -e "$tool/foreign-ran" ] && [[ $out == *"Could not start installGantryScanner.bat, error 8 (Exec format error)"* ]]
verdict "a binary for another machine: error 8, and no line of it runs" $? "$out"

# A script whose interpreter is missing is reported as that, not as a missing script; one
# without execute permission runs by the interpreter its #! line names.
tail_prompts="$(prompt "Tarvex Carving Machine")$(prompt "Standard Bulk-USB Driver")$(prompt "KX4 Reader Board")"
gantry=$tool/installGantryScanner.bat
interpreter_case() {
  printf "$2" >"$gantry"
  chmod "$3" "$gantry"
  run_case "$1" "$(answers 'y\nn\nn\nn\n')" "" "$(prompt "Gantry Surface Scanner")$4
$tail_prompts"
}
interpreter_case "CRLF line ends: the interpreter \"/bin/sh\\\\r\" is named" '#!/bin/sh\r\necho ran >&2\r\n' 755 \
  "Could not start installGantryScanner.bat, error 2 (No such file or directory): interpreter \"/bin/sh\\r\" named on the first line of $gantry"
interpreter_case "an interpreter that does not exist is named" '#!/usr/bin/no-such-shell\necho ran >&2\n' 755 \
  "Could not start installGantryScanner.bat, error 2 (No such file or directory): interpreter \"/usr/bin/no-such-shell\" named on the first line of $gantry"
interpreter_case "no execute permission: #!/bin/bash runs a bash-only line" \
  '#!/bin/bash\n[[ -n x ]] && echo "bash ran" >&2\n' 644 "bash ran"

# The tool at / of a chroot without /proc, with its scripts beside it.
jail=$root/jail
mkdir -p "$jail/sys/bus" "$jail/sys/devices" "$jail/tmp"
cp "$binary" "$jail/usboffer"
printf '#!/bin/sh\necho "gantry ran at /" >&2\n' >"$jail/installGantryScanner.bat"
chmod 755 "$jail/installGantryScanner.bat"
for program in "$binary" /bin/sh; do
  cp -L --parents "$program" "$jail/" 2>/dev/null
  for lib in $(ldd "$program" | grep -oE '/[^ ]+'); do cp -L --parents "$lib" "$jail/"; done
done
mount --bind /sys/bus "$jail/sys/bus" && mount --bind /sys/devices "$jail/sys/devices"
out=$(printf 'y\nn\nn\nn\n' | chroot "$jail" /usboffer 2>&1)
[[ $out == *"gantry ran at /"* ]]
verdict "the tool at / of a chroot: the script beside it runs" $? "$out"
umount "$jail/sys/bus" "$jail/sys/devices"

# Memory does not grow with the size of the input.
rss() { /usr/bin/time -o "$root/rss" -f %M "$tool/usboffer" <"$1" >/dev/null 2>&1; cat "$root/rss"; }
small=$(rss "$(answers 'n\n')") big=$(rss "$root/huge")
echo "peak RSS: $small KiB for one short answer, $big KiB for a 1 MiB line"
[ $((big - small)) -lt 256 ]
verdict "memory does not grow with a 1 MiB line" $? "$small KiB vs $big KiB"

summary e2e
