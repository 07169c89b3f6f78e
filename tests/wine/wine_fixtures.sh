# What a Wine case lays out and how it runs and answers the tool (sourced by wine_suite.sh, once
# the runner has made the prefix): devices as registry keys, a tool folder with its scripts,
# and answer_tool, which starts the exe, answers its dialogs and compares what it did.

windows=$WINEPREFIX/drive_c/windows

# Every case runs the exe from a folder whose name has blanks, '&', brackets and a letter
# of the ANSI code page beyond ASCII; `elsewhere` is another working folder.
tool="$work/Program Files (x86)/usb & tools é" elsewhere=$work/elsewhere

# Writes the devices, one "multi-string" argument each ("-" for a device without a
# HardwareID; "\0" separates strings), as USB instances in scan order.
devices() {
  local reg=$work/devices.reg i=0 id
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[-HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\USB]\r\n\r\n'
    for id in "$@"; do
      printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\USB\\DEV%02d\\1]\r\n' "$i"
      printf '"ClassGUID"="{36fc9e60-c465-11cf-8056-444553540000}"\r\n'
      if [ "$id" != - ]; then
        # REG_MULTI_SZ with its closing NUL; a .reg file without a BOM holds ANSI bytes.
        printf '"HardwareID"=hex(7):'
        printf '%b\0\0' "$id" | od -An -v -tx1 | tr -s ' \n' ' ' | sed 's/^ //; s/ $//; s/ /,/g'
        printf '\r\n'
      fi
      printf '\r\n'
      i=$((i + 1))
    done
  } >"$reg"
  # Laid by every case, whatever the case before it left: each case runs alone or in any
  # order. A case on the devices of another proves nothing: once more if regedit fails, then
  # the case ends (each runs in a subshell of its own).
  local attempt status
  for attempt in 1 2; do
    timeout 300 "$WINE" regedit /S "$(winpath "$reg")" >"$work/regedit" 2>&1 && return 0
    status=$?
  done
  echo "could not lay the devices: regedit ended with status $status: $(tail -3 "$work/regedit")"
  exit 1
}

