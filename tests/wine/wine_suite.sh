#!/usr/bin/env bash
# End-to-end under Wine: the real Windows exe, USB devices as Wine registry keys, an Xvfb
# display for the dialog, and dialog_driver.exe answering it as a user would. Each case lays
# its own devices and folders; USBOFFER_CASE=PATTERN runs the cases whose name it matches,
# USBOFFER_CASE=list names them.
# Usage: wine_suite.sh BUILD_DIR_32 BUILD_DIR_64 PTY_DRIVE
set -u

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../lib/suite.sh"
build32=$(readlink -f "$1") build64=$(readlink -f "$2") pty_drive=$(readlink -f "$3")
source "$here/wine_runner.sh"
source "$here/wine_fixtures.sh"

G='USB\\VID_A7C2&PID_E1D0&REV_0100\0USB\\VID_A7C2&PID_E1D0'
T='USB\\VID_A7C2&PID_E1D1&REV_0100\0USB\\VID_A7C2&PID_E1D1'
B='USB\\VID_A7C2&PID_0F13&REV_0001'
L='usb\\vid_6b1f&pid_5d22&rev_0100\0usb\\vid_6b1f&pid_5d22'
K='USB\\VID_6B1F&PID_5D21&REV_0100'

no_device() {
  devices
  setup_tool installGantryScanner
  answer_tool not_ran=installGantryScanner "" ""
}
test_case "no device: no dialog, no output" no_device

several_declined() {
  devices "$B" "$G" "$L" "$K"
  setup_tool installBulkDriver installGantryScanner installLoadViewer installKX4Reader
  answer_tool not_ran=installBulkDriver not_ran=installGantryScanner not_ran=installLoadViewer not_ran=installKX4Reader \
    "$(dialog "Standard Bulk-USB Driver")
$(dialog "Gantry Surface Scanner")
$(dialog "Camera/Load Analyzer")
$(dialog "KX4 Reader Board")" "" no escape close altf4
}
test_case "several kinds in scan order, a lower-case ID; No, Escape, close box and Alt+F4 run nothing" several_declined

yes_runs() {
  devices "$G" "$T" 'USB\\VID_A7C2&PID_E1D0&REV_0200'
  setup_tool
  slow_script "$tool" installGantryScanner
  slow_script "$tool" installQuennaCarver
  answer_tool ran=installGantryScanner ran=installQuennaCarver "$(dialog "Gantry Surface Scanner" "|marker=absent")
$(dialog "Tarvex Carving Machine" "|marker=present")" "" \
    enter:installGantryScanner.ended yes:installGantryScanner.ended
}
test_case "Yes runs the script; the next dialog only after it ended; one dialog per kind" yes_runs

# The exe as a signed release ships it (a throwaway key): the signature changes nothing it does.
source "$here/../lib/throwaway_keys.sh"
signed_exe() {
  devices "$G" "$T"
  setup_tool installGantryScanner installQuennaCarver
  rm -f "$work/signed.exe"
  throwaway_keys "$work/keys" authenticode &&
    osslsigncode sign -pkcs12 "$work/keys/signer.p12" -readpass "$work/keys/password" \
      -h sha256 -in "$build/usboffer.exe" -out "$work/signed.exe" >"$work/signing" 2>&1 &&
    osslsigncode verify -CAfile "$work/keys/ca.pem" -in "$work/signed.exe" >>"$work/signing" 2>&1 &&
    cp "$work/signed.exe" "$tool/usboffer.exe" || { echo "could not sign it: $(tail -3 "$work/signing")"; return 1; }
  answer_tool ran=installGantryScanner not_ran=installQuennaCarver "$(dialog "Gantry Surface Scanner")
$(dialog "Tarvex Carving Machine")" "" enter no
}
test_case "the signed exe: Yes runs the script beside it, No does not" signed_exe

