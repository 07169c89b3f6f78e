#!/usr/bin/env bash
# What the shipped 32-bit exe must be, read from the file itself: a console program
# for i386 that needs only DLLs every Windows has, carries its manifest and version,
# stays small, and ships in the zip with the README; and what both exes need of Windows.
# Usage: check_exe.sh BUILD_DIR [BUILD_DIR_64]
set -u
build=$1
exe=$build/usboffer.exe
headers=$(i686-w64-mingw32-objdump -p "$exe" 2>&1)
source "$(dirname "$0")/../lib/suite.sh"
# check NAME CONDITION: one case, the condition a shell command over the variables above.
check() { test_case "$1" eval "$2"; }

check "32-bit i386 PE" 'grep -q "file format pei-i386" <<<"$headers"'
check "console subsystem" 'grep -qE "^Subsystem\s+00000003" <<<"$headers"'
imports=$(grep -oP "DLL Name: \K\S+" <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
echo "imports: $imports"
# Imports are resolved before main can restrict the DLL search: each must be a KnownDLL, or
# one planted beside the exe would load first.
check "only system DLLs" \
  '! grep -qvxE "(kernel32|setupapi|msvcrt|advapi32)\.dll" <(tr " " "\n" <<<"$imports" | grep .)'
# Windows 7 SP1 is the oldest Windows the exe runs on: the header says so, so that an older one
# refuses it with its own message, and every call it imports exists there.
table=$(dirname "$0")/../../src/platform/windows/window_calls.cc
check "the table of window calls is read" '[ "$(grep -cP "^\s*CALL\((user32|gdi32), \w+" "$table")" -gt 20 ]'
# calls OBJDUMP FILE: "dll Name" for each call the exe imports: by its import table, and from the
# table of window calls it binds at their first use.
calls() {
  {
    "$1" -p "$2" | awk '/DLL Name:/ { dll = tolower($3); next } /^\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_]/ && dll { print dll, $3 }'
    grep -oP '^\s*CALL\(\K(user32|gdi32), \w+' "$table" | sed 's/, /.dll /'
  } | sort -u
}
for pair in "i686-w64-mingw32-objdump $exe" ${2:+"x86_64-w64-mingw32-objdump $2/usboffer.exe"}; do
  dump=${pair%% *} file=${pair#* }
  bits=32
  [[ $dump == x86_64* ]] && bits=64
  # The window DLLs load when a question or the closing line is due, not with the exe: user32
  # and gdi32 are bound call by call from the layer's own table, comctl32 looked up by name.
  check "$bits-bit: no window DLL in the import table" \
    '! "$dump" -p "$file" | grep -iE "DLL Name: (user32|gdi32|comctl32)\.dll"'
  check "$bits-bit PE header: Windows 6.1 (7) as OS and subsystem version" \
    '"$dump" -p "$file" | grep -qzP "MajorOSystemVersion\t6\nMinorOSystemVersion\t1\n(.*\n)*MajorSubsystemVersion\t6\nMinorSubsystemVersion\t1\n"'
  newer=$(comm -23 <(calls "$dump" "$file") <(grep -v '^#' "$(dirname "$0")/windows7_imports.txt" | sort -u))
  check "$bits-bit exe imports only calls Windows 7 SP1 has" '[ -z "$newer" ] || { echo "not in windows7_imports.txt: $newer"; false; }'
done
size=$(stat -c %s "$exe")
echo "size: $size bytes"
# 243 KB before paths were handled wide; the C++ runtime's wide strings add about 40 KB, and the
# installer's own environment (the system's values, PATH's folders judged) about 14 KB.
check "under 344 KB" '[ "$size" -lt 352256 ]'
check "manifest: requireAdministrator, common controls 6, Windows 7 to 11" \
  'grep -q "level=\"requireAdministrator\"" "$exe" && grep -q Microsoft.Windows.Common-Controls "$exe" &&
   [ "$(grep -ao "supportedOS Id=\"{[0-9a-f-]*}\"" "$exe" | sort | tr -d "\n")" = "$(printf "supportedOS Id=\"{%s}\"" 1f676c76-80e1-4239-95bb-83d0f6d0da78 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a)" ]'
check "manifest: per-monitor DPI awareness, long paths" 'grep -q "PerMonitorV2, system" "$exe" && grep -qE "longPathAware[^>]*>true" "$exe"'
# The project's version is the one source of the exe's version, its manifest and the zip's name.
version=$(grep -oP '^CMAKE_PROJECT_VERSION:STATIC=\K.*' "$build/CMakeCache.txt")
echo "project version: $version"
utf16() { sed 's/./&\\x00/g; s/[()]/\\&/g' <<<"$1"; }
check "version resource carries $version" 'grep -qaP "$(utf16 FileVersion)(\\x00)+$(utf16 "$version")" "$exe"'
zip=$(cd "$build" && pwd)/usboffer-$version-win32.zip
copyright=$(grep -m1 '^Copyright ' "$(dirname "$0")/../../LICENSE")
check "Properties show the company and the licence's copyright line" \
  'grep -qaP "$(utf16 CompanyName)(\\x00)+$(utf16 "usboffer contributors")" "$exe" &&
   grep -qaP "$(utf16 LegalCopyright)(\\x00)+$(utf16 "$copyright")" "$exe"'
check "the zip holds the very exe that was built (and tested, and signed)" \
  'cmp -s "$exe" <(cd "$(mktemp -d)" && cmake -E tar xf "$zip" usboffer.exe && cat usboffer.exe)'
check "manifest says $version.0 for x86" 'grep -qazE "version=\"$version\.0\"[[:space:]]+processorArchitecture=\"x86\"" "$exe"'
check "usboffer-$version-win32.zip with the exe, the README and the licence at its root" \
  '[ "$(cmake -E tar tf "$zip" 2>/dev/null | sort | tr "\n" " ")" = "LICENSE README.md usboffer.exe " ]'
check "usboffer-$version-win32.zip.sha256 checks out" '(cd "$build" && sha256sum -c --quiet "$(basename "$zip").sha256")'
check "no link time in the PE header" 'grep -qE "^Time/Date\s+Thu Jan  1 00:00:00 1970" <<<"$headers"'

summary exe
