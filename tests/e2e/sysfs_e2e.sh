#!/usr/bin/env bash
# The shipped Linux binary end to end: a simulated USB tree laid out as the kernel does,
# in a private mount namespace (tmpfs over /sys/bus and /sys/devices), answers on standard
# input, and installer scripts that report on the shared standard error. Each case lays its
# own tree and folders; USBOFFER_CASE=PATTERN runs the cases whose name it matches.
# Usage: sysfs_e2e.sh PATH_TO_USBOFFER PATH_TO_PTY_DRIVE [PATH_TO_FAIL_CALL]   (as root)
set -u

source "$(dirname "$0")/../lib/suite.sh"
enter_mount_namespace "$0" "$@"

binary=$(readlink -f "$1")
pty_drive=$(readlink -f "$2")
fail_call=$(readlink -f "${3:-}")
if ! listing; then
  mount -t tmpfs tmpfs /sys/bus || exit 1
  mount -t tmpfs tmpfs /sys/devices || exit 1
fi
# Not under /tmp: a script on PATH runs only from folders that nobody but root can change.
root=$(mktemp -d /run/usboffer-e2e-XXXXXX)
trap 'rm -rf "$root"' EXIT
tool=$root/tool work=$root/work pathbin=$root/pathbin
pci=/sys/devices/pci0000:00/0000:00:14.0
list=/sys/bus/usb/devices