# script FOLDER NAME: an installer that marks its start and end beside itself.
script() {
  printf '@echo off\r\necho start>"%%~dp0%s.started"\r\necho end>"%%~dp0%s.ended"\r\n' "$2" "$2" >"$1/$2.bat"
}
# slow_script FOLDER NAME: the same, taking two seconds in between with a driver of its own, for
# a case that shows what waits for an installer's end (a further Wine start and the two
# seconds, which most cases need not spend). The script's text is in the ANSI code page, so it
# names nothing by a path of ours; Wine's interpreter starts no program by a short path, which
# is how a script deeper than MAX_PATH is run.
slow_script() {
  cp -n "$build/dialog_driver.exe" "$1/"
  printf '@echo off\r\necho start>"%%~dp0%s.started"\r\n"%%~dp0dialog_driver.exe" sleep 2000\r\necho end>"%%~dp0%s.ended"\r\n' \
    "$2" "$2" >"$1/$2.bat"
}
# A Unix path as Wine names it (what `winepath -w` prints), without a start of Wine: a path
# through the prefix's drive letters (as `winepath -u` gives) or its drive_c keeps its drive,
# the rest of the tree is Z:.
winpath() {
  local path=$1 drive
  case $path in
    "$WINEPREFIX/dosdevices/"[a-z]:/*)
      path=${path#"$WINEPREFIX/dosdevices/"} drive=${path%%/*}
      path="${drive^^}${path#"$drive"}" ;;
    "$WINEPREFIX/drive_c"/*) path="C:${path#"$WINEPREFIX/drive_c"}" ;;
    *) path="Z:$path" ;;
  esac
  printf '%s\n' "${path//\//\\}"
}

# setup_tool [NAME...]: a fresh tool folder with the exe, the driver and the named installers,
# and an empty working folder elsewhere.
setup_tool() {
  rm -rf "$tool" "$elsewhere" "$windows"/install*.* "$windows/dialog_driver.exe"
  mkdir -p "$tool" "$elsewhere"
  cp "$build/usboffer.exe" "$build/dialog_driver.exe" "$tool/"
  local name
  for name in "$@"; do script "$tool" "$name"; done
}

# start_tool ARG...: the tool started as answer_tool's settings say (see there).
start_tool() {
  case $how in
    plain) timeout 600 "$WINE" "$tool/usboffer.exe" "$@" ;;
    # By the Windows path in $exe, as a user on a share types it.
    by-name) timeout 600 "$WINE" "$exe" "$@" ;;
    hidden) timeout 600 "$WINE" "$tool/dialog_driver.exe" hidden "$(winpath "$tool/usboffer.exe")" "$@" ;;
    no-display) timeout 600 env -u DISPLAY "$WINE" "$tool/usboffer.exe" "$@" ;;
    terminal) timeout 600 "$pty_drive" -- "$WINE" "$tool/usboffer.exe" "$@" >/dev/null ;;
    # ComSpec as a Windows parent sets it (Wine rebuilds it for a process started from Linux).
    comspec) timeout 600 "$WINE" cmd /c "set ComSpec=$comspec&& usboffer.exe" ;;
    # USERPROFILE as a Windows parent sets it (Wine sets its own for a process started from Linux).
    userprofile) timeout 600 "$WINE" cmd /c "set USERPROFILE=$userprofile&& usboffer.exe" ;;
    # Variables as the user's own environment gives them (HKCU\Environment), set by a Windows parent.
    user-variables)
      local line= variable
      for variable in "${user_variables[@]}"; do line+="set $variable&& "; done
      timeout 600 "$WINE" cmd /c "${line}usboffer.exe" ;;
    # Wine's trace of what the tool writes to its console goes to this stderr (see answer_tool).
    own-console) WINEDEBUG=-all,trace+console timeout 600 "$WINE" start /wait usboffer.exe "$@" ;;
    # A console of its own terminal, with its output and errors redirected to one log.
    console-log) timeout 600 "$pty_drive" -- sh -c 'exec "$0" "$1" >"$2" 2>&1' "$WINE" "$tool/usboffer.exe" "$work/log" \
      >/dev/null ;;
  esac
}

# answer_tool [SETTING=VALUE...] "EXPECTED DIALOGS" "EXPECTED STDERR" ACTION[:MARKER]...: runs
# the tool, answers one dialog per action, checks that no further dialog appears, and compares
# what was shown, stdout, stderr (a pattern: '?*' stands for the system's text), the exit code
# and the markers; prints each difference and fails on any. The settings:
#   args=WORDS     the tool's arguments, split at blanks
#   from=FOLDER    the folder it is started in (the tool folder unless set)
#   how=WAY        plain (by its full path), by-name (by the Windows path exe=PATH, as a user on a
#                  share types it), hidden (on a window station nobody sees), no-display,
#                  terminal (Wine gives a console only there; what the tool writes stays on it),
#                  comspec (ComSpec=VALUE set by a Windows parent), userprofile (USERPROFILE=VALUE
#                  likewise), user-variables (each set=NAME=VALUE likewise), own-console (a console window of its own, as Explorer starts it:
#                  its closing line must be closing=LINE, and it waits for a key, press=key or
#                  press=ctrlc) or console-log (a console of its own terminal, output to one log)
#   out=PATTERN    stdout (empty unless set)
#   set=NAME=VALUE (as often as needed)  a variable of the user's, for how=user-variables
#   ran=SCRIPT, not_ran=SCRIPT (each as often as needed)  a script whose markers must be there,
#                  or must not: by name in the tool folder, or by path
answer_tool() {
  local args= from= how=plain out= comspec= userprofile= closing= exe= press=key ran=() not_ran=() user_variables=()
  while [[ $1 =~ ^(args|from|how|out|comspec|userprofile|closing|exe|press|ran|not_ran|set)=(.*)$ ]]; do
    case ${BASH_REMATCH[1]} in
      set) user_variables+=("${BASH_REMATCH[2]}") ;;
      ran) ran+=("${BASH_REMATCH[2]}") ;;
      not_ran) not_ran+=("${BASH_REMATCH[2]}") ;;
      *) printf -v "${BASH_REMATCH[1]}" '%s' "${BASH_REMATCH[2]}" ;;
    esac
    shift
  done
  local expected_dialogs=$1 expected_err=$2
  shift 2
  rm -f "$work/ended"
  (cd "${from:-$tool}" && start_tool $args >"$work/out" 2>"$work/err"; echo $? >"$work/rc"; : >"$work/ended") &
  local pid=$! seen= problems= watch=$work/ended
  if [ "$how" = own-console ]; then
    # The closing line comes after the last question: Wine traces its write. The driver reads
    # that console only once it is written: attached sooner, it would share the console, and the
    # tool rightly says nothing where a console is shared.
    rm -f "$work/closing"
    (for _ in $(seq 3000); do
       grep -q 'WriteConsoleW.*L"usboffer: ' "$work/err" 2>/dev/null || [ -e "$work/ended" ] && break
       sleep 0.1
     done
     : >"$work/closing") &
    watch=$work/closing
  fi
  # No further dialog: until the tool has ended, or has written its closing line.
  watch=$(winpath "$watch")
  seen=$(cd "$tool" && timeout $((900 + 300 * $#)) "$WINE" dialog_driver.exe answers "$watch" "$@" 2>/dev/null |
    tr -d '\r')$'\n'
  if [ "$how" = own-console ]; then
    # The driver reads that console only when it has none of its own (no terminal). Its own
    # waits (for the process, then for the text) end before this time-out, so what it saw is
    # printed even where a console's first start is slow.
    (cd "$tool" && timeout 300 "$WINE" dialog_driver.exe console usboffer.exe "Press any key" "$press" </dev/null \
      >"$work/console" 2>&1)
    local screen
    screen=$(tr -d '\r' <"$work/console" | tr -s ' ')
    [[ $screen == *"$closing Press any key to close this window (it closes by itself in 60 seconds)."*"still running a second after reading them"* ]] ||
      problems+=$'console:\n'"$screen"$'\nexpected the closing line:\n'"$closing"$'\n'
    [ "$press" != ctrlc ] || [[ $screen == *"ended on Ctrl+C"* ]] ||
      problems+=$'console:\n'"$screen"$'\nexpected the tool to end on Ctrl+C\n'
  fi
  wait "$pid"
  [ -z "$expected_dialogs" ] || expected_dialogs+=$'\n'
  [ "$seen" = "$expected_dialogs"$'no dialog\n' ] ||
    problems+=$'dialogs:\n'"$seen"$'expected:\n'"$expected_dialogs"$'\n'
  [ "$(cat "$work/rc")" = 0 ] || problems+="exit code $(cat "$work/rc")"$'\n'
  [[ $(tr -d '\r' <"$work/out") == $out ]] || problems+="stdout: $(cat "$work/out")"$'\n'
  # Wine's own lines are not the tool's: its traces, and the client error a process of Wine's
  # may print when Ctrl+C ends the tool while another of its threads talks to the server.
  [[ $(tr -d '\r' <"$work/err" | grep -v -e '^[0-9a-f]*:trace:' -e '^wine client error:[0-9a-f]*: ') == $expected_err ]] ||
    problems+="stderr: $(cat "$work/err")"$'\n'
  check_markers || problems+="markers: $(cd "$work" && find . -name '*.started' -o -name '*.ended' | tr '\n' ' ')"$'\n'
  [ -z "$problems" ] || { printf '%s' "$problems"; return 1; }
}

# check_markers: answer_tool's ran and not_ran, each as its markers show.
check_markers() {
  local s
  for s in "${ran[@]}"; do [[ $s == /* ]] || s=$tool/$s; [ -f "$s.started" ] && [ -f "$s.ended" ] || return 1; done
  for s in "${not_ran[@]}"; do [[ $s == /* ]] || s=$tool/$s; [ ! -e "$s.started" ] || return 1; done
}

# Where a script found nowhere was looked for, as its line says (a pattern).
literal() { sed 's/[][\\*?]/\\&/g' <<<"$1"; }
searched() {
  printf '%s' "not in $(literal "$(winpath "$tool")") (the tool's folder), ?*, ?* or a folder of PATH that only administrators can change; the working folder is never searched"
}
# A console's screen as one line: Wine's console wraps at its width and draws with escapes.
screen_text() { tr -d '\r\n' | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g'; }

dialog() { echo "Confirm|Do you to install ($1)?|&Yes,&No|default=6|icon=yes|centred|side-by-side${2-}"; }
