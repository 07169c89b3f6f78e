#!/usr/bin/env bash
# What a user downloads, checked as a packager would: two clean clones of the last commit, in
# folders of other names and built at other times, give the same Linux binary, tarball and
# .deb, the same 32-bit and 64-bit exes and zips, bit for bit; each package's .sha256 checks
# out; the .deb passes lintian; the manual page renders cleanly.
# Usage: reproducible.sh   (from anywhere in the source tree)
set -u
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel) || exit 1
source "$top/tests/lib/suite.sh"
work=$(mktemp -d /tmp/usboffer-packages-XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "building $(git -C "$top" log -1 --format='%h (%cd)' --date=iso) twice, in two folders"

# build FOLDER: a clean clone, every package made from it.
build() {
  git clone -q --no-local "$top" "$1" || return 1
  (cd "$1" &&
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DUSBOFFER_TESTS=OFF >/dev/null &&
    cmake --build build -j "$(nproc)" >/dev/null && (cd build && cpack >/dev/null) &&
    for preset in windows windows-x64; do
      cmake --preset "$preset" -DUSBOFFER_TESTS=OFF >/dev/null && cmake --build --preset "$preset" -j "$(nproc)" >/dev/null &&
        cpack --preset "$preset" >/dev/null || exit 1
    done)
}
first=$work/first second=$work/a/second/clone-of-it
build "$first"
verdict "first clone built and packaged" $?
sleep 2  # another time of day: nothing may depend on it
build "$second"
verdict "second clone built and packaged" $?

artifacts=(build/usboffer build/usboffer-*-Linux.tar.gz build/usboffer_*.deb build-windows/usboffer.exe
  build-windows/usboffer-*-win32.zip build-windows-x64/usboffer.exe build-windows-x64/usboffer-*-win64.zip)
for pattern in "${artifacts[@]}"; do
  one=$(cd "$first" && ls $pattern 2>/dev/null) two=$(cd "$second" && ls $pattern 2>/dev/null)
  a=$(cd "$first" && sha256sum $one 2>/dev/null | cut -d' ' -f1) b=$(cd "$second" && sha256sum $two 2>/dev/null | cut -d' ' -f1)
  echo "${a:-missing}  ${one:-$pattern}"
  report "the same bit for bit: ${one:-$pattern}" "$([ -n "$a" ] && [ "$a" = "$b" ] || echo "  $a vs $b")"
done

for sums in "$first"/build*/*.sha256; do
  (cd "$(dirname "$sums")" && sha256sum -c --quiet "$(basename "$sums")")
  verdict "sha256sum -c $(basename "$sums")" $?
done

deb=$(ls "$first"/build/usboffer_*.deb)
lint=$(lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges')
report "lintian: no error and no warning" "$(lintian --fail-on error,warning "$deb" >/dev/null 2>&1 || printf '%s' "$lint" | sed 's/^/  /')"
page=$(ls "$first"/build/usboffer.1.gz)
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
report "man -l renders the page without warnings" \
  "$([ -z "$warnings" ] && [[ $rendered == *"EXIT STATUS"* ]] || printf '  %s\n' "$warnings")"

summary packages