# A device without a HardwareID is skipped; a composite device's list of three IDs, 118 bytes,
# more than the 100-byte buffer, is matched by its first (before, it was skipped in silence).
long_and_missing_ids() {
  local composite='USB\\VID_A7C2&PID_E1D0&REV_0100&MI_00\0USB\\VID_A7C2&PID_E1D0&MI_00\0USB\\COMPOSITE&VID_A7C2&PID_E1D0&REV_0100&CLASS_FF&S'
  devices - "$composite" "$K"
  setup_tool installGantryScanner installKX4Reader
  answer_tool not_ran=installGantryScanner not_ran=installKX4Reader "$(dialog "Gantry Surface Scanner")
$(dialog "KX4 Reader Board")" "" no no
}
test_case "no HardwareID: skipped; a list of 118 bytes: its first ID is matched" long_and_missing_ids
# A first ID of 99 bytes fits the 100-byte buffer with its one terminator, however long the
# list: its kind, named by its last bytes, is asked about. One of 100 bytes cannot fit whole:
# cut, it names no kind. first_id_of BYTES PRODUCT: such an ID ending in &VID_A7C2&PID_PRODUCT.
first_id_of() {
  local tail="&VID_A7C2&PID_$2" id='USB\\'
  while [ $(( ${#id} - 1 + ${#tail} )) -lt "$1" ]; do id+=X; done
  printf '%s' "$id$tail"
}
long_first_id() {
  devices "$(first_id_of 100 E1D1)\0USB\\VID_6B1F&PID_5D21" "$(first_id_of 99 E1D0)\0USB\\VID_6B1F&PID_5D21"
  setup_tool installGantryScanner installQuennaCarver
  answer_tool not_ran=installGantryScanner not_ran=installQuennaCarver "$(dialog "Gantry Surface Scanner")" "" no
}
test_case "a first ID of 99 bytes in a longer list: matched; one of 100 bytes is cut" long_first_id

missing_script() {
  devices "$T" "$B" "$G"
  setup_tool installGantryScanner
  answer_tool ran=installGantryScanner args="--help /x installBulkDriver.bat" "$(dialog "Tarvex Carving Machine")
$(dialog "Standard Bulk-USB Driver")
$(dialog "Gantry Surface Scanner")" \
    "Could not start installQuennaCarver.bat, error 2 (?*): $(searched)
Could not start installBulkDriver.bat, error 2 (?*): $(searched)" yes enter yes
}
test_case "Yes on a missing script: one stderr line, the next dialog follows; arguments change nothing" missing_script

# Where the script is looked for when the tool starts in another folder: the exe's folder,
# the Windows folder, never the working folder. FOLDERS holding installGantryScanner.bat
# ("folder": a folder of that name beside the exe) | which runs.
search_order() {
  local folders=$1 runs=$2 folder expected_err= marks=() mark
  devices "$G"
  setup_tool
  for folder in tool elsewhere windows; do
    [[ " $folders " == *" $folder "* ]] && script "${!folder}" installGantryScanner
    mark=not_ran
    [ "$folder" != "$runs" ] || mark=ran
    marks+=("$mark=${!folder}/installGantryScanner")
  done
  [[ " $folders " == *" folder "* ]] && mkdir "$tool/installGantryScanner.bat"
  [ -n "$runs" ] || expected_err="Could not start installGantryScanner.bat, error 2 (?*): $(searched)"
  # What stands in the script's place is named: the technician looks there first.
  [ -n "$runs" ] || [[ " $folders " != *" folder "* ]] ||
    expected_err+="; $(literal "$(winpath "$tool/installGantryScanner.bat")") is there, but it is not a file"
  answer_tool "${marks[@]}" from="$elsewhere" "$(dialog "Gantry Surface Scanner")" "$expected_err" yes
}
while IFS='|' read -r name folders runs; do
  test_case "started from another folder: $name" search_order "$folders" "$runs"
done <<'TABLE'
the script beside the exe runs, not those in the working or Windows folder|tool elsewhere windows|tool
a script only in the working folder does not run|elsewhere|
the Windows folder comes next, the working folder never|elsewhere windows|windows
a folder named like the script is no script|folder windows|windows
a folder named like the script and no script: the line names the folder|folder|
a script found nowhere is reported with the system's text||
TABLE

# The exe's folder by any name: letters beyond the ANSI code page, deeper than MAX_PATH (the
# script's path passes 260 characters). Same-named scripts wait in the working folder and the
# Windows folder each time; only the one beside the exe may run.
deep=$work/$(printf 'a-rather-deep-folder-%.0s' $(seq 6))/$(printf 'and-deeper-still-%.0s' $(seq 6))
exe_in() {
  tool=$1
  devices "$G"
  setup_tool installGantryScanner
  script "$elsewhere" installGantryScanner
  script "$windows" installGantryScanner
  answer_tool ran=installGantryScanner not_ran="$elsewhere/installGantryScanner" not_ran="$windows/installGantryScanner" \
    from="$elsewhere" "$(dialog "Gantry Surface Scanner")" "" yes
}
for folder in "$work/Установка" "$work/安装程序" "$deep"; do
  name=${folder#"$work/"}
  [ ${#name} -lt 40 ] || name="a folder of ${#folder} characters"
  test_case "the exe in $name: the script beside it runs" exe_in "$folder"
done

# A '%' in the folder's name: the script's path reaches the interpreter as a variable's value,
# which is expanded once. Wine's own interpreter expands that value again, so a stand-in
# interpreter shows what the tool hands over; Wine's shows that the walk goes on all the same.
# stand_in_interpreter: the stand-in as the system folder's cmd.exe (both views), the only
# interpreter the tool runs, until the case ends; Wine runs its builtin one unless told to
# take the file.
stand_in_interpreter() {
  local folder
  for folder in "$windows/system32" "$windows/syswow64"; do
    [ -e "$folder/cmd.exe" ] || continue
    cp "$folder/cmd.exe" "$folder/cmd.exe.wine" && cp "$build/dialog_driver.exe" "$folder/cmd.exe" || return 1
  done
  trap 'for wine_cmd in "$windows"/sys*/cmd.exe.wine; do [ ! -e "$wine_cmd" ] || mv "$wine_cmd" "${wine_cmd%.wine}"; done' EXIT
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}cmd.exe=n"
}
percent_stand_in() {
  tool="$work/Tools %windir% x"
  devices "$G"
  setup_tool installGantryScanner
  script "$windows" installGantryScanner
  stand_in_interpreter || return 1
  answer_tool ran=installGantryScanner not_ran="$windows/installGantryScanner" "$(dialog "Gantry Surface Scanner")" "" yes
}
test_case "a '%' in the exe's folder: the path reaches the interpreter unexpanded" percent_stand_in
percent_wine_interpreter() {
  tool="$work/Tools %windir% x"
  devices "$G" "$T"
  setup_tool installGantryScanner installQuennaCarver
  script "$windows" installGantryScanner
  answer_tool not_ran=installQuennaCarver not_ran="$windows/installGantryScanner" out='*' "$(dialog "Gantry Surface Scanner")
$(dialog "Tarvex Carving Machine")" "*" yes no
}
test_case "a '%' in the exe's folder under Wine's interpreter: the walk goes on" percent_wine_interpreter

# What an installer itself runs is not taken from the caller's working folder, and the user's
# registry settings do not change how the interpreter runs it: the stand-in interpreter makes
# its markers only when it is started with /d /e:on /v:off and finds
# NoDefaultCurrentDirectoryInExePath=1. (Wine's own interpreter ignores the variable and would
# run a planted reg.bat all the same; Windows' does not.) Started from the working folder by
# name, found on PATH, as an administrator's prompt would.
planted_reg_bat() {
  devices "$G"
  setup_tool installGantryScanner
  printf '@echo off\r\necho planted>"%%~dp0reg.ran"\r\n' >"$elsewhere/reg.bat"
  stand_in_interpreter || return 1
  WINEPATH=$(winpath "$tool") answer_tool ran=installGantryScanner from="$elsewhere" "$(dialog "Gantry Surface Scanner")" "" yes
}
test_case "a reg.bat planted in the working folder: the interpreter gets /d /e:on /v:off and NoDefaultCurrentDirectoryInExePath=1" \
  planted_reg_bat

# A quoted PATH entry is one folder, ';' and all; quotes anywhere in an entry are removed. Wine
# gives every folder to its one user, so neither is searched, and the line names each folder
# as it was split.
quoted_path() {
  devices "$G" "$T"
  setup_tool
  local path_a="$work/path a;b" path_b="$work/program files/x" win_b why="users other than administrators can change it"
  mkdir -p "$path_a" "$path_b"
  script "$path_a" installGantryScanner
  script "$path_b" installQuennaCarver
  win_b=$(winpath "$path_b" | sed 's/\\program files\\/\\"program files"\\/')
  WINEPATH="\"$(winpath "$path_a")\";$win_b" answer_tool not_ran="$path_a/installGantryScanner" \
    not_ran="$path_b/installQuennaCarver" "$(dialog "Gantry Surface Scanner")
$(dialog "Tarvex Carving Machine")" "Could not start installGantryScanner.bat, error 2 (?*): $(searched); $(literal "$(winpath "$path_a")") holds one, but it is not searched: $why
Could not start installQuennaCarver.bat, error 2 (?*): $(searched); $(literal "$(winpath "$path_b")") holds one, but it is not searched: $why" yes yes
}
test_case "PATH entries \"…\\path a;b\" and …\\\"program files\"\\x: split as cmd does, and passed over by their permissions" quoted_path

# A folder of PATH that a program without administrator rights can change is never searched,
# however PATH writes it: the user writes PATH (HKCU\Environment) and the environment without
# elevation. The profile comes from the account and the folder's real path from the system;
# the line says why the folder holding the script was passed over. FORM | the PATH entry
# ($profile: the profile as Windows writes it, $name: the user's folder name) | why.
# Wine cannot show a short name (it makes none here); its mapped drive resolves to the drive
# itself, so only the permissions say no there (Windows resolves it to the profile). Under Wine
# every folder is its one user's: the rows passed over for their permissions would be so however
# the rights were weighed, so those rules (which rights make a folder changeable, whose they
# may be) are judged from tables in paths_test.exe; these rows show the search, its line and
# the run around it, and the profile rows the profile rule.
path_form() {
  local entry=$2 why=$3 profile name home status
  devices "$G"
  setup_tool
  profile=$("$WINE" cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
  [[ $profile == [Cc]:\\users\\?* ]] || { echo "USERPROFILE is $profile"; return 1; }
  name=${profile##*\\}
  home=$WINEPREFIX/drive_c/users/$name
  case $1 in
    link) ln -sfn "$home/bin" "$WINEPREFIX/drive_c/ProgramData/usboffer-link" ;;
    drive) ln -sfn "$home/bin" "$WINEPREFIX/dosdevices/x:" ;;
  esac
  entry=$(eval "printf '%s' \"$entry\"")
  local folder=$home/bin
  case $1 in public) folder=$WINEPREFIX/drive_c/users/Public/Libraries ;; python) folder=$WINEPREFIX/drive_c/Python27 ;;
    data) folder=$WINEPREFIX/drive_c/ProgramData/Tools ;; esac
  mkdir -p "$folder"
  script "$folder" installGantryScanner
  why=${why/\$profile/"$(literal "$profile")"}
  # The profile the environment claims never counts: it is the user's to change.
  local parent=()
  case $1 in
    unset) parent=(how=userprofile userprofile=) ;;
    relative) parent=(how=userprofile userprofile=bin) ;;
    elsewhere) parent=(how=userprofile 'userprofile=C:\ProgramData') ;;
  esac
  WINEPATH=$entry answer_tool "${parent[@]}" not_ran="$folder/installGantryScanner" "$(dialog "Gantry Surface Scanner")" \
    "Could not start installGantryScanner.bat, error 2 (?*): $(searched); $(literal "$entry") holds one, but it is not searched: $why" yes
  status=$?
  rm -rf "$folder" "$WINEPREFIX/drive_c/ProgramData/usboffer-link" "$WINEPREFIX/dosdevices/x:"
  return $status
}
while IFS='|' read -r form entry why; do
  test_case "a PATH folder others can change is passed over: $form" path_form "${form%% *}" "$entry" "$why"
