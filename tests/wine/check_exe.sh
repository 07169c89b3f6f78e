#!/usr/bin/env bash
# What the shipped 32-bit exe must be, read from the file itself: a console program
# for i386 that needs only DLLs every Windows has, carries its manifest and version,
# stays small, and ships in the zip with the README.
# Usage: check_exe.sh BUILD_DIR
set -u
build=$1
exe=$build/usboffer.exe
headers=$(i686-w64-mingw32-objdump -p "$exe" 2>&1)
source "$(dirname "$0")/../lib/suite.sh"
check() { eval "$2"; verdict "$1" $?; }

check "32-bit i386 PE" 'grep -q "file format pei-i386" <<<"$headers"'
check "console subsystem" 'grep -qE "^Subsystem\s+00000003" <<<"$headers"'
imports=$(grep -oP "DLL Name: \K\S+" <<<"$headers" | tr '[:upper:]' '[:lower:]' | sort -u | tr '\n' ' ')
echo "imports: $imports"
# Imports are resolved before main can restrict the DLL search: each must be a KnownDLL, or
# (comctl32) redirected by the manifest, or one planted beside the exe would load first.
check "only system DLLs" '! grep -qvxE "(kernel32|user32|gdi32|setupapi|msvcrt|comctl32|advapi32)\.dll" <(tr " " "\n" <<<"$imports" | grep .)'
size=$(stat -c %s "$exe")
echo "size: $size bytes"
# 243 KB before paths were handled wide; the C++ runtime's wide strings add about 40 KB.
check "under 320 KB" '[ "$size" -lt 327680 ]'
check "asInvoker manifest with common controls 6" 'grep -q asInvoker "$exe" && grep -q Microsoft.Windows.Common-Controls "$exe"'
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
