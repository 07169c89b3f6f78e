#!/usr/bin/env bash
# Every release artifact, built reproducibly from a clean clone of the last commit: the Linux
# tarball, .deb and .rpm, the 32-bit and 64-bit Windows zips, and one SHA256SUMS for them all.
# Signed where keys are given, and nothing else changes then:
#   USBOFFER_SIGN_PKCS12          a PKCS#12 code-signing key: both exes are signed (SHA-256)
#                                 before they are zipped, and each signature is written beside
#                                 the packages as usboffer-<version>-win32.exe.p7s / -win64
#   USBOFFER_SIGN_PASSWORD_FILE   the file that holds its password (never on a command line)
#   USBOFFER_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamp server; none unless given
#   USBOFFER_GPG_KEY              a key in the signer's keyring: SHA256SUMS.asc, armoured
# Usage: scripts/release.sh OUTDIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: scripts/release.sh OUTDIR" >&2; exit 2; }
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
mkdir -p "$1"
out=$(cd "$1" && pwd)
pkcs12=${USBOFFER_SIGN_PKCS12:-} password=${USBOFFER_SIGN_PASSWORD_FILE:-}
timestamp=${USBOFFER_SIGN_TIMESTAMP_URL:-} gpg_key=${USBOFFER_GPG_KEY:-}
if [ -n "$pkcs12" ]; then
  [ -r "$pkcs12" ] || { echo "release: cannot read USBOFFER_SIGN_PKCS12 ($pkcs12)" >&2; exit 1; }
  [ -n "$password" ] && [ -r "$password" ] ||
    { echo "release: USBOFFER_SIGN_PASSWORD_FILE must name the file that holds the key's password" >&2; exit 1; }
  pkcs12=$(readlink -f "$pkcs12") password=$(readlink -f "$password")
fi

work=$(mktemp -d /tmp/usboffer-release-XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q --no-local "$top" "$work/src"
cd "$work/src"
commit=$(git log -1 --format=%h)
[ -z "$(git -C "$top" status --porcelain --untracked-files=no)" ] ||
  echo "release: uncommitted changes are left out; building $commit as committed"
version=$(sed -n 's/^project(usboffer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
echo "release: usboffer $version from $commit, into $out"
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DUSBOFFER_TESTS=OFF >/dev/null
cmake --build build -j "$jobs" >/dev/null
(cd build && cpack -G "TGZ;DEB;RPM" >/dev/null)
artifacts=(build/usboffer-"$version"-Linux.tar.gz build/usboffer_"$version"_*.deb build/usboffer-"$version"-*.rpm)

for system in win32 win64; do
  preset=windows dir=build-windows
  [ "$system" = win64 ] && preset=windows-x64 dir=build-windows-x64
  cmake --preset "$preset" -DUSBOFFER_TESTS=OFF >/dev/null
  cmake --build --preset "$preset" -j "$jobs" >/dev/null
  if [ -n "$pkcs12" ]; then
    # Signed in place before cpack zips it; the signature alone goes beside the packages, so
    # that anyone can attach it to their own rebuild and get the released exe.
    osslsigncode sign -pkcs12 "$pkcs12" -readpass "$password" -h sha256 ${timestamp:+-ts "$timestamp"} \
      -n usboffer -in "$dir/usboffer.exe" -out "$dir/usboffer.signed.exe" >/dev/null
    mv "$dir/usboffer.signed.exe" "$dir/usboffer.exe"
    rm -f "$out/usboffer-$version-$system.exe.p7s"
    osslsigncode extract-signature -in "$dir/usboffer.exe" -out "$out/usboffer-$version-$system.exe.p7s" >/dev/null
  fi
  cpack --preset "$preset" >/dev/null
  artifacts+=("$dir/usboffer-$version-$system.zip")
done

names=()
for artifact in "${artifacts[@]}"; do
  [ -f "$artifact" ] || { echo "release: $artifact was not made" >&2; exit 1; }
  cp "$artifact" "$artifact.sha256" "$out/"
  names+=("$(basename "$artifact")")
done
[ -n "$pkcs12" ] && names+=("usboffer-$version-win32.exe.p7s" "usboffer-$version-win64.exe.p7s")
(cd "$out" && sha256sum "${names[@]}" >SHA256SUMS)
rm -f "$out/SHA256SUMS.asc"
if [ -n "$gpg_key" ]; then
  gpg --batch --yes --quiet --local-user "$gpg_key" --armor --detach-sign --output "$out/SHA256SUMS.asc" "$out/SHA256SUMS"
fi

signed=()
[ -n "$pkcs12" ] && signed+=("both exes (Authenticode${timestamp:+, time-stamped})")
[ -n "$gpg_key" ] && signed+=("SHA256SUMS (SHA256SUMS.asc)")
if [ ${#signed[@]} -eq 0 ]; then
  echo "release: nothing signed (no USBOFFER_SIGN_PKCS12, no USBOFFER_GPG_KEY)"
else
  echo "release: signed $(printf '%s and ' "${signed[@]}" | sed 's/ and $//')"
fi
(cd "$out" && ls -1 "${names[@]}" SHA256SUMS $([ -n "$gpg_key" ] && echo SHA256SUMS.asc) | sed 's/^/  /')