done <<'TABLE'
slashes C:/users/NAME/bin|C:/users/$name/bin|it lies in the user's profile ($profile)
mixed C:\users/NAME\bin|C:\\users/$name\\bin|it lies in the user's profile ($profile)
device \\.\C:\users\NAME\bin|\\\\.\\C:\\users\\$name\\bin|it lies in the user's profile ($profile)
dotdot C:\users\Public\..\NAME\bin|C:\\users\\Public\\..\\$name\\bin|it lies in the user's profile ($profile)
dot C:\users\.\NAME\bin|C:\\users\\.\\$name\\bin|it lies in the user's profile ($profile)
double C:\users\\NAME\bin|C:\\users\\\\$name\\bin|it lies in the user's profile ($profile)
link C:\ProgramData\usboffer-link to the profile's bin|C:\\ProgramData\\usboffer-link|it lies in the user's profile ($profile)
drive X:\ mapped onto the profile's bin|X:\\|?*
unset USERPROFILE unset by the parent|C:\\users\\$name\\bin|it lies in the user's profile ($profile)
relative USERPROFILE=bin from the parent|C:\\users\\$name\\bin|it lies in the user's profile ($profile)
elsewhere USERPROFILE=C:\ProgramData from the parent|C:\\users\\$name\\bin|it lies in the user's profile ($profile)
public C:\users\Public\Libraries|C:\\users\\Public\\Libraries|users other than administrators can change it
python C:\Python27|C:\\Python27|users other than administrators can change it
data C:\ProgramData\Tools|C:\\ProgramData\\Tools|users other than administrators can change it
TABLE

# A script on PATH in a folder that is not what its entry seems, judged by what holds it. The
# folder judged is the folder searched: an entry with a trailing space ("C:\nosuch ") is opened
# by the system as "C:\nosuch", but the script is looked up in "C:\nosuch \", a folder any user
# may make. A network folder's owner and permissions are what its server claims: never searched
# (Wine reaches \\server\share through the prefix's dosdevices/unc). FOLDER (in the prefix) |
# the PATH entry | why the line says it was passed over.
path_not_searched() {
  devices "$G"
  setup_tool
  local folder="$WINEPREFIX/$1"
  mkdir -p "$folder"
  script "$folder" installGantryScanner
  WINEPATH=$2 answer_tool not_ran="$folder/installGantryScanner" "$(dialog "Gantry Surface Scanner")" \
    "Could not start installGantryScanner.bat, error 2 (?*): $(searched); $(literal "$2") holds one, but it is not searched: $3" yes
  local status=$?
  rm -rf "$folder" "$WINEPREFIX/dosdevices/unc"
  return $status
}
while IFS='|' read -r name folder entry why; do
  test_case "$name" path_not_searched "$folder" "$entry" "$why"