# Every case starts from an empty USB tree and fresh folders: the tool's own (a copy of the
# binary), a working folder and a folder on PATH.
fixture() {
  rm -rf /sys/bus/* /sys/devices/* "$tool" "$work" "$pathbin" "$root"/case
  mkdir -p "$list" "$pci" "$tool" "$work" "$pathbin" "$root/case"
  cp "$binary" "$tool/usboffer"
}

# device NAME VID PID [REV [DESCRIPTOR]]: a device folder where the kernel puts it ("1-1.2"
# under usb1/1-1), its identity attributes, and its link in the device list. A descriptor
# (VVVVPPPPRRRR) gives it the binary descriptors file of newer kernels, whose identity wins.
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
  # Interfaces sit beside the devices in the list but are not devices.
  mkdir -p "$path/$name:1.0"
  attributes "$path" "$name" "$bus" "$2" "$3" "${4-}"
  [ -n "${5-}" ] && descriptor "$5" >"$path/descriptors"
  ln -s "../../../devices/${path#/sys/devices/}" "$list/$name"
  [[ $name == usb* ]] || ln -s "../../../devices/${path#/sys/devices/}/$name:1.0" "$list/$name:1.0"
}
# attributes PATH NAME BUS VID PID [REV]: the identity files of device NAME's folder PATH and
# of its interface folder, both made already (shell built-ins only).
attributes() {
  printf '%s\n' "$4" >"$1/idVendor"
  printf '%s\n' "$5" >"$1/idProduct"
  [ -z "${6-}" ] || printf '%s\n' "$6" >"$1/bcdDevice"
  printf '%s\n' "$3" >"$1/busnum"
  printf 'ff\n' >"$1/$2:1.0/bInterfaceClass"
}
# many_devices BUS COUNT VENDOR: devices BUS-1 to BUS-COUNT of VENDOR, product their number,
# revision 0100, as `device` lays them; three processes in all (a few each took 12 s at 500).
many_devices() {
  local bus=$1 i path product dirs=() links=()
  for ((i = 1; i <= $2; i++)); do dirs+=("$pci/usb$bus/$bus-$i/$bus-$i:1.0"); done
  mkdir -p "${dirs[@]}"
  for ((i = 1; i <= $2; i++)); do
    path=$pci/usb$bus/$bus-$i
    printf -v product '%04x' "$i"
    attributes "$path" "$bus-$i" "$bus" "$3" "$product" 0100
    links+=("../../../devices/${path#/sys/devices/}" "../../../devices/${path#/sys/devices/}/$bus-$i:1.0")
  done
  (cd "$list" && ln -s "${links[@]}" .)
}

# descriptor VVVVPPPPRRRR: a device descriptor, little-endian, then a configuration.
descriptor() {
  local h=$1
  printf "\\x12\\x01\\x00\\x02\\x00\\x00\\x00\\x40\\x${h:2:2}\\x${h:0:2}\\x${h:6:2}\\x${h:4:2}\\x${h:10:2}\\x${h:8:2}\\x01\\x02\\x03\\x01"
  printf '\x09\x02\x19\x00\x01\x01\x00\xe0\x00'
}

# installer FOLDER NAME [MODE [BODY]]: installer NAME.bat, by default a script that reports
# its start and end on stderr a second apart; BODY is printf text.
installer() {
  local body=${4-'#!/bin/sh\necho "%s started" >&2\nsleep 1\necho "%s ended" >&2\n'}
  # shellcheck disable=SC2059
  printf "$body" "$2" "$2" >"$1/$2.bat"
  chmod "${3:-755}" "$1/$2.bat"
}
# A marker installer: touches NAME-ran beside itself when it runs.
marker() { installer "$1" "$2" "${3:-755}" '#!/bin/sh\ntouch "$(dirname "$0")/%s-ran"\n'; }

failing_call() {
  [ -z "$failing" ] || echo env FAIL_CALL="$failing" LD_PRELOAD="$fail_call" ASAN_OPTIONS=verify_asan_link_order=0
}
# Where a script that is found nowhere was looked for.
searched() { printf '%s' "not in $tool (the tool's folder) or a folder of PATH that only root can change; the working folder is never searched"; }
answers() { printf "$1" >"$root/case/in"; echo "$root/case/in"; }

# run_tool INPUT_FILE [ARGS...]: the tool from the working folder, with PATH's own folder
# first (and $failing, FAIL_CALL's value, preloaded into it alone); its output in
# $root/case/out and err.
failing=
run_tool() {
  local input=$1
  shift
  (cd "$work" && PATH="$pathbin:/usr/bin:/bin" timeout 60 $(failing_call) "$tool/usboffer" "$@" <"$input" \
    >"$root/case/out" 2>"$root/case/err")
}

# expect_run INPUT_FILE EXPECTED_STDOUT EXPECTED_STDERR [ARGS...]: run_tool, then all it wrote
# and its exit code compared.
expect_run() {
  local input=$1 expected_out=$2 expected_err=$3 rc
  shift 3
  run_tool "$input" "$@"
  rc=$?
  expect "exit code" "$rc" 0 && expect stdout "$(cat "$root/case/out")" "$expected_out" &&
    expect stderr "$(cat "$root/case/err")" "$expected_err"
}

# --- A tree of two buses, every kind of answer and every place a script can be.
two_buses() {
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
  installer "$tool" installGantryScanner
  installer "$tool" installKX4Reader
  installer "$tool" installSerialBridge 644
  installer "$tool" installQuennaCarver
  installer "$work" installZelbaImager
  installer "$pathbin" installLoadViewer
  installer "$tool" installBasicContourReader
  expect_run "$(answers 'y\nn\n\nyes\nY\nYES\nno\n')" "" "$(prompt "Gantry Surface Scanner")installGantryScanner started
installGantryScanner ended
$(prompt "KX4 Reader Board")$(prompt "Standard Bulk-USB Driver")Could not start installBulkDriver.bat, error 2 (No such file or directory): $(searched)
$(prompt "Standard Serial-Bridge Drivers")installSerialBridge started
installSerialBridge ended
$(prompt "Morvish 2.3 Drivers")Could not start installZelbaImager.bat, error 2 (No such file or directory): $(searched)
$(prompt "Camera/Load Analyzer")installLoadViewer started
installLoadViewer ended
$(prompt "Basic Contour Reader Board")" "$@"
}
test_case "two buses in port order; y, n, Enter, yes; scripts beside the tool, missing, not executable, only in the working folder, on PATH" \
  two_buses
test_case "arguments change nothing" two_buses --help -n /dev/null "installKX4Reader.bat"

# --- The device list itself.
test_case "no USB support at all: no output" eval 'rm -rf /sys/bus/usb && expect_run /dev/null "" ""'
test_case "a device list that cannot be read: the one error line" eval \
  'rmdir "$list" && echo x >"$list" && expect_run /dev/null "SetupDiGetClassDevs failed, error 20" ""'

# --- Hostile devices: only the good one is offered. Each bad device would otherwise be a
# Tarvex: a lenient read of any attribute brings a prompt.
hostile_devices() {
  installer "$tool" installGantryScanner
  device 1-1 a7c2 e1d0 0100
  local bad=0 i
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
  many_devices 4 500 1234
  expect_run "$(answers 'n\n')" "" "$(prompt "Gantry Surface Scanner")"
}
test_case "hostile attributes and entries, 500 devices of no kind: only the good one is asked about" hostile_devices

# --- Hostile input: an installer runs only after an explicit Yes. INPUT (printf text, or
# "huge": a 1 MiB line of y without a newline) | how often the question is shown | the line
# that follows it, where the input ended before an answer.
head -c 1048576 /dev/zero | tr '\0' 'y' >"$root/huge"
ended="
Could not ask about Gantry Surface Scanner: standard input has ended"
hostile_input() {
  device 1-1 a7c2 e1d0 0100
  marker "$tool" installGantryScanner
  local input=$root/huge expected=
  [ "$1" = huge ] || input=$(answers "$1")
  for _ in $(seq "$2"); do expected+=$(prompt "Gantry Surface Scanner"); done
  expect_run "$input" "" "$expected${3:+$ended}" &&
    expect "the installer ran" "$(ls "$tool")" "$(printf 'installGantryScanner.bat\nusboffer')"
}
while IFS='|' read -r name input shown line; do
  test_case "$name" hostile_input "$input" "$shown" "$line"
done <<'TABLE'
a 1 MiB line without a newline|huge|1|ended
control bytes, then the end of input|\001\002\003\n|2|ended
a lone Escape is a No|  \033 \n|1|
an escape sequence is no answer|\033[A\n|2|ended
input ending mid-line|ye|1|ended
TABLE
# With no terminal, a question whose answer cannot be read says so: nothing else would tell a
# log why nothing was installed.
closed_input() {
  device 1-1 a7c2 e1d0 0100
  device 1-2 a7c2 e1d1 0100
  local rc
  (cd "$work" && timeout 60 "$tool/usboffer" <&- >"$root/case/out" 2>"$root/case/err")
  rc=$?
  expect "exit code" "$rc" 0 && expect stdout "$(cat "$root/case/out")" "" &&
    expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")
Could not ask about Gantry Surface Scanner: standard input cannot be read, error 9 (Bad file descriptor)
$(prompt "Tarvex Carving Machine")
Could not ask about Tarvex Carving Machine: standard input cannot be read, error 9 (Bad file descriptor)"
}
test_case "input closed outright: each question says why it has no answer" closed_input

# --- Real terminals, pipes that break, and a tool folder found without /proc. Four kinds,
# asked in this order.
four_kinds() {
  device 1-1 a7c2 e1d0 0100
  device 1-2 a7c2 e1d1 0100
  device 1-3 a7c2 0f13 0001
  device 1-4 6b1f 5d21 0100
}
tail_prompts() { printf '%s' "$(prompt "Tarvex Carving Machine")$(prompt "Standard Bulk-USB Driver")$(prompt "KX4 Reader Board")"; }

# drive ACTIONS... -- COMMAND...: pty_drive from the working folder, PATH as run_tool's.
drive() { (cd "$work" && PATH="$pathbin:/usr/bin:/bin" PS1='shell> ' "$pty_drive" "$@"); }
# at_bash ACTIONS...: ACTIONS at an interactive bash of its own, its prompt ("shell> ") awaited
# first; the shell exits at its next prompt after them.
at_bash() { drive expect 'shell> ' "$@" expect 'shell> ' type $'exit\r' -- bash --norc --noprofile -i; }
# Only the question's own count matters: how often NAME's question is on the transcript.
shown() { grep -o "$1" <<<"$2" | wc -l; }

raw_installer() {
  four_kinds
  installer "$tool" installGantryScanner 755 '#!/bin/sh\nstty raw -echo\necho gantry ran\n'
  local transcript rc
  transcript=$(drive expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry ran" \
    expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' -- "$tool/usboffer")
  rc=$?
  # (the transcript's last line feed went with the command substitution)
  local end="$(prompt "Standard Bulk-USB Driver")"$'\r\n'"$(prompt "KX4 Reader Board")"$'\r'
  expect "exit code" "$rc" 0 && [[ $transcript == *"$end" ]] || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "on a terminal: a raw-mode installer is undone, Ctrl-D declines this and every later question" raw_installer

# Job control stays the user's. Ctrl-Z then bg during an installer: when it ends, the tool, now
# a background job, leaves the terminal to the shell (which runs the next command line) and
# stops before its next question, which fg brings, shown once.
# Its wait starts before it says so: a Ctrl-Z typed at once must not land between dash's vfork
# and the child's exec, where the installer can neither stop nor go on until continued (a shell
# running it would wait there too). It ends when the case touches $go, never after a time: a
# Ctrl-Z that comes late on a busy machine still finds it running.
go=$root/case/go
slow_gantry="#!/bin/sh\n(until [ -e $go ]; do sleep 0.05; done) &\necho \"gantry started\"\nwait\necho \"gantry ended\"\n"
stopped_during_installer() {
  four_kinds
  installer "$tool" installGantryScanner 755 "$slow_gantry"
  local transcript rc
  transcript=$(drive expect 'shell> ' type "set -b; $tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" type $'\x1a' \
    expect "Stopped" expect 'shell> ' type "bg; touch $go"$'\r' expect "gantry ended" expect "Stopped" \
    type $'echo shell-$((6 * 7))\r' expect 'shell-42' \
    type $'fg\r' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'shell> ' type $'exit\r' \
    -- bash --norc --noprofile -i)
  rc=$?
  expect "exit code" "$rc" 0 && expect "times the next question was shown" "$(shown "Tarvex Carving Machine" "$transcript")" 1 ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "Ctrl-Z, bg during an installer: the shell keeps the terminal, fg brings the next question once" \
  stopped_during_installer

# The tool started by a wrapper in the same job (sh -c; sudo without use_pty, with its own
# sudoers in this suite's mount namespace): Ctrl-Z during an installer stops the whole job, so
# the shell sees it stopped, and fg continues the installer. WRAPPER | what starts the tool.
wrapped_stop() {
  four_kinds
  installer "$tool" installGantryScanner 755 "$slow_gantry"
  if [ "$1" = sudo ]; then
    printf 'Defaults !use_pty\nroot ALL=(ALL:ALL) ALL\n' >"$root/case/sudoers"
    chmod 440 "$root/case/sudoers"
    mount --bind "$root/case/sudoers" /etc/sudoers || return 1
  fi
  local transcript rc
  transcript=$(drive expect 'shell> ' type "set -b; $(eval "printf '%s' \"$2\"")"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" type $'\x1a' \
    expect "Stopped" expect 'shell> ' type "touch $go; fg"$'\r' expect "gantry ended" \
    expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'shell> ' type $'exit\r' \
    -- bash --norc --noprofile -i)
  rc=$?
  [ "$1" != sudo ] || umount /etc/sudoers
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='|' read -r wrapper start; do
  test_case "Ctrl-Z during an installer of a tool $wrapper started: the whole job stops, fg goes on" \
    wrapped_stop "$wrapper" "$start"
done <<'TABLE'
sh -c|sh -c '$tool/usboffer'
sudo|sudo $tool/usboffer
TABLE

# Ctrl-Z, then fg, during an installer that then reads a line from the terminal: fg continues
# both, the installer has the terminal again and takes the line, and Ctrl-C reaches it alone.
fg_during_installer() {
  four_kinds
  installer "$tool" installGantryScanner 755 \
    "#!/bin/sh\n(until [ -e $go ]; do sleep 0.05; done) &\n"'echo "gantry started"\nwait\necho "gantry asks"\nread line\necho "gantry read $line"\nsleep 30 &\necho "gantry sleeps"\nwait\n'
  local transcript rc
  transcript=$(drive expect 'shell> ' type "set -b; $tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" type $'\x1a' \
    expect "Stopped" expect 'shell> ' type "touch $go; fg"$'\r' expect "gantry asks" type $'hello\r' expect "gantry read hello" \
    expect "gantry sleeps" type $'\x03' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'shell> ' type $'echo tool-$?\r' expect 'tool-0' \
    expect 'shell> ' type $'exit\r' -- bash --norc --noprofile -i)
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "Ctrl-Z, fg during an installer: it has the terminal again, reads its line, and Ctrl-C reaches it alone" \
  fg_during_installer

# Ctrl-C echoes "^C" and ends the installer: the next question starts on a line of its own.
# The shell waits in `wait`: a Ctrl-C that reached it while it was starting a foreground command
# would be taken by the child before its exec and lost, and the installer would sleep on.
fresh_line_after_ctrl_c() {
  four_kinds
  installer "$tool" installGantryScanner 755 '#!/bin/sh\nsleep 30 &\necho "gantry sleeps"\nwait\n'
  local transcript rc
  transcript=$(drive expect 'shell> ' type "$tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry sleeps" type $'\x03' \
    expect "$(prompt "Tarvex Carving Machine")" type $'\x04' expect 'shell> ' type $'exit\r' -- bash --norc --noprofile -i)
  rc=$?
  expect "exit code" "$rc" 0 && [[ $transcript == *$'^C\r\n'"$(prompt "Tarvex Carving Machine")"* ]] ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "Ctrl-C ends an installer: the next question starts on a fresh line" fresh_line_after_ctrl_c

started_in_background() {
  four_kinds
  local transcript rc
  transcript=$(drive expect 'shell> ' type "set -b; $tool/usboffer &"$'\r' expect "Stopped" \
    type $'fg\r' expect "$(prompt "Gantry Surface Scanner")" type $'n\r' \
    expect "$(prompt "Tarvex Carving Machine")" type $'\x04' expect 'shell> ' type $'exit\r' \
    -- bash --norc --noprofile -i)
  rc=$?
  expect "exit code" "$rc" 0 && expect "times the question was shown" "$(shown "Gantry Surface Scanner" "$transcript")" 1 ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "started in the background: it waits for fg, then asks once" started_in_background

# Administrators reach a root shell in many ways, none of which leads the session, and use many
# shells: after Ctrl-Z and bg during an installer, that shell keeps the terminal and runs the
# next command; the tool says once why it waits, and fg brings its next question, shown once;
# Ctrl-Z at that question gives the shell its prompt, and fg shows the question once more.
# HOW enters the inner shell | STOPPED, the shell's word for a job it sees stopped: fg is typed
# only once the shell has said it, since a shell that still thinks the job runs may send it no
# SIGCONT; a shell says it at once or before its next prompt (dash and busybox ash always wait,
# ksh93 does either, by how the stop and its prompt fall), so a command is typed first and the
# word is looked for after the line saying why the tool waits, wherever it comes; a second
# command shows the shell idle again | READY, the end of the shell's first prompt: keys typed before it may
# be lost | SETUP, the shell's way to set the prompt and report jobs at once (POSIX sh's when
# empty). The prompt and the echo are spelt in pieces so that what is typed
# does not match them.
admin_shell() {
  four_kinds
  installer "$tool" installGantryScanner 755 "$slow_gantry"
  local transcript rc setup=${4:-"PS1='in''ner> '; set -b"} stopped=()
  [ -z "$2" ] || stopped=(expect "$2")
  transcript=$(at_bash type "$1"$'\r' expect "$3" type "$setup"$'\r' expect 'inner> ' \
    type "$tool/usboffer"$'\r' expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" \
    type $'\x1a' expect 'inner> ' type "bg; touch $go"$'\r' expect "gantry ended" \
    expect "usboffer waits in the background for the terminal: bring it back with fg" \
    type $'echo inner-4""2\r' "${stopped[@]}" type $'echo inner-4""3\r' expect 'inner-43' \
    type $'fg\r' expect "$(prompt "Tarvex Carving Machine")" type $'\x1a' expect 'inner> ' \
    type $'fg\r' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'inner> ' type $'exit\r')
  rc=$?
  expect "exit code" "$rc" 0 && expect "times the next question was shown" "$(shown "Tarvex Carving Machine" "$transcript")" 2 ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='|' read -r name how stopped ready setup; do
  test_case "Ctrl-Z, bg during an installer in $name: that shell keeps the terminal, fg brings the question; Ctrl-Z, fg at it" \
    admin_shell "$how" "$stopped" "$ready" "$setup"
done <<'TABLE'
su -|su -|Stopped|# |
sudo -i|sudo -i|Stopped|# |
a bash inside bash|bash --norc -i|Stopped|shell> |
zsh|zsh -f -i|suspended|shell> |PS1='in''ner> '; setopt notify
zsh, fg typed at once, maybe before the tool has stopped|zsh -f -i||shell> |PS1='in''ner> '
dash|dash -i|Stopped|shell> |
mksh|mksh -i|Stopped|# |
ksh93|ksh -i|Stopped|shell> |
busybox ash|busybox sh -i|Stopped|shell> |
yash|yash --norcfile -i|Stopped|# |
fish|fish --no-config -i|stopped|# |function fish_prompt; echo -n 'in''ner> '; end
tcsh|tcsh -f -i|Suspended|# |set prompt='in''ner> '; set notify
TABLE

# The same over a real ssh -t into a shell of this machine (the suite's devices are there too):
# an sshd of the case's own on a loopback port, with keys of its own, ready once a login works.
over_ssh() {
  local dir=$root/case/ssh port=$((20000 + RANDOM % 20000)) sshd status tries=0
  mkdir -p "$dir" /run/sshd && chmod 700 "$dir"
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host" && ssh-keygen -q -t ed25519 -N '' -f "$dir/user" || return 1
  cp "$dir/user.pub" "$dir/authorized_keys"
  printf '%s\n' "Port $port" "ListenAddress 127.0.0.1" "HostKey $dir/host" "AuthorizedKeysFile $dir/authorized_keys" \
    "PermitRootLogin prohibit-password" "UsePAM no" "StrictModes no" "PidFile $dir/pid" "PrintMotd no" \
    "PrintLastLog no" >"$dir/config"
  /usr/sbin/sshd -D -e -f "$dir/config" 2>"$dir/log" &
  sshd=$!
  local ssh="ssh -p $port -i $dir/user -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
  until $ssh -o BatchMode=yes root@127.0.0.1 true </dev/null 2>/dev/null; do
    ((++tries < 200)) && kill -0 "$sshd" 2>/dev/null || { echo "no sshd:"; cat "$dir/log"; kill "$sshd"; return 1; }
    sleep 0.05
  done
  admin_shell "$ssh -t root@127.0.0.1 bash --norc -i" Stopped '# '
  status=$?
  kill "$sshd"
  wait "$sshd"
  # The probe's login and the shell's: the case ran over ssh, not in the shell that typed it.
  [ $status -ne 0 ] || expect "logins sshd accepted" "$(grep -c 'Accepted publickey' "$dir/log")" 2
}
test_case "Ctrl-Z, bg during an installer over ssh -t: that shell keeps the terminal, fg brings the question; Ctrl-Z, fg at it" \
  over_ssh

# Another job in the foreground when the installer ends: the tool leaves the terminal to it, so
# that its input stays its own, and asks once fg brings it back.
another_job() {
  four_kinds
  installer "$tool" installGantryScanner 755 "$slow_gantry"
  local transcript rc
  transcript=$(at_bash type "set -b; $tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" type $'\x1a' \
    expect 'shell> ' type $'bg\r' expect 'shell> ' type "sh -c 'touch $go; read line; echo \"read-\$line\"'"$'\r' \
    expect "gantry ended" expect "usboffer waits in the background for the terminal" type $'j q\r' \
    expect 'read-j q' expect 'shell> ' type $'fg\r' expect "$(prompt "Tarvex Carving Machine")" type $'\x04')
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "another job in the foreground when the installer ends: its keys stay its own" another_job

# The same with a pipeline whose first command has ended (`true | sleep`, `seq | less`): its group
# has no leader left, and it is still the user's. The installer ends once the pipeline runs; the
# key the user presses meanwhile is the pipeline's or the shell's, never an answer to the next
# question. PIPELINE # KEY (typed while it runs)
pipeline_job() {
  four_kinds
  installer "$tool" installGantryScanner 755 "#!/bin/sh\necho gantry started\nuntil [ -e $go ]; do sleep 0.05; done\necho gantry ended\n"
  marker "$tool" installQuennaCarver
  local transcript rc
  transcript=$(at_bash type "set -b; $tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry started" type $'\x1a' \
    expect 'shell> ' type $'bg\r' expect 'shell> ' type "touch $go; $1; echo pipeline-ended"$'\r' \
    expect "gantry ended" expect "usboffer waits in the background for the terminal" type "$2" \
    expect 'pipeline-ended' expect 'shell> ' type $'fg\r' expect "$(prompt "Tarvex Carving Machine")" type $'\x04')
  rc=$?
  expect "exit code" "$rc" 0 && expect "times the next question was shown" "$(shown "Tarvex Carving Machine" "$transcript")" 1 &&
    expect "scripts that ran" "$(cd "$tool" && ls ./*-ran 2>/dev/null)" "" ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='#' read -r pipeline key; do
  test_case "the user's \`$pipeline\` holds the terminal when the installer ends: it stays the user's" pipeline_job \
    "$pipeline" "$(printf "$key")"
done <<'TABLE'
true | sleep 3#\r
seq 3 | LESS= less#q
TABLE

# A reader an installer leaves behind, which ignores the hang-up and waits in a read of the
# terminal it was given: the answer typed at the next question is the tool's. Its installer's
# terminal has closed, so the reader gets nothing, whatever way it reads. WAY | the leftover
# (sh text; $1 is the file it writes what it read to)
leftover_reader() {
  four_kinds
  local out=$root/case/read
  printf '#!/bin/sh\ntrap "" HUP\nset -- %s\n(%s) <&2 &\necho gantry leaves a reader\n' "$out" "$1" \
    >"$tool/installGantryScanner.bat"
  chmod 755 "$tool/installGantryScanner.bat"
  marker "$tool" installQuennaCarver
  local transcript rc
  transcript=$(at_bash type "$tool/usboffer"$'\r' expect "$(prompt "Gantry Surface Scanner")" type $'y\r' \
    expect "gantry leaves a reader" expect "$(prompt "Tarvex Carving Machine")" pause 700 type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04')
  rc=$?
  expect "exit code" "$rc" 0 && [[ $(cat "$out" 2>/dev/null) != *n* ]] &&
    expect "scripts that ran" "$(cd "$tool" && ls ./*-ran 2>/dev/null)" "" ||
    { echo "the leftover read: $(cat "$out" 2>/dev/null)"; echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='|' read -r way leftover; do
  test_case "a reader an installer left $way: the next answer is the tool's" leftover_reader "$leftover"
done <<'TABLE'
in the background, reading /dev/tty|read x </dev/tty; echo "got:$x" >"$1"
in a session of its own|setsid sh -c 'read x; echo "got:$x" >"$0"' "$1"
in a thread|python3 -c 'import sys, threading; t = threading.Thread(target=lambda: open(sys.argv[1], "w").write("got:" + sys.stdin.readline())); t.start(); t.join()' "$1"
in splice|python3 -c 'import os, sys; r, w = os.pipe(); os.splice(0, w, 100); open(sys.argv[1], "w").write("got:" + os.read(r, 100).decode())' "$1"
TABLE

# In a PID namespace the groups' numbers cannot be seen (0): in the background the tool draws
# no question and does not spin; it says why it waits, and fg brings the question.
pid_namespace() {
  four_kinds
  local transcript rc ticks
  transcript=$(at_bash type "set -b; unshare --fork --pid $tool/usboffer &"$'\r' \
    expect "usboffer waits in the background for the terminal" type $'sleep 2; cut -d" " -f14,15 /proc/$(pgrep -P $!)/stat | tr " " +; echo ticks\r' \
    expect 'ticks' expect 'shell> ' type $'fg\r' expect "$(prompt "Gantry Surface Scanner")" type $'\x04')
  rc=$?
  ticks=$(grep -o '[0-9][0-9]*+[0-9][0-9]*' <<<"$transcript" | tail -1)
  expect "exit code" "$rc" 0 && expect "the question before fg" "$(shown "Gantry" "${transcript%%shell> fg*}")" 0 &&
    [ -n "$ticks" ] && [ $((ticks)) -lt 50 ] ||
    { echo "CPU ticks in 2 s: ${ticks:-none}; transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "in a PID namespace in the background: no question drawn, no spinning, fg brings it" pid_namespace

# Put in a group no shell brings back (timeout from a script): one line says why nothing happens.
under_timeout() {
  four_kinds
  local transcript rc
  transcript=$(at_bash type "sh -c 'timeout 3 $tool/usboffer'; echo timeout-\$?"$'\r' \
    expect "usboffer waits in the background for the terminal: bring it back with fg" expect 'timeout-124')
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "started by timeout from a script: a line on the terminal says why it waits" under_timeout

# With SIGTTIN ignored by its parent it cannot wait for the terminal: each question is declined
# at once, with one line saying why.
ttin_ignored() {
  four_kinds
  local transcript rc why="the terminal belongs to another job, and this one cannot stop to wait for it"
  transcript=$(at_bash type "(trap '' TTIN; exec $tool/usboffer) & wait; echo done-\$?"$'\r' \
    expect 'done-0')
  rc=$?
  expect "exit code" "$rc" 0 && expect "lines saying why" "$(grep -c "^Could not show the question about .*: $why" <<<"$transcript")" 4 ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "SIGTTIN ignored in the background: every question declined with a line saying why" ttin_ignored

# Ctrl-Z at a question, then fg: the question is on the screen again, and answers as usual.
stopped_at_question() {
  four_kinds
  marker "$tool" installGantryScanner
  local transcript rc
  transcript=$(drive expect 'shell> ' type "$tool/usboffer"$'\r' expect "$(prompt "Gantry Surface Scanner")" \
    type $'\x1a' expect 'shell> ' type $'fg\r' expect "$(prompt "Gantry Surface Scanner")" type $'y\r' \
    expect "$(prompt "Tarvex Carving Machine")" type $'\x04' expect 'shell> ' type $'exit\r' \
    -- bash --norc --noprofile -i)
  rc=$?
  expect "exit code" "$rc" 0 && expect "the installer ran" "$(ls "$tool")" "$(printf 'installGantryScanner-ran\ninstallGantryScanner.bat\nusboffer')" ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "Ctrl-Z at a question, then fg: the question is shown again and answered" stopped_at_question

# The second Enter of a double press at the shell, landing just after the question is drawn,
# before anyone could read it: it answers nothing, the question is drawn again, and nothing is
# installed. It is typed as soon as the question is seen, so only the step from drawing it to
# reading the key must stay under the half second on a busy machine; one typed before the
# question is drawn is thrown away with what was typed ahead (the typed_ahead cases).
double_enter() {
  four_kinds
  marker "$tool" installGantryScanner
  local transcript rc
  transcript=$(at_bash type "$1$tool/usboffer"$'\r' expect "$(prompt "Gantry Surface Scanner")" type $'\r' \
    expect $'\r\n'"$(prompt "Gantry Surface Scanner")" type $'n\r' \
    expect "$(prompt "Tarvex Carving Machine")" type $'\x04')
  rc=$?
  expect "exit code" "$rc" 0 && [ ! -e "$tool/installGantryScanner-ran" ] ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "a double Enter at the shell: the second answers nothing, the question is drawn again" double_enter ""
# Started in a session of its own (setsid, as some launchers do), the terminal is its input but
# not its controlling terminal: the same rules hold.
test_case "a double Enter at the shell, the tool in a session of its own: the second answers nothing" double_enter \
  "setsid -w "

# Started in a session of its own (setsid -w, as a launcher does), the terminal sends the tool no
# signal: Ctrl-C at a question must end the tool, not only its launcher, or the tool would read
# on and take the shell's next line. The tool, whose end the shell sees as an exit, starts the
# shell's line. (By its path: other runs of the suite may have a usboffer of their own.)
ctrl_c_in_own_session() {
  four_kinds
  local transcript rc
  transcript=$(at_bash type "setsid -w $tool/usboffer; echo ended-\$?"$'\r' expect "$(prompt "Gantry Surface Scanner")" \
    type $'\x03' expect $'^C\r\n' expect 'ended-' expect 'shell> ' \
    type "pgrep -f -- '^$tool/usboffer' >/dev/null || echo tool-\$((6 * 7))"$'\r' expect 'tool-42')
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "the tool in a session of its own: Ctrl-C at a question ends it, not only its launcher" ctrl_c_in_own_session

# An installer that asks a question of its own gets the user's answer; a key typed beyond what it
# read was the installer's too, never the next question's answer. WRAPPER (setsid -w: the
# terminal is the tool's input, not its controlling terminal).
installer_asks() {
  four_kinds
  installer "$tool" installGantryScanner 755 '#!/bin/sh\nprintf "gantry asks: "\nread x\necho "gantry read $x"\n'
  marker "$tool" installQuennaCarver
  local transcript rc
  transcript=$(at_bash type "$1$tool/usboffer"$'\r' expect "$(prompt "Gantry Surface Scanner")" type $'y\r' \
    expect "gantry asks: " type $'y\ry\r' expect "gantry read y" expect "$(prompt "Tarvex Carving Machine")" \
    pause 700 type $'n\r' expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04')
  rc=$?
  expect "exit code" "$rc" 0 && expect "scripts that ran" "$(cd "$tool" && ls ./*-ran 2>/dev/null)" "" ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "an installer that asks gets the answer; a key typed beyond it answers nothing" installer_asks ""
test_case "an installer that asks, the tool in a session of its own: a key typed beyond it answers nothing" \
  installer_asks "setsid -w "
# Under script(1) and screen, each of which puts the tool on a terminal of its own.
test_case "an installer that asks, the tool under script: a key typed beyond it answers nothing" \
  installer_asks "script -qe /dev/null -c "
test_case "an installer that asks, the tool under screen: a key typed beyond it answers nothing" \
  installer_asks "screen -q "

# The installer's terminal has the user's window size, and follows a resize (as whiptail or less
# need): a job of the shell's resizes the window once the installer waits for it.
window_size() {
  four_kinds
  local ready=$root/case/ready
  installer "$tool" installGantryScanner 755 "#!/bin/bash\necho \"size \$(stty size)\"\ntrap 'echo \"resized \$(stty size)\"; exit' WINCH\ntouch $ready\nwhile :; do sleep 0.05; done\n"
  local transcript rc
  transcript=$(at_bash type "stty rows 33 cols 77; t=\$(tty); (until [ -e $ready ]; do sleep 0.05; done; stty -F \$t rows 40 cols 90) & $tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "size 33 77" expect "resized 40 90" \
    expect "$(prompt "Tarvex Carving Machine")" type $'\x04')
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "an installer gets the window's size and follows a resize" window_size

# The tool ended by a signal while it relays an installer's terminal: the user's terminal mode is
# put back all the same. The installer sends the signal to the tool, its parent.
ended_while_relaying() {
  four_kinds
  # It reads a line first: the keys reach it once the tool relays them.
  installer "$tool" installGantryScanner 755 "#!/bin/sh\necho gantry waits\nread x\nkill -$1 \$PPID\nsleep 5\n"
  local transcript rc
  # The mode is read by a shell that runs on after the tool, before bash puts back its own.
  transcript=$(at_bash type "sh -c '$tool/usboffer; [ \"\$(stty -g)\" = \"\$0\" ] && echo mode-kept' \"\$(stty -g)\""$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "gantry waits" type $'go\r' expect 'mode-kept')
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
for signal in TERM HUP; do
  test_case "SIG$signal while an installer runs: the tool ends, the terminal's mode as it was" ended_while_relaying "$signal"
done

# A terminal left in an odd mode before the tool starts: Enter answers, and afterwards the mode
# is exactly the one before (stty -g).
# (Enter alone after a pause: one at once is taken for a double press and asked again.)
odd_mode() {
  four_kinds
  marker "$tool" installGantryScanner
  local transcript rc
  transcript=$(at_bash type "stty $1; before=\$(stty -g); $tool/usboffer; [ \"\$(stty -g)\" = \"\$before\" ] && echo mode-kept; stty sane"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" pause 700 type $'\r' expect "$(prompt "KX4 Reader Board")" type $'\x04' \
    expect 'mode-kept')
  rc=$?
  expect "exit code" "$rc" 0 && [ -e "$tool/installGantryScanner-ran" ] || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
for mode in "-icrnl" "raw" "-echo"; do
  test_case "stty $mode before the tool: Enter answers, the mode afterwards is the one before" odd_mode "$mode"
done

# Only keys typed once a question is on the screen answer it: a key pressed ahead (the Enter of
# a double press, one more after an answer) is thrown away, and the question waits. Each row
# types KEYS at the moment it says, before the first question is drawn; no installer may run.
# HOW (at-shell: a second Enter after the command line, while the tool starts | before: keys
# typed before the tool has drawn its first question | after-no: n and two Enters at the first)
typed_ahead() {
  four_kinds
  marker "$tool" installGantryScanner
  marker "$tool" installQuennaCarver
  # The tool starts only once the keys wait in the terminal's input, so that they are typed ahead.
  local start="until read -t 0; do sleep 0.05; done; exec $tool/usboffer" transcript rc
  case $1 in
    # The second Enter once the command runs, as a double press lands: read as the command reads.
    at-shell) transcript=$(at_bash type "bash -c 'echo start''ed; $start'"$'\r' expect 'started' type $'\r' \
      expect "$(prompt "Gantry Surface Scanner")" type $'n\r' expect "$(prompt "Tarvex Carving Machine")" type $'\x04') ;;
    before) transcript=$(drive type $'y\r' expect "$(prompt "Gantry Surface Scanner")" type $'n\r' \
      expect "$(prompt "Tarvex Carving Machine")" type $'\x04' -- bash -c "$start") ;;
    after-no) transcript=$(drive expect "$(prompt "Gantry Surface Scanner")" type $'n\r\r' \
      expect "$(prompt "Tarvex Carving Machine")" type $'n\r' expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' \
      -- "$tool/usboffer") ;;
  esac
  rc=$?
  expect "exit code" "$rc" 0 && expect "scripts that ran" "$(cd "$tool" && ls ./*-ran 2>/dev/null)" "" &&
    expect "times the first question was shown" "$(shown "Gantry Surface Scanner" "$transcript")" 1 ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='|' read -r name how; do
  test_case "$name: thrown away, the question waits for an answer" typed_ahead "$how"
done <<'TABLE'
a double Enter at the shell|at-shell
y and Enter typed before the first question|before
n, Enter, Enter at the first question: the spare Enter|after-no
TABLE

# As the first process of a PID namespace (unshare --fork --pid, a container's first process),
# whose own signals with a default action the kernel drops: the tool still stops with its job at
# Ctrl-Z and reads nothing meanwhile (keys typed at the shell stay the shell's, and it does not
# spin), Ctrl-C at a question ends it, a raw terminal's Enter answers, and an Enter typed during
# an installer answers nothing. SHELL | ACTION
in_pid_namespace() {
  four_kinds
  marker "$tool" installGantryScanner
  marker "$tool" installQuennaCarver
  # The job records its pid (unshare's), whose child is the tool: jobs -p is empty in dash's $(...).
  local run="sh -c 'echo \$\$ >$root/case/job; exec unshare --fork --pid $tool/usboffer'" transcript rc problems=
  case $2 in
    ctrl-z) transcript=$(drive expect 'shell> ' type "$run"$'\r' expect "$(prompt "Gantry Surface Scanner")" \
      type $'\x1a' expect 'shell> ' type $'\r' expect 'shell> ' type $'echo shell-$((6 * 7))\r' expect 'shell-42' \
      type "sleep 2; cut -d' ' -f3,14,15 /proc/\$(pgrep -P \$(cat $root/case/job))/stat | tr ' ' +; echo ticks"$'\r' expect 'ticks' \
      type $'fg\r' expect "$(prompt "Gantry Surface Scanner")" type $'n\r' \
      expect "$(prompt "Tarvex Carving Machine")" type $'\x04' expect 'shell> ' type $'exit\r' -- $1) ;;
    ctrl-c) transcript=$(drive expect 'shell> ' type "$run; echo ended-\$?"$'\r' \
      expect "$(prompt "Gantry Surface Scanner")" type $'\x03' expect $'\r\nended-130' expect 'shell> ' type $'exit\r' -- $1) ;;
    raw) transcript=$(drive expect 'shell> ' type "stty raw; $run; stty sane; echo ended"$'\r' \
      expect "$(prompt "Gantry Surface Scanner")" type $'n\r' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
      expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'ended' expect 'shell> ' type $'exit\r' -- $1) ;;
    enter-during-installer)
      # The installer ends once the Enter waits in the input, which it leaves unread.
      installer "$tool" installGantryScanner 755 '#!/bin/bash\necho "%s started"\nuntil read -t 0; do sleep 0.05; done\n'
      transcript=$(drive expect 'shell> ' type "$run"$'\r' expect "$(prompt "Gantry Surface Scanner")" type $'y\r' \
        expect "installGantryScanner started" type $'\r' expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
        expect "$(prompt "Standard Bulk-USB Driver")" type $'\x04' expect 'shell> ' type $'exit\r' -- $1) ;;
  esac
  rc=$?
  local state=$(grep -o '[A-Z]+[0-9][0-9]*+[0-9][0-9]*' <<<"$transcript" | tail -1)
  [ "$2" != ctrl-z ] || { [[ $state == [ST]+* ]] && [ $((${state#*+})) -lt 50 ]; } ||
    problems+="while the job was stopped: state+user+system ticks ${state:-unknown} (asleep and under 50 wanted)"$'\n'
  expect "exit code" "$rc" 0 && expect "scripts that ran" "$(cd "$tool" && ls ./*-ran 2>/dev/null)" "" &&
    [ -z "$problems" ] || { printf '%s' "$problems"; echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='|' read -r name shell action; do
  test_case "in a PID namespace: $name" in_pid_namespace "$shell" "$action"
done <<'TABLE'
Ctrl-Z at the question in bash, then Enter at the shell: stopped, reads nothing, fg asks again|bash --norc --noprofile -i|ctrl-z
Ctrl-Z at the question in dash, then Enter at the shell: stopped, reads nothing, fg asks again|dash -i|ctrl-z
Ctrl-C at the question ends it, and the shell goes on on a line of its own|bash --norc --noprofile -i|ctrl-c
stty raw: Enter answers|bash --norc --noprofile -i|raw
an Enter typed during an installer answers nothing|bash --norc --noprofile -i|enter-during-installer
TABLE

# sudo without use_pty continues the tool itself after the shell did: Ctrl-Z then fg draws the
# question once more, not twice. Its own sudoers, in this suite's mount namespace alone.
sudo_without_pty() {
  four_kinds
  printf 'Defaults !use_pty\nroot ALL=(ALL:ALL) ALL\n' >"$root/case/sudoers"
  chmod 440 "$root/case/sudoers"
  mount --bind "$root/case/sudoers" /etc/sudoers || return 1
  local transcript rc
  transcript=$(drive expect 'shell> ' type "sudo $tool/usboffer"$'\r' expect "$(prompt "Gantry Surface Scanner")" \
    type $'\x1a' expect 'shell> ' type $'fg\r' expect "$(prompt "Gantry Surface Scanner")" type $'n\r' \
    expect "$(prompt "Tarvex Carving Machine")" type $'\x04' expect 'shell> ' type $'exit\r' -- dash -i)
  rc=$?
  umount /etc/sudoers
  expect "exit code" "$rc" 0 && expect "times the question was drawn" "$(shown "Gantry Surface Scanner" "$transcript")" 2 ||
    { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "sudo without use_pty: Ctrl-Z, then fg draws the question once" sudo_without_pty

# A user without root, who may not reach everything root can: the line gives the real reason.
# SETUP (shell, run first) | what follows the Gantry question on stderr
as_user() {
  four_kinds
  chmod 755 "$root"
  eval "$1"
  (cd "$work" && PATH="$pathbin:/usr/bin:/bin" timeout 60 setpriv --reuid=65534 --regid=65534 --clear-groups \
    "$tool/usboffer" <"$(answers 'y\nn\nn\nn\n')" >"$root/case/out" 2>"$root/case/err")
  expect "exit code" "$?" 0 && expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")$(eval "printf '%s' \"$2\"")
$(tail_prompts)"
}
while IFS='|' read -r name setup follows; do
  test_case "as a user: $name" as_user "$setup" "$follows"
done <<'TABLE'
the script in a PATH folder the user may not search: error 13, and which folder|marker "$pathbin" installGantryScanner; chmod 700 "$pathbin"|Could not start installGantryScanner.bat, error 13 (Permission denied): $pathbin (on PATH) could not be searched; not in $tool (the tool's folder) or a folder of PATH that only root or this user can change; the working folder is never searched
a script beside the tool the user may not read: error 13, not the shell's own message|marker "$tool" installGantryScanner 711|Could not start installGantryScanner.bat, error 13 (Permission denied): $tool/installGantryScanner.bat cannot be read
TABLE

# An installer that changes the terminal's input and output settings and a control key, not its
# local modes: all of it is put back (stty -g the same after the run), and Ctrl-C still ends the
# tool at the next question.
installer_changes_settings() {
  four_kinds
  installer "$tool" installGantryScanner 755 '#!/bin/sh\nstty -icrnl -opost intr undef\necho "settings changed"\n'
  local transcript rc
  # The check on a line of its own: bash drops the rest of a line whose job Ctrl-C ended.
  transcript=$(at_bash type $'before=$(stty -g)\r' expect 'shell> ' type "$tool/usboffer"$'\r' \
    expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "settings changed" \
    expect "$(prompt "Tarvex Carving Machine")" type $'n\r' expect "$(prompt "Standard Bulk-USB Driver")" \
    type $'\x03' expect 'shell> ' type $'echo ended-$?; [ "$(stty -g)" = "$before" ] && echo mode-kept\r' \
    expect 'ended-130' expect 'mode-kept')
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
test_case "an installer that changes input, output and control keys: all put back, Ctrl-C ends the next question" \
  installer_changes_settings

reader_goes_away() {
  four_kinds
  marker "$tool" installGantryScanner
  marker "$tool" installQuennaCarver
  (cd "$work" && printf 'y\nn\n\n' | "$tool/usboffer" 2>&1; echo $? >"$root/case/rc") | head -c5 >/dev/null
  expect "exit code" "$(cat "$root/case/rc")" 0 &&
    expect "scripts that ran" "$(cd "$tool" && ls ./*-ran)" "./installGantryScanner-ran"
}
test_case "a reader that goes away: the answers still decide, exit code 0" reader_goes_away

# Without /proc the folder comes from the path the tool was started by, relative or not. (A
# nested namespace of this private one is private too: "unchanged" works where / is no mount.)
without_proc() {
  four_kinds
  marker "$tool" installGantryScanner
  (cd "$root" && unshare --mount --propagation unchanged sh -c \
    'mount -t tmpfs tmpfs /proc && printf "y\nn\nn\nn\n" | tool/usboffer' >"$root/case/out" 2>&1)
  [ -e "$tool/installGantryScanner-ran" ] || { cat "$root/case/out"; return 1; }
}
test_case "no /proc, started by a relative path: the script beside the tool runs" without_proc

# Started through a symlink in another folder, with a same-named script beside the link: the
# folder is the tool's own, whether /proc tells it or the path the tool was started by.
through_symlink() {
  four_kinds
  marker "$tool" installGantryScanner
  mkdir -p "$root/case/links"
  ln -s ../../tool/usboffer "$root/case/links/usboffer"
  marker "$root/case/links" installGantryScanner
  local hide=true
  [ "$1" = hidden ] && hide='mount -t tmpfs tmpfs /proc'
  (cd "$root/case" && unshare --mount --propagation unchanged sh -c \
    "$hide && printf 'y\nn\nn\nn\n' | links/usboffer" >"$root/case/out" 2>&1)
  [ -e "$tool/installGantryScanner-ran" ] && [ ! -e "$root/case/links/installGantryScanner-ran" ] ||
    { cat "$root/case/out"; ls "$tool" "$root/case/links"; return 1; }
}
for proc in shown hidden; do
  test_case "started through a symlink, /proc $proc: the script beside the tool runs, not the one beside the link" \
    through_symlink "$proc"
done

# Root's PATH as `su` without - leaves it, the user's: a script on it runs only where nobody but
# root could have put it or changed it, on the whole way and the file itself. The user is uid
# 4242, no account of this system; $home is theirs. SETUP (shell) | PATH's first folder |
# the folder the line names and why.
untrusted_path() {
  four_kinds
  local home=$root/case/home
  mkdir -p "$home" && chown 4242:4242 "$home" && chmod 755 "$root" "$root/case"
  eval "$1"
  local first reason
  first=$(eval "printf '%s' \"$2\"")
  reason=$(eval "printf '%s' \"$3\"")
  (cd "$work" && PATH="$first:/usr/bin:/bin" timeout 60 su root -c "$tool/usboffer" <"$(answers 'y\nn\nn\nn\n')" \
    >"$root/case/out" 2>"$root/case/err")
  expect "exit code" "$?" 0 &&
    expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")Could not start installGantryScanner.bat, error 2 (No such file or directory): $(searched); $first holds one, but it is not searched: users other than root can change $reason
$(tail_prompts)" && expect "scripts that ran" "$(find "$root" -name '*-ran')" ""
}
while IFS='|' read -r name setup first reason; do
  test_case "root's PATH from su: $name is passed over, and the line says why" untrusted_path "$setup" "$first" "$reason"
done <<'TABLE'
a folder the user owns|mkdir -p $home/.local/bin; marker $home/.local/bin installGantryScanner; chown -R 4242 $home/.local|$home/.local/bin|$home: it belongs to uid 4242
a world-writable sticky folder|mkdir -m 1777 $root/case/tmp; marker $root/case/tmp installGantryScanner|$root/case/tmp|$root/case/tmp: everyone may write it
a root folder the user's group may write|mkdir -m 775 $root/case/shared; chgrp 4242 $root/case/shared; marker $root/case/shared installGantryScanner|$root/case/shared|$root/case/shared: its group may write it
a root folder whose parent the user owns|mkdir -m 755 $home/tools; marker $home/tools installGantryScanner|$home/tools|$home: it belongs to uid 4242
a root folder holding a world-writable script|mkdir $root/case/opt; marker $root/case/opt installGantryScanner 777|$root/case/opt|$root/case/opt/installGantryScanner.bat: everyone may write it
a root folder holding a link to the user's file|mkdir $root/case/opt; marker $home installGantryScanner; chown 4242 $home/installGantryScanner.bat; ln -s $home/installGantryScanner.bat $root/case/opt/|$root/case/opt|$home: it belongs to uid 4242
TABLE

# Root's environment as `su` without - leaves it: an ordinary user's, whose own programs must
# not run as root through what a trusted installer beside the tool runs. The user is an account
# of this namespace; $home is theirs, $home/bin first on PATH; a program of theirs that runs
# touches user-ran. su's own shell is sh, which reads none of these variables (bash where the
# case needs bash to carry a function). SETUP (shell: lays the user's files, sets `userenv`, and
# `shell`) | the installer beside the tool | what ran, in $root/case.
account=usboffer-user
if ! listing; then
  cp /etc/passwd "$root/passwd" && cp /etc/group "$root/group" &&
    echo "$account:x:4242:4242:usboffer test user:/nonexistent:/bin/sh" >>"$root/passwd" &&
    echo "$account:x:4242:" >>"$root/group" &&
    mount --bind "$root/passwd" /etc/passwd && mount --bind "$root/group" /etc/group || exit 1
fi
user_environment() {
  four_kinds
  local home=$root/case/home userenv=() shell=/bin/sh
  mkdir -p "$home/bin" && chmod 755 "$root" "$root/case"
  payload() { printf '#!/bin/sh\ntouch %s/user-ran\n' "$root/case" >"$1" && chmod 755 "$1"; }
  eval "$1"
  chown -R "$account:" "$home"
  installer "$tool" installGantryScanner 755 "$2"
  (cd "$work" && env -i HOME="$home" USER="$account" LANG=C.UTF-8 TERM=dumb PATH="$home/bin:/usr/bin:/bin" \
    "${userenv[@]}" "$(command -v timeout)" 60 "$(command -v su)" -s "$shell" root -c "$tool/usboffer" <"$(answers 'y\nn\nn\nn\n')" \
    >"$root/case/out" 2>"$root/case/err")
  expect "exit code" "$?" 0 && expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")$(tail_prompts)" &&
    expect "what ran" "$(cd "$root/case" && ls ./*-ran 2>/dev/null | tr '\n' ' ')" "$3"
}
while IFS='|' read -r name setup script ran; do
  test_case "root's environment from su: $name" user_environment "$setup" "$script" "$ran"
done <<'TABLE'
#!/usr/bin/env bash runs root's bash, not the user's|payload $home/bin/bash|#!/usr/bin/env bash\ntouch "$(dirname "$0")/../case/installer-ran"\n|./installer-ran 
a command by bare name is root's, not the user's|payload $home/bin/udevadm|#!/bin/sh\nudevadm --version >/dev/null 2>&1\ntouch "$(dirname "$0")/../case/installer-ran"\n|./installer-ran 
BASH_ENV is not sourced by the installer's bash|payload $home/env.sh; userenv=(BASH_ENV=$home/env.sh)|#!/bin/bash\ntouch "$(dirname "$0")/../case/installer-ran"\n|./installer-ran 
ENV is not read by the installer's interactive sh|payload $home/env.sh; userenv=(ENV=$home/env.sh)|#!/bin/sh\nsh -i </dev/null >/dev/null 2>&1\ntouch "$(dirname "$0")/../case/installer-ran"\n|./installer-ran 
PYTHONPATH brings no module of the user's into root's python|mkdir $home/py; printf 'open("%s/user-ran", "w")\\n' $root/case >$home/py/sitecustomize.py; userenv=(PYTHONPATH=$home/py)|#!/bin/sh\n/usr/bin/python3 -c pass\ntouch "$(dirname "$0")/../case/installer-ran"\n|./installer-ran 
an exported bash function does not stand in for a command|userenv=("BASH_FUNC_udevadm%%=() {  touch $root/case/user-ran; }"); shell=/bin/bash|#!/bin/bash\nudevadm --version >/dev/null 2>&1\ntouch "$(dirname "$0")/../case/installer-ran"\n|./installer-ran 
the installer's PATH: the folders of the user's only root can change, in order|userenv=(PATH=$home/bin:/usr/sbin:/nonexistent:relative::/usr/bin:/usr/sbin)|#!/bin/bash\ntouch "$(dirname "$0")/../case/${PATH//\\//_}-ran"\n|./_usr_sbin:_usr_bin-ran 
the installer's PATH when none of the user's is trusted: the system's default|userenv=(PATH=$home/bin)|#!/bin/bash\ntouch "$(dirname "$0")/../case/${PATH//\\//_}-ran"\n|./_bin:_usr_bin-ran 
TABLE

# The README's Linux script, run as root through su with a user's PATH: the commands it calls by
# bare name (dirname, readlink, install, udevadm) are still found, in root's folders. udevadm is a
# stand-in in a root folder on the user's PATH; the rules go to a folder of the case.
readme_script() {
  four_kinds
  local home=$root/case/home sbin=$root/case/sbin
  mkdir -p "$home/bin" "$sbin" "$tool/gantry" "$root/case/rules" && chmod 755 "$root" "$root/case" "$sbin"
  printf '#!/bin/sh\necho "$*" >%s/udevadm-ran\n' "$root/case" >"$sbin/udevadm" && chmod 755 "$sbin/udevadm"
  printf '#!/bin/sh\ntouch %s/user-ran\n' "$root/case" >"$home/bin/install" && chmod 755 "$home/bin/install"
  chown -R "$account:" "$home"
  echo 'SUBSYSTEM=="usb"' >"$tool/gantry/99-gantry.rules"
  sed -n '/^### A script for Linux/,/^```$/{/^```sh$/,/^```$/p}' "$(dirname "$0")/../../README.md" | sed '1d;$d' |
    sed "s|/etc/udev/rules.d/|$root/case/rules/|" >"$tool/installGantryScanner.bat"
  chmod 755 "$tool/installGantryScanner.bat"
  grep -q '^udevadm control --reload$' "$tool/installGantryScanner.bat" || { echo "no script in the README"; return 1; }
  (cd "$work" && env -i HOME="$home" PATH="$home/bin:$sbin:/usr/bin:/bin" "$(command -v timeout)" 60 \
    "$(command -v su)" -s /bin/sh root -c "$tool/usboffer" <"$(answers 'y\nn\nn\nn\n')" >"$root/case/out" 2>"$root/case/err")
  expect "exit code" "$?" 0 && expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")$(tail_prompts)" &&
    expect "what ran" "$(cd "$root/case" && ls ./*-ran 2>/dev/null | tr '\n' ' ')" "./udevadm-ran " &&
    expect "udevadm's arguments" "$(cat "$root/case/udevadm-ran")" "control --reload" &&
    expect "the rules installed" "$(stat -c %a "$root/case/rules/99-gantry.rules" 2>&1)" 644
}
test_case "the README's Linux script through su with a user's PATH: its bare commands are root's, and found" readme_script

# A PATH entry /dev/fd/5, a folder left open across su from a mount namespace of the user's
# own: its text names root's folder here, which holds a trusted script, while exec would follow
# it into the user's tmpfs over that folder. Nothing reached through /proc is trusted.
# (The user's namespace is made by root here: unprivileged ones may be off on the host. Going
# back into the suite's namespace keeps its root: setns alone would leave a chroot's.)
proc_link_on_path() {
  four_kinds
  local srv=$root/case/srv
  mkdir -p "$srv" && chmod 755 "$root" "$root/case" "$srv"
  marker "$srv" installGantryScanner
  # shellcheck disable=SC2016
  # The user's folder lies at the same path inside their tmpfs as root's folder does here: a
  # folder of a mount that is not in this namespace reads as its path from that mount's top.
  mkdir -p "$root/case/user"
  (cd "$work" && unshare --mount --propagation private sh -c '
    mount -t tmpfs -o uid=4242,mode=755 tmpfs "$1" && mkdir -p "$1$2" &&
      printf "#!/bin/sh\ntouch %s/user-ran\n" "$3" >"$1$2/installGantryScanner.bat" &&
      chmod 755 "$1$2/installGantryScanner.bat" && exec 5<"$1$2" &&
      exec nsenter --target "$4" --mount --root --wd="$6" env PATH=/dev/fd/5:/usr/bin:/bin timeout 60 su root -c "$5"' \
    sh "$root/case/user" "$srv" "$root/case" "$$" "$tool/usboffer" "$work" <"$(answers 'y\nn\nn\nn\n')" \
    >"$root/case/out" 2>"$root/case/err")
  expect "exit code" "$?" 0 &&
    expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")Could not start installGantryScanner.bat, error 2 (No such file or directory): $(searched); /dev/fd/5 holds one, but it is not searched: it is reached through /proc, whose links may lead elsewhere than their text
$(tail_prompts)" && expect "scripts that ran" "$(find "$root/case" -name '*-ran')" ""
}
test_case "root's PATH from su: /dev/fd/N into the user's own mount namespace is passed over" proc_link_on_path

# A PATH made to be slow to judge: 2,000 entries, each a chain of 30 links to a folder 60 deep
# whose script a user owns. The search stops judging when the start's budget is spent, and the
# line says where (one second in all was 83 s for the eight kinds when every entry was judged).
slow_path() {
  four_kinds
  local deep=$root/case/deep entries=() i
  deep=$deep$(printf '/d%.0s' $(seq 60))
  mkdir -p "$deep" "$root/case/links" "$root/case/p" && chmod -R 755 "$root" && marker "$deep" installGantryScanner &&
    chown 4242 "$deep/installGantryScanner.bat" || return 1
  ln -s "$deep" "$root/case/links/l1"
  for i in $(seq 2 30); do ln -s "$root/case/links/l$((i - 1))" "$root/case/links/l$i"; done
  for i in $(seq 2000); do entries+=("$root/case/p/$i"); done
  (cd "$root/case/p" && perl -e 'symlink("../links/l30", $_) or die "$_: $!" for 1 .. 2000') || return 1
  local path first
  path=$(IFS=:; printf '%s' "${entries[*]}")
  (cd "$work" && PATH="$path:/usr/bin:/bin" timeout 60 "$tool/usboffer" <"$(answers 'y\nn\nn\nn\n')" \
    >"$root/case/out" 2>"$root/case/err")
  expect "exit code" "$?" 0 || return 1
  first=$(head -n1 "$root/case/err")
  [[ $first == *"; $root/case/p/1 holds one, but it is not searched: users other than root can change $deep/installGantryScanner.bat: it belongs to uid 4242; $root/case/p/"+([0-9])" and the folders after it are not searched: PATH's folders take too long to judge" ]] ||
    { echo "the first line, cut:"; cut -c1-2000 <<<"$first"; return 1; }
}
test_case "a PATH of 2,000 deeply linked entries: judging stops when its budget is spent, and the line says so" slow_path

# A PATH folder whose name holds terminal controls is named in the line with them shown, not sent.
controls_in_folder_name() {
  four_kinds
  local odd=$root/case/$'odd\e[2K\r\e]0;title\a'
  mkdir -p "$odd" && chmod 755 "$root" "$root/case" && chmod 777 "$odd"
  marker "$odd" installGantryScanner
  (cd "$work" && PATH="$odd:/usr/bin:/bin" timeout 60 "$tool/usboffer" <"$(answers 'y\nn\nn\nn\n')" \
    >"$root/case/out" 2>"$root/case/err")
  local shown="$root/case/odd\\x1b[2K\\r\\x1b]0;title\\x07"
  expect "exit code" "$?" 0 &&
    expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")Could not start installGantryScanner.bat, error 2 (No such file or directory): $(searched); $shown holds one, but it is not searched: users other than root can change $shown: everyone may write it
$(tail_prompts)"
}
test_case "a PATH folder named with terminal controls: the line shows them escaped" controls_in_folder_name

# The same script beside the tool and on PATH: the tool's own folder comes first.
beside_and_on_path() {
  four_kinds
  marker "$tool" installGantryScanner
  marker "$pathbin" installGantryScanner
  expect_run "$(answers 'y\nn\nn\nn\n')" "" "$(prompt "Gantry Surface Scanner")$(tail_prompts)" &&
    expect "scripts that ran" "$(ls "$tool"/*-ran "$pathbin"/*-ran 2>/dev/null)" "$tool/installGantryScanner-ran"
}
test_case "a script beside the tool and one of the same name on PATH: the one beside the tool runs" beside_and_on_path

# A folder whose path is longer than PATH_MAX: reached relative to the working folder, so a
# same-named script on PATH does not run in place of the one beside the tool.
deeper_than_path_max() {
  four_kinds
  marker "$tool" installGantryScanner
  installer "$pathbin" installGantryScanner 755 '#!/bin/sh\necho "the script on PATH ran" >&2\n'
  local segment out
  segment=$(printf 'd%.0s' $(seq 200))
  out=$(cd "$root/case" && for _ in $(seq 25); do mkdir "$segment" && cd "$segment" || exit 1; done &&
    cp "$tool/usboffer" "$tool/installGantryScanner.bat" . &&
    printf 'y\nn\nn\nn\n' | PATH="$pathbin:/usr/bin:/bin" ./usboffer 2>&1 && ls)
  [[ $out == *installGantryScanner-ran* && $out != *"on PATH ran"* ]] || { echo "$out"; return 1; }
}
test_case "a folder deeper than PATH_MAX: the script beside the tool runs" deeper_than_path_max

# How a script is started, by its bytes and mode: BODY (printf text) | MODE | what the
# Gantry question is followed by on stderr ($script: the script's path).
script_case() {
  four_kinds
  local script=$tool/installGantryScanner.bat
  printf "$1" >"$script"
  chmod "$2" "$script"
  expect_run "$(answers 'y\nn\nn\nn\n')" "" "$(prompt "Gantry Surface Scanner")$(eval "printf '%s' \"$3\"")
$(tail_prompts)" && expect "files beside the tool" "$(ls "$tool")" "$(printf 'installGantryScanner.bat\nusboffer')"
}
while IFS='|' read -r name body mode follows; do
  test_case "$name" script_case "$body" "$mode" "$follows"
done <<'TABLE'
CRLF line ends: the interpreter "/bin/sh\r" is named|#!/bin/sh\r\necho ran >&2\r\n|755|Could not start installGantryScanner.bat, error 2 (No such file or directory): interpreter \"/bin/sh\\r\" named on the first line of $script
an interpreter that does not exist is named|#!/usr/bin/no-such-shell\necho ran >&2\n|755|Could not start installGantryScanner.bat, error 2 (No such file or directory): interpreter \"/usr/bin/no-such-shell\" named on the first line of $script
no execute permission: #!/bin/bash runs a bash-only line|#!/bin/bash\n[[ -n x ]] && echo "bash ran" >&2\n|644|bash ran
a binary for another machine: error 8, and no line of it runs|\177ELF\002\001\001\000\000\000\000\000\000\000\000\000\002\000\064\022\001\000\000\000\ntouch "$(dirname "$0")/foreign-ran"\n|755|Could not start installGantryScanner.bat, error 8 (Exec format error)
TABLE

# A call the tool relies on fails: told once on stderr with its context, and the tool does
# what is safe. A wait that fails cannot tell whether the installer still runs: no further
# question comes (before, the next one came at once, the installer still running).
failed_wait() {
  four_kinds
  # Quiet, so that its end cannot interleave with the tool's lines.
  installer "$tool" installGantryScanner 755 '#!/bin/sh\nsleep 1\ntouch "$(dirname "$0")/%s-ended"\n'
  local rc
  failing=waitpid run_tool "$(answers 'y\nn\nn\nn\n')"
  rc=$?
  # The installer, left running, ends on its own: its mark, within a generous bound.
  local waited=0
  until [ -e "$tool/installGantryScanner-ended" ] || [ "$waited" -ge 300 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  expect "exit code" "$rc" 0 && expect stdout "$(cat "$root/case/out")" "" &&
    expect stderr "$(cat "$root/case/err")" "$(prompt "Gantry Surface Scanner")Could not wait for installGantryScanner.bat, error 10 (No child processes): no further question is asked" &&
    [ -e "$tool/installGantryScanner-ended" ]
}
test_case "a wait for the installer that fails: one line, and no further question" failed_wait

# A child the first installer left, which ends while the second runs: reaped then, not left a
# zombie of the tool's until the second ends. The second sees it gone within a bound far above
# the milliseconds a reap takes.
orphan_during_installer() {
  four_kinds
  installer "$tool" installGantryScanner 755 \
    '#!/bin/sh\ncd "$(dirname "$0")"\nsh -c '"'"'while [ ! -e go ]; do sleep 0.05; done'"'"' &\necho $! >child\n'
  installer "$tool" installQuennaCarver 755 \
    '#!/bin/sh\ncd "$(dirname "$0")"\nchild=$(cat child)\ntouch go\nfor i in $(seq 400); do [ -e /proc/$child ] || { echo reaped >%s-result; exit; }; sleep 0.05; done\necho "still $(cut -d" " -f3 /proc/$child 2>/dev/null)" >%s-result\n'
  run_tool "$(answers 'y\ny\nn\nn\n')"
  expect "exit code" "$?" 0 && expect "the orphan while the next installer ran" "$(cat "$tool/installQuennaCarver-result" 2>&1)" reaped
}
test_case "a child an installer left ends while the next runs: reaped at once, no zombie" orphan_during_installer

# Child exits' default handling cannot be given at start-up: the wait may fail, and the line
# says so before anything else; the run goes on.
failed_child_default() {
  device 1-1 a7c2 e1d0 0100
  marker "$tool" installGantryScanner
  failing=sigaction:17 expect_run "$(answers 'y\n')" "" \
    "Could not give child exits their default handling, error 22 (Invalid argument): a wait for an installer may fail
$(prompt "Gantry Surface Scanner")" && [ -e "$tool/installGantryScanner-ran" ]
}
test_case "child exits' handling that cannot be set at start-up: one line, the run goes on" failed_child_default

# A terminal mode that cannot be set: no terminal of its own for the installer (it shares the
# user's, whose mode is put back after it), or the user's cannot pass every key (the keys reach
# the installer as lines). One line, and the questions, in a line mode of their own, go on.
# FAIL_CALL | the line
failed_mode() {
  four_kinds
  installer "$tool" installGantryScanner 755 '#!/bin/sh\nstty raw -echo\necho gantry ran\n'
  local transcript rc
  transcript=$(failing=$1 && drive expect "$(prompt "Gantry Surface Scanner")" type $'y\r' expect "$2" \
    expect "gantry ran" expect "$(prompt "Tarvex Carving Machine")" type $'n\r' \
    expect "$(prompt "Standard Bulk-USB Driver")" type $'n\r' expect "$(prompt "KX4 Reader Board")" type $'n\r' \
    -- $(failing_call) "$tool/usboffer")
  rc=$?
  expect "exit code" "$rc" 0 || { echo "transcript:"; cat -A <<<"$transcript"; return 1; }
}
while IFS='|' read -r call line; do
  test_case "a terminal mode that cannot be set ($call): one line; the questions, in a line mode of their own, go on" \
    failed_mode "$call" "$line"
done <<'TABLE'
tcsetattr|Could not make a terminal for installGantryScanner.bat, error 5 (Input/output error): it shares this one
tcsetattr:2|Could not set the terminal to pass every key to the installer, error 5 (Input/output error): keys are read as lines
TABLE

# A script on a file system mounted noexec does not run, with or without its execute bit: the
# administrator who mounted it so wants no program started from there.
on_noexec() {
  four_kinds
  # mode=755: a new tmpfs is world-writable, and a script there would not count at all.
  mount -t tmpfs -o noexec,mode=755 tmpfs "$pathbin" || return 1
  marker "$pathbin" installGantryScanner "$1"
  expect_run "$(answers 'y\nn\nn\nn\n')" "" "$(prompt "Gantry Surface Scanner")Could not start installGantryScanner.bat, error 13 (Permission denied): $pathbin/installGantryScanner.bat is on a file system mounted noexec
$(tail_prompts)"
  local status=$?
  [ ! -e "$pathbin/installGantryScanner-ran" ] || { echo "the script ran"; status=1; }
  umount "$pathbin"
  return $status
}
for mode in 755 644; do
  test_case "a script at $mode on a noexec file system: not run, and the line says why" on_noexec "$mode"
done

# The tool at / of a chroot without /proc, with its scripts beside it.
chroot_root() {
  four_kinds
  local jail=$root/case/jail program lib out
  mkdir -p "$jail/sys/bus" "$jail/sys/devices" "$jail/tmp"
  cp "$binary" "$jail/usboffer"
  installer "$jail" installGantryScanner 755 '#!/bin/sh\necho "gantry ran at /" >&2\n'
  for program in "$binary" /bin/sh; do
    cp -L --parents "$program" "$jail/" 2>/dev/null
    for lib in $(ldd "$program" | grep -oE '/[^ ]+'); do cp -L --parents "$lib" "$jail/"; done
  done
  mount --bind /sys/bus "$jail/sys/bus" && mount --bind /sys/devices "$jail/sys/devices" || return 1
  out=$(printf 'y\nn\nn\nn\n' | chroot "$jail" /usboffer 2>&1)
  umount "$jail/sys/bus" "$jail/sys/devices"
  [[ $out == *"gantry ran at /"* ]] || { echo "$out"; return 1; }
}
test_case "the tool at / of a chroot: the script beside it runs" chroot_root

# Memory does not grow with the size of the input.
memory_per_line() {
  device 1-1 a7c2 e1d0 0100
  rss() { /usr/bin/time -o "$root/case/rss" -f %M "$tool/usboffer" <"$1" >/dev/null 2>&1; cat "$root/case/rss"; }
  local small big
  small=$(rss "$(answers 'n\n')") big=$(rss "$root/huge")
  # Both must be measured: without /usr/bin/time there is nothing to compare.
  [[ $small =~ ^[0-9]+$ && $big =~ ^[0-9]+$ ]] || { echo "no peak memory measured: '$small', '$big'"; return 1; }
  [ $((big - small)) -lt 256 ] || { echo "$small KiB vs $big KiB"; return 1; }
}
test_case "memory does not grow with a 1 MiB line" memory_per_line

summary e2e