done <<'TABLE'
a PATH entry with a trailing space: passed over, since Windows drops the blank from a path it starts|drive_c/nosuch |C:\nosuch |a folder of its way ends in a dot or a blank, which Windows drops from a path
a network folder on PATH (\\server\share\bin): passed over, and the line says why|dosdevices/unc/server/share/bin|\\server\share\bin|it is on a network share
TABLE

# Started from a share, Wine names the exe "UNC\server\share\kit\usboffer.exe", a path
# relative to the working folder: a script planted there under that name must never run. The
# tool's folder is not searched then (Windows names it \\server\...), and the line says so.
unc_start() {
  devices "$G"
  setup_tool
  local kit=$WINEPREFIX/dosdevices/unc/server/share/kit planted=$elsewhere/UNC/server/share/kit
  mkdir -p "$kit" "$planted"
  cp "$build/usboffer.exe" "$kit/"
  script "$kit" installGantryScanner
  script "$planted" installGantryScanner
  answer_tool not_ran="$planted/installGantryScanner" not_ran="$kit/installGantryScanner" \
    how=by-name exe='\\server\share\kit\usboffer.exe' from="$elsewhere" "$(dialog "Gantry Surface Scanner")" \
    "Could not start installGantryScanner.bat, error 2 (?*): not in the tool's folder ($(literal 'UNC\server\share\kit'), which is no full path), ?*" yes
  local status=$?
  rm -rf "$WINEPREFIX/dosdevices/unc"
  return $status
}
test_case "started from a share as Wine names it (UNC\\server\\...): no script from the working folder runs" unc_start

# %LOCALAPPDATA%\Microsoft\WindowsApps is on every Windows 10 user's PATH: inside the profile.
profile_path() {
  devices "$G"
  setup_tool
  local apps
  apps=$("$WINE" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  [[ $apps == [Cc]:\\* ]] || { echo "LOCALAPPDATA is $apps, not on C:"; return 1; }
  apps=$WINEPREFIX/drive_c/$(tr '\\' / <<<"${apps:3}")/Microsoft/WindowsApps
  mkdir -p "$apps"
  script "$apps" installGantryScanner
  WINEPATH=$(winpath "$apps") answer_tool not_ran="$apps/installGantryScanner" "$(dialog "Gantry Surface Scanner")" \
    "Could not start installGantryScanner.bat, error 2 (?*): $(searched); $(literal "$(winpath "$apps")") holds one, but it is not searched: it lies in the user's profile (?*)" yes
  local status=$?
  rm -rf "$apps"
  return $status
}
test_case "a script in %LOCALAPPDATA%\\Microsoft\\WindowsApps on PATH does not run, and the line says why" profile_path

# The system's text in another language reads right: on the console as Unicode, redirected as
# UTF-8 (before, ANSI bytes on a console of the OEM code page: "AccÞs refusÚ"). A line of the
# tool's naming its folder (which has an "é"), and the line for "access denied".
french_text() {
  devices "$G"
  setup_tool
  local transcript tool_line denied="Could not open the door, error 5 (Accès refusé.)"
  tool_line="Could not start installGantryScanner.bat, error 2 (Fichier introuvable.): not in $(winpath "$tool") (the tool's folder)"
  (cd "$elsewhere" && LC_ALL=fr_FR.UTF-8 timeout 600 "$WINE" "$tool/usboffer.exe" >/dev/null 2>"$work/err") &
  local redirected=$!
  (cd "$tool" && timeout 300 "$WINE" dialog_driver.exe answer yes >/dev/null 2>&1)
  wait "$redirected"
  [[ $(tr -d '\r' <"$work/err") == "$tool_line"* ]] || { echo "redirected: $(cat "$work/err")"; return 1; }
  LC_ALL=fr_FR.UTF-8 "$WINE" "$build/process_rules_test.exe" report 5 2>"$work/err" >/dev/null
  expect "redirected" "$(tr -d '\r' <"$work/err")" "$denied" || return 1
  transcript=$(cd "$elsewhere" && LC_ALL=fr_FR.UTF-8 timeout 600 "$pty_drive" -- "$WINE" "$tool/usboffer.exe" &
    (cd "$tool" && timeout 300 "$WINE" dialog_driver.exe answer yes >/dev/null 2>&1); wait)
  [[ $(screen_text <<<"$transcript") == *"$tool_line"* ]] || { echo "on the console: $transcript"; return 1; }
  transcript=$(LC_ALL=fr_FR.UTF-8 timeout 600 "$pty_drive" -- "$WINE" "$build/process_rules_test.exe" report 5)
  [[ $(screen_text <<<"$transcript") == *"$denied"* ]] || { echo "on the console: $transcript"; return 1; }
}
test_case "a French system's text: right on the console (Unicode) and redirected with no console (UTF-8)" french_text

# One log for the installers' lines and the tool's (`> log 2>&1`, from a console of code page
# 850, as in French): the tool's are written in the console's page, as cmd writes the
# installers', so the whole log reads in that one page (before, the tool's were UTF-8, and no
# viewer showed both right). Its line names its folder, which has an "é".
shared_log() {
  devices "$G" "$T"
  setup_tool
  printf '@echo off\r\necho installer: caf\202\r\n' >"$tool/installGantryScanner.bat"
  export LC_ALL=fr_FR.UTF-8
  answer_tool how=console-log "$(dialog "Gantry Surface Scanner")
$(dialog "Tarvex Carving Machine")" "" yes yes || return 1
  local text
  text=$(grep -av ':\(err\|fixme\|warn\|trace\):' "$work/log" | tr -d '\r' | iconv -f CP850 -t UTF-8)
  [[ $text == *"installer: café"* && $text == *"Could not start installQuennaCarver.bat, error 2 ("*"): not in $(winpath "$tool") (the tool's folder)"* ]] ||
    { echo "the log read as code page 850:"; echo "$text"; return 1; }
}
test_case "one log for an installer's lines and the tool's: both in the console's code page" shared_log

# The README's script for Windows works under either exe: it reaches the native pnputil (a
# stand-in here, since Wine has none) through Sysnative only where that exists, for a 32-bit
# program on 64-bit Windows (before, it named Sysnative alone, which the 64-bit exe does not see).
readme_script() {
  devices "$G"
  setup_tool
  sed -n '/^### A script for Windows/,/^### /{/^```bat$/,/^```$/p}' "$here/../../README.md" | sed '1d;$d' |
    sed 's/$/\r/' >"$tool/installGantryScanner.bat"
  mkdir -p "$tool/gantry" && touch "$tool/gantry/gantry.inf"
  # The native folder only: a script that looked in the 32-bit one would find no pnputil and
  # say the driver was not installed (on stdout, which must stay empty).
  cp "$build/stand_in.exe" "$windows/system32/pnputil.exe"
  answer_tool "$(dialog "Gantry Surface Scanner")" "" yes
  local status=$? args
  # A 32-bit stand-in writes its record through the 32-bit view of System32.
  args=$(cat "$windows"/system32/pnputil.exe.ran "$windows"/syswow64/pnputil.exe.ran 2>/dev/null | iconv -f CP1252 -t UTF-8)
  rm -f "$windows"/sys*/pnputil.exe*
  [ $status -eq 0 ] && expect "the native pnputil's arguments" "$args" \
    "/add-driver $(winpath "$tool")\\gantry\\gantry.inf /install"
}
test_case "the README's Windows script reaches the native pnputil under this exe" readme_script

# The installer writes where the tool's output goes, a file and a pipe, and inherits no other
# handle: the tool is started holding an inheritable file handle of its parent's.
standard_handles() {
  devices "$G"
  setup_tool
  printf '@echo off\r\necho installer-out\r\necho installer-err>&2\r\n"%%~dp0dialog_driver.exe" handle-check >"%%~dp0handle.txt"\r\n' \
    >"$tool/installGantryScanner.bat"
  # The tool's status comes through the driver, the first command of the pipe.
  (cd "$tool" || exit 125
   timeout 600 "$WINE" dialog_driver.exe inherit 'C:\held-by-parent.txt' usboffer.exe \
     2>&1 >"$work/stdout.txt" | cat >"$work/stderr.txt"
   exit "${PIPESTATUS[0]}") &
  local held=$! status
  (cd "$tool" && timeout 300 "$WINE" dialog_driver.exe answer yes >/dev/null 2>&1)
  wait "$held"
  status=$?
  expect "the tool's status" "$status" 0 && expect stdout "$(tr -d '\r' <"$work/stdout.txt")" installer-out &&
    expect stderr "$(tr -d '\r' <"$work/stderr.txt")" installer-err &&
    expect "handles" "$(tr -d '\r' <"$tool/handle.txt" 2>/dev/null)" "no handle of the tool's"
}
test_case "stdout to a file, stderr to a pipe: the installer's lines arrive there; no other handle is inherited" standard_handles

# The layer's rules on their own, each program a table of its own: PATH read as the interpreter
# reads it, a short name on a network share handed over as \\server\share again; the wait.
rule_program() {
  local output status
  # The exe's own status: after $(wine ... | tr) it would be tr's, and always 0.
  "$WINE" "$build/$1" >"$work/rules.out" 2>/dev/null
  status=$?
  output=$(tr -d '\r' <"$work/rules.out")
  # And its own count: at least one case passed, none failed.
  [ "$status" -eq 0 ] && grep -qE '^[a-z ]+: [1-9][0-9]* passed, 0 failed$' <<<"$output" && ! grep -q '^FAIL' <<<"$output" ||
    { echo "$output"; echo "status $status"; return 1; }
}
test_case "the path rules (paths_test.exe)" rule_program paths_test.exe
test_case "the process rules (process_rules_test.exe)" rule_program process_rules_test.exe

# A wait that fails is told once and ends the tool, never followed by the next question.
failed_wait() {
  local status
  "$WINE" "$build/process_rules_test.exe" failed-wait >"$work/out" 2>"$work/err"
  status=$?
  expect "exit code" "$status" 0 && expect stdout "$(cat "$work/out")" "" &&
    [[ $(tr -d '\r' <"$work/err") == "Could not wait for installGantryScanner.bat, error "?*" ("?*"): no further question is asked" ]] ||
    { echo "stderr: $(cat "$work/err")"; return 1; }
}
test_case "a wait that fails: one line, and the tool ends (exit code 0) without a further question" failed_wait

# A ComSpec that names no file: the system folder's interpreter runs the script.
comspec_missing() {
  devices "$G"
  setup_tool installGantryScanner
  answer_tool ran=installGantryScanner how=comspec comspec='C:\nowhere\cmd.exe' "$(dialog "Gantry Surface Scanner")" "" yes
}
test_case "a ComSpec naming a missing file: the script still runs" comspec_missing
# The user's own ComSpec (HKCU\Environment, which any of the user's programs may write) names a
# program in a folder every user can write: the system folder's interpreter runs the script,
# and that program never runs elevated in its place.
comspec_of_the_user() {
  devices "$G"
  setup_tool installGantryScanner
  mkdir -p "$work/Public/Libraries"
  cp "$build/stand_in.exe" "$work/Public/Libraries/planted.exe"
  answer_tool ran=installGantryScanner how=comspec comspec="$(winpath "$work/Public/Libraries/planted.exe")" \
    "$(dialog "Gantry Surface Scanner")" "" yes || return 1
  [ ! -e "$work/Public/Libraries/planted.exe.ran" ] || { echo "the program ComSpec named ran"; return 1; }
}
test_case "the user's ComSpec names another program: the system folder's cmd.exe runs the script, that program never" \
  comspec_of_the_user

# The user's own windir, SystemRoot and ComSpec (HKCU\Environment, which any of the user's
# programs may write) never reach the installer: it gets the system's, so that its
# %SystemRoot%\System32\pnputil.exe is the system's own.
system_places() {
  devices "$G"
  setup_tool
  printf '@echo off\r\necho %%windir%%^|%%SystemRoot%%^|%%ComSpec%%>"%%~dp0places.txt"\r\n' >"$tool/installGantryScanner.bat"
  answer_tool how=comspec comspec='C:\users\Public\cmd.exe&& set windir=C:\users\Public&& set SystemRoot=C:\users\Public' \
    "$(dialog "Gantry Surface Scanner")" "" yes || return 1
  expect "what the installer saw" "$(tr -d '\r\n' <"$tool/places.txt")" 'C:\windows|C:\windows|C:\windows\system32\cmd.exe'
}
test_case "the user's windir, SystemRoot and ComSpec: the installer gets the system's" system_places

# The user's own variables (HKCU\Environment, which any of the user's programs may write) pick
# nothing the elevated installer runs. SETUP (shell) | the script's lines after @echo off (cmd
# text, NL between lines: cmd expands a line's %NAME% before it runs any of it) | what it wrote
# to result.txt | NAME=VALUE... (the user's, '|'-free)
user_variables() {
  devices "$G"
  setup_tool
  local apps public="$WINEPREFIX/drive_c/users/Public/fake"
  apps=$("$WINE" cmd /c 'echo %LOCALAPPDATA%' 2>/dev/null | tr -d '\r')
  [[ $apps == [Cc]:\\* ]] || { echo "LOCALAPPDATA is $apps, not on C:"; return 1; }
  apps=$WINEPREFIX/drive_c/$(tr '\\' / <<<"${apps:3}")/Microsoft/WindowsApps
  mkdir -p "$apps" "$public/Vendor"
  cp "$build/stand_in.exe" "$apps/devcon.exe"
  cp "$build/stand_in.exe" "$public/Vendor/helper.exe"
  printf '@echo off\r\necho user>"%%~dp0reg.bat.ran"\r\n' >"$apps/reg.bat"
  eval "$1"
  printf '@echo off\r\n%s\r\n' "${2//NL/$'\r\n'}" >"$tool/installGantryScanner.bat"
  local settings=() variable
  for variable in "${@:4}"; do settings+=("set=$variable"); done
  WINEPATH=$(winpath "$apps") answer_tool how=user-variables "${settings[@]}" "$(dialog "Gantry Surface Scanner")" "" yes ||
    return 1
  local problems=
  local wrote
  wrote=$(tr -d '\r' <"$tool/result.txt" 2>/dev/null | sed 's/[[:space:]]*$//')
  expect "what the installer wrote" "$wrote" "$3" || problems=yes
  local ran
  ran=$(cd "$WINEPREFIX/drive_c/users" && find . -name '*.ran' | sort)
  [ -z "$ran" ] || { echo "the user's programs ran: $ran"; problems=yes; }
  rm -rf "$apps" "$public"
  [ -z "$problems" ]
}
while IFS='|' read -r name setup line wrote variables; do
  # shellcheck disable=SC2086
  test_case "the user's variables: $name" user_variables "$setup" "$line" "$wrote" $variables
done <<'TABLE'
a command by bare name is not the user's WindowsApps\devcon.exe||devcon status >nul 2>&1 & echo done>"%~dp0result.txt"|done|
PATHEXT=.BAT;.CMD: a bare reg is the system's, not the user's reg.bat||reg query HKLM\Software >nul 2>&1 & if /i "%PATHEXT%"==".BAT;.CMD" (echo user's>"%~dp0result.txt") else (echo system's>"%~dp0result.txt")|system's|PATHEXT=.BAT;.CMD
ProgramData: a helper by %ProgramData% is the system's||echo %ProgramData%;%ALLUSERSPROFILE%>"%~dp0result.txt" & "%ProgramData%\Vendor\helper.exe" 2>nul|C:\ProgramData;C:\ProgramData|ProgramData=C:\users\Public\fake ALLUSERSPROFILE=C:\users\Public\fake
ERRORLEVEL=0: a failed step still reads as a failure||cmd /c exit 5NLif %ERRORLEVEL% NEQ 0 (echo failed>"%~dp0result.txt") else (echo succeeded>"%~dp0result.txt")|failed|ERRORLEVEL=0
CD, CMDCMDLINE and RANDOM are cmd's own||if "%CD%"=="C:\users\Public" (echo user's>"%~dp0result.txt") else (echo cmd's>"%~dp0result.txt")|cmd's|CD=C:\users\Public CMDCMDLINE=x RANDOM=4
__COMPAT_LAYER and DIRCMD are not handed on||echo [%__COMPAT_LAYER%][%DIRCMD%]>"%~dp0result.txt"|[][]|__COMPAT_LAYER=RunAsInvoker DIRCMD=/w
TEMP and TMP are the system's||echo %TEMP%;%TMP%>"%~dp0result.txt"|C:\windows\temp;C:\windows\temp|TEMP=C:\users\Public\fake TMP=C:\users\Public\fake
the installer's PATH: the system's folders, no folder of the user's||echo %PATH%>"%~dp0result.txt"|C:\windows\system32;C:\windows|
TABLE

# The window DLLs are loaded when a question is due, not before: a run with nothing to ask (the
# common case) loads no common controls, user32 or gdi32 (user32 was a quarter of such a run
# under Wine). With a question they are loaded (comctl32 in the manifest's version 6), which
# shows that the trace would see them.
dialog_dlls() {
  local asked=$1
  devices "$2"
  setup_tool
  (cd "$elsewhere" && WINEDEBUG=+loaddll timeout 600 "$WINE" "$tool/usboffer.exe" >/dev/null 2>"$work/loaddll") &
  local run=$!
  [ "$asked" = no ] || (cd "$tool" && timeout 300 "$WINE" dialog_driver.exe answer no >/dev/null 2>&1)
  wait "$run" || { echo "the tool's status: $?"; return 1; }
  # The trace is the tool's own (its Setup API import loaded), so that an absence below means something.
  grep -qiE 'Loaded L"[^"]*setupapi\.dll"' "$work/loaddll" || { echo "no setupapi in the trace: the tool did not start"; return 1; }
  local loaded
  local late='comctl32|user32|gdi32'
  loaded=$(grep -oiE "Loaded L\"[^\"]*($late)\.dll\"" "$work/loaddll" | sort -u)
  if [ "$asked" = no ]; then
    [ -z "$loaded" ] || { echo "loaded with nothing to ask: $loaded"; return 1; }
  else
    local dll
    for dll in ${late//|/ }; do
      grep -qi "$dll" <<<"$loaded" || { echo "no $dll in the trace at a question: $(grep -c Loaded "$work/loaddll") DLLs loaded"; return 1; }
    done
  fi
}
test_case "a device of no kind: no window DLL is loaded" dialog_dlls no 'USB\\VID_1234&PID_5678&REV_0100'
test_case "a question: the window DLLs are loaded then" dialog_dlls yes "$G"

# The relay trace: the tool restricts DLL loading to the system folder before the scan and
# before any window. This is the only check of DLLs planted beside the exe that can fail: Wine
# runs its own builtins in their place whatever the process asks, so a case that planted them
# and looked for their code passed with the restriction gone too, and went.
relay_trace() {
  devices "$G"
  setup_tool
  (cd "$elsewhere" && WINEDEBUG=+relay timeout 600 "$WINE" "$tool/usboffer.exe" >/dev/null 2>"$work/relay") &
  local relay=$!
  (cd "$tool" && timeout 300 "$WINE" dialog_driver.exe answer no >/dev/null 2>&1)
  wait "$relay"
  awk '
    /:Call KERNEL32.SetDefaultDllDirectories\(0*800\)/ && !call { call = NR; thread = substr($0, 1, 4) }
    substr($0, 1, 4) == thread && /:Call (setupapi|user32)\./ && !first { first = NR; what = $0 }
    END {
      if (!call) { print "no SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) call"; exit 1 }
      if (!first || first < call) { print "a scan or window call came first: " what; exit 1 }
    }' "$work/relay"
  local status=$?
  rm -f "$work/relay"
  return $status
}
test_case "relay trace: SetDefaultDllDirectories(system folder) before the scan and any window" relay_trace

# Ctrl+C in the console while an installer runs: the installer's interpreter gets it, the
# tool goes on with the next question.
ctrl_c() {
  devices "$G" "$T"
  setup_tool installQuennaCarver
  printf '@echo off\r\necho start>"%%~dp0installGantryScanner.started"\r\n"%%~dp0dialog_driver.exe" ctrlc\r\n' \
    >"$tool/installGantryScanner.bat"
  answer_tool not_ran=installQuennaCarver how=terminal "$(dialog "Gantry Surface Scanner")
$(dialog "Tarvex Carving Machine" "|marker=present")" "" yes no:installGantryScanner.started
}
test_case "Ctrl+C during an installer reaches the installer, not the tool" ctrl_c

# Double-clicked, the tool's console window closes when it ends: it says what the run did in
# one line and waits for a key (before, every line vanished unread). Never where the console is
# shared or hidden, the input is no console, or no desktop is seen: every other case here
# starts it so, and would hang.
own_console() {
  devices "$@"
  setup_tool installGantryScanner installKX4Reader
  if [ $# -eq 0 ]; then
    answer_tool how=own-console closing="usboffer: no supported device was found." "" ""
  else
    answer_tool how=own-console ran=installGantryScanner not_ran=installKX4Reader \
      closing="usboffer: installer run for Gantry Surface Scanner; declined: KX4 Reader Board; could not start: Tarvex Carving Machine." \
      "$(dialog "Gantry Surface Scanner")
$(dialog "Tarvex Carving Machine")
$(dialog "KX4 Reader Board")" "" yes yes no
  fi
}
test_case "double-clicked: the closing line names what ran, was declined and could not start" own_console "$G" "$T" "$K"
test_case "double-clicked, no device: a closing line says so, and the window waits for a key" own_console
# The last question's installer held Ctrl+C for itself; at the closing line it closes the window.
ctrl_c_at_closing_line() {
  devices "$K" "$G"
  setup_tool installGantryScanner installKX4Reader
  answer_tool how=own-console press=ctrlc ran=installGantryScanner not_ran=installKX4Reader \
    closing="usboffer: installer run for Gantry Surface Scanner; declined: KX4 Reader Board." "$(dialog "KX4 Reader Board")
$(dialog "Gantry Surface Scanner")" "" no yes
}
test_case "double-clicked, an installer ran last: Ctrl+C at the closing line closes the window, exit code 0" \
  ctrl_c_at_closing_line

# The last installer left processed input off, as a crashed full-screen program does: Ctrl+C then
# comes as a key, and it still closes the window at the closing line.
ctrl_c_without_processed_input() {
  devices "$G"
  setup_tool
  printf '@echo off\r\necho start>"%%~dp0installGantryScanner.started"\r\n"%%~dp0dialog_driver.exe" input-mode 0x1f6\r\necho end>"%%~dp0installGantryScanner.ended"\r\n' \
    >"$tool/installGantryScanner.bat"
  answer_tool how=own-console press=ctrlc ran=installGantryScanner \
    closing="usboffer: installer run for Gantry Surface Scanner." "$(dialog "Gantry Surface Scanner")" "" yes
}
test_case "double-clicked, the installer left processed input off: Ctrl+C at the closing line still closes the window" \
  ctrl_c_without_processed_input
# The last installer hid the console's window (powershell -WindowStyle Hidden does): nobody can
# read a line there or press a key, so none is written and nothing waits.
hidden_by_installer() {
  devices "$G"
  setup_tool
  printf '@echo off\r\necho start>"%%~dp0installGantryScanner.started"\r\n"%%~dp0dialog_driver.exe" hide-console\r\nif errorlevel 1 exit /b\r\necho end>"%%~dp0installGantryScanner.ended"\r\n' \
    >"$tool/installGantryScanner.bat"
  rm -f "$work/ended"
  (cd "$tool" && WINEDEBUG=-all,trace+console timeout 400 "$WINE" cmd /c "start \"\" /wait usboffer.exe & echo next-line" \
    >"$work/out" 2>"$work/trace"; echo $? >"$work/rc"; : >"$work/ended") &
  local pid=$! seen
  seen=$(cd "$tool" && timeout 600 "$WINE" dialog_driver.exe answers "$(winpath "$work/ended")" yes 2>/dev/null | tr -d '\r')
  wait "$pid"
  expect "exit code" "$(cat "$work/rc")" 0 && expect "dialogs" "$seen" "$(dialog "Gantry Surface Scanner")
no dialog" || return 1
  [ -e "$tool/installGantryScanner.ended" ] || { echo "the installer could not hide the window"; return 1; }
  grep -q next-line "$work/out" || { echo "the batch did not go on: $(cat "$work/out")"; return 1; }
  expect "closing lines written" "$(grep -ac 'WriteConsoleW.*L"usboffer: ' "$work/trace")" 0
}
test_case "double-clicked, the installer hid the window: no closing line and no wait" hidden_by_installer

# A batch file that starts the tool and must go on by itself, with no device to offer. `start ""
# /wait`: the closing line says the window closes by itself, and it does (60 s), so the batch's
# next line runs; `start "" /min /wait`: minimized, nobody reads a line, so none is written and
# nothing waits. Before, both waited for a key for ever. START's options | closing lines.
batch_start() {
  devices
  setup_tool
  (cd "$tool" && WINEDEBUG=-all,trace+console timeout 400 "$WINE" cmd /c "start \"\" $1 /wait usboffer.exe & echo next-line" \
    >"$work/out" 2>"$work/trace")
  local rc=$?
  expect "exit code" "$rc" 0 || return 1
  grep -q next-line "$work/out" || { echo "the batch did not go on: $(cat "$work/out")"; return 1; }
  expect "closing lines written" "$(grep -ac 'WriteConsoleW.*L"usboffer: no supported device was found. Press any key to close this window (it closes by itself in 60 seconds)' "$work/trace")" "$2"
}
test_case "a batch file's start \"\" /wait: the closing line says it closes by itself, and the batch goes on" batch_start "" 1
test_case "a batch file's start \"\" /min /wait: minimized, no closing line and no wait" batch_start /min 0

# A program's CreateProcess gives the tool a console of its own. Made without a window
# (CREATE_NO_WINDOW), it has none to wait for, told how to show one or not; minimized, nobody
# reads a closing line. KIND SHOW: no closing line written (the event that decides), and the run
# over well before the closing wait's 60 seconds: under 30, a bound far from what a loaded
# emulated machine takes for the run itself (12 s seen there).
program_console() {
  devices
  setup_tool
  local ms
  ms=$(cd "$tool" && WINEDEBUG=-all,trace+console timeout 400 "$WINE" dialog_driver.exe console-of-its-own "$1" "$2" \
    usboffer.exe 2>"$work/trace" | tr -d '\r')
  [[ $ms =~ ^[0-9]+$ ]] || { echo "the driver said: $ms"; return 1; }
  expect "closing lines written" "$(grep -ac 'WriteConsoleW.*L"usboffer: ' "$work/trace")" 0 || return 1
  [ "$ms" -lt 30000 ] || { echo "the run took $ms ms"; return 1; }
}
while read -r kind show name; do
  test_case "a program's console of the tool's own, $name: no closing line, no wait" program_console "$kind" "$show"
done <<'TABLE'
no-window 1 made without a window and told to show it
no-window none made without a window
new 2 minimized (SW_SHOWMINIMIZED)
new 7 minimized, not activated (SW_SHOWMINNOACTIVE)
TABLE

# Nobody can answer: on a window station nobody sees, or with no display at all, there is no
# dialog and no wait, nothing installs, and stderr says why for each kind. HOW | the reason.
nobody_answers() {
  devices "$G" "$T"
  setup_tool installGantryScanner installQuennaCarver
  answer_tool not_ran=installGantryScanner not_ran=installQuennaCarver how="$1" "" "Could not show the question about Gantry Surface Scanner: $2
Could not show the question about Tarvex Carving Machine: $2"
}
test_case "a desktop nobody sees: no dialog, one line per kind" nobody_answers hidden "no desktop is visible to this process"
test_case "no display: no dialog, one line per kind with the system's reason" nobody_answers no-display "error ?* (?*)"

# The answer each way of answering gives, straight from the dialog.
modal_result() {
  local action=$1 expected=$2 prompt="Do you to install (Probe)?" shown result
  [ "$action" = long ] && action=enter prompt="Do you to install ($(printf 'Very Long Device Kind Name %.0s' $(seq 12)))?"
  (cd "$build" && timeout 300 "$WINE" confirm_probe.exe "$prompt" >"$work/probe" 2>/dev/null) &
  shown=$(cd "$build" && timeout 300 "$WINE" dialog_driver.exe answer "$action" 2>/dev/null | tr -d '\r')
  wait $!
  result=$(tr -d '\r' <"$work/probe")
  expect result "$result" "$expected" && expect shown "$shown" "Confirm|$prompt|&Yes,&No|default=6|icon=yes|centred|side-by-side"
}
for answer in "enter yes" "yes yes" "no no" "escape no" "close dismissed" "altf4 dismissed" "long yes"; do
  test_case "${answer% *} answers ${answer#* }" modal_result ${answer% *} ${answer#* }
done

# The dialog follows the display's DPI: at 192 it is about twice its size at 96. Each process
# reads the setting when it starts, so the running server and desktop may stay; a case that
# changes it puts 96 back when it ends, for the cases after it in its half.
logpixels() {
  "$WINE" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' /v LogPixels \
    /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
measure() {
  logpixels "$1"
  (cd "$build" && timeout 300 "$WINE" confirm_probe.exe "${2:-Do you to install (Probe)?}" >/dev/null 2>&1) &
  local probe=$!
  (cd "$build" && timeout 300 "$WINE" dialog_driver.exe measure 2>/dev/null | tr -d '\r' | head -1)
  wait "$probe"
}
height() { sed -n 's/.*yes=[0-9]*x\([0-9]*\).*/\1/p' <<<"$1"; }
twice_at_192() {
  local at96 at192
  when_finished logpixels 96
  at96=$(measure 96) at192=$(measure 192)
  awk -v a="$(height "$at96")" -v b="$(height "$at192")" 'BEGIN { exit !(a > 0 && b / a > 1.8 && b / a < 2.2) }' ||
    { echo "at 96 DPI: $at96; at 192 DPI: $at192"; return 1; }
}
test_case "the dialog at 192 DPI is drawn about twice as large as at 96" twice_at_192

# Any name as it is: an '&' is no access key, and a name without blanks wider than the screen
# is broken within the work area, at every DPI.
as_given() {
  local seen
  [ "$1" = 96 ] || when_finished logpixels 96
  seen=$(measure "$1" "$2")
  [[ $seen == *" inside=yes text=as-given|$2" ]] || { echo "$seen"; return 1; }
}
for dpi in 96 192; do
  test_case "at $dpi DPI, an '&': drawn as given, inside the work area" as_given "$dpi" "Do you to install (Camera & Load Analyzer)?"
  test_case "at $dpi DPI, 221 characters: drawn as given, inside the work area" as_given "$dpi" \
    "Do you to install ($(printf 'W%.0s' $(seq 200)))?"
done

summary "wine, the $USBOFFER_BITS-bit build, part $((${USBOFFER_SHARD%/*} + 1)) of ${USBOFFER_SHARD#*/}"
