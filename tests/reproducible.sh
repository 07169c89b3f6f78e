#!/usr/bin/env bash
# What a user downloads, checked as a packager and a careful user would: scripts/release.sh,
# run from two clean clones of the last commit in folders of other names and at other times,
# once with throwaway signing keys and once without, gives the same Linux packages bit for bit;
# the signed exes minus their signatures are the unsigned rebuilds, and the published
# signatures attached to the rebuilds are the signed exes; SHA256SUMS and its signature check
# out; lintian and rpmlint find nothing; the manual page renders cleanly; the password is
# nowhere in what was printed or published.
# The second release is built by an ordinary account, as a packager's own would be: its tarball
# must still unpack as root's. The first is built under umask 000, the second under 002 (many
# distributions' default for accounts with a group of their own): modes are the packages' own.
# Usage: reproducible.sh   (from anywhere in the source tree; as root)
set -u
top=$(git -C "$(dirname "$0")" rev-parse --show-toplevel) || exit 1
source "$top/tests/lib/suite.sh"
source "$top/tests/lib/throwaway_keys.sh"
work=$(mktemp -d /tmp/usboffer-packages-XXXXXX)
trap 'rm -rf "$work"' EXIT
keys=$work/keys
throwaway_keys "$keys" || { echo "FAIL: could not make throwaway keys"; exit 1; }
export GNUPGHOME=$keys/gnupg
echo "releasing $(git -C "$top" log -1 --format='%h (%cd)' --date=iso) twice, in two folders: signed, then not"

# release UMASK CLONE OUT [VAR=VALUE...]: a clean clone's own release script under UMASK, its
# output kept; as the account $as_user names when it is set, in a clone of its own (root's tree,
# wherever it lies, may be closed to it).
as_user=
release() {
  local mask=$1 clone=$2 out=$3 run=()
  shift 3
  umask "$mask"
  git clone -q --no-local "$top" "$clone" || return 1
  if [ -n "$as_user" ]; then
    run=(setpriv --reuid="$as_user" --regid="$as_user" --clear-groups env HOME="$work/home")
    mkdir -p "$work/home" "$out" && chown -R "$as_user:$as_user" "$work/home" "$out" "$clone" && chmod 755 "$work" ||
      return 1
  fi
  (cd "$clone" && "${run[@]}" env "$@" scripts/release.sh "$out") >"$out.log" 2>&1
  local status=$?
  umask 022
  sed 's/^/  /' "$out.log"
  return "$status"
}
signed=$work/signed unsigned=$work/unsigned
# The two releases are every case's fixture: made once, their logs shown as they are.
release 000 "$work/first" "$signed" USBOFFER_SIGN_PKCS12="$keys/signer.p12" \
  USBOFFER_SIGN_PASSWORD_FILE="$keys/password" USBOFFER_GPG_KEY="$(cat "$keys/gpg-key")"
signed_status=$?
sleep 2  # another time of day: nothing may depend on it
as_user=4242
release 002 "$work/a/second/clone-of-it" "$unsigned"
unsigned_status=$?
as_user=
test_case "a release with keys" expect "release.sh's status" "$signed_status" 0
test_case "a release without keys" expect "release.sh's status" "$unsigned_status" 0
nothing_signed() {
  [ "$(grep -c '^release: nothing signed' "$unsigned.log")" -eq 1 ] && ! ls "$unsigned"/*.p7s "$unsigned"/*.asc >/dev/null 2>&1 ||
    { cat "$unsigned.log"; return 1; }
}
test_case "without keys it says in one line that nothing was signed" nothing_signed

sums_check_out() {
  cd "$1" && sha256sum -c --quiet SHA256SUMS && for sums in *.sha256; do sha256sum -c --quiet "$sums" || return 1; done
}
for out in "$signed" "$unsigned"; do
  test_case "sha256sum -c SHA256SUMS and each .sha256 ($(basename "$out"))" sums_check_out "$out"
done
every_package_summed() {
  expect "SHA256SUMS lists" "$(cut -d' ' -f3 "$signed/SHA256SUMS" | sort | tr '\n' ' ')" \
    "$(cd "$signed" && ls *.tar.gz *.deb *.rpm *.zip *.p7s | sort | tr '\n' ' ')"
}
test_case "SHA256SUMS covers every package and signature" every_package_summed
test_case "gpg --verify SHA256SUMS.asc SHA256SUMS" gpg --batch --verify "$signed/SHA256SUMS.asc" "$signed/SHA256SUMS"
altered_not_covered() {
  cp "$signed/SHA256SUMS" "$work/altered" && sed -i '1s/^./x/' "$work/altered" || return 1  # x: never a hex digit, so always a change
  ! gpg --batch --verify "$signed/SHA256SUMS.asc" "$work/altered" 2>&1
}
test_case "the signature does not cover an altered SHA256SUMS" altered_not_covered

same_bits() {
  local pattern=$1 a b
  a=$(cd "$signed" && sha256sum $pattern 2>/dev/null | cut -d' ' -f1) b=$(cd "$unsigned" && sha256sum $pattern 2>/dev/null | cut -d' ' -f1)
  [ -n "$a" ] && [ "$a" = "$b" ] || { echo "$a vs $b"; return 1; }
}
for pattern in 'usboffer-*-Linux.tar.gz' 'usboffer_*.deb' 'usboffer-*.rpm'; do
  one=$(cd "$signed" && ls $pattern 2>/dev/null)
  sum=$(cd "$signed" && sha256sum $pattern 2>/dev/null | cut -d' ' -f1)
  echo "${sum:-missing}  ${one:-$pattern}"
  test_case "the same bit for bit: ${one:-$pattern}" same_bits "$pattern"
done

# Whoever built it, root unpacks what root owns: no account may put a script beside the tool.
root_owns_tarball() {
  local listing
  listing=$(tar --numeric-owner -tvzf "$(ls "$unsigned"/usboffer-*-Linux.tar.gz)") || return 1
  [ -n "$listing" ] && ! grep -v ' 0/0 ' <<<"$listing" || { echo "not root's:"; grep -v ' 0/0 ' <<<"$listing"; return 1; }
}
test_case "the tarball an ordinary account built: every entry root's (0/0)" root_owns_tarball

# The tarball's bytes must not hang on the order a file system lists a folder: each folder's
# entries come in name order (bytewise), as tar --sort=name lays them. Both builds here list
# their folders alike, so the bit-for-bit case cannot see that order left to the file system.
tarball_in_name_order() {
  local listing
  listing=$(tar -tzf "$(ls "$unsigned"/usboffer-*-Linux.tar.gz)") || return 1
  LC_ALL=C awk '{
    path = $0; sub(/\/$/, "", path); parent = path; sub(/\/[^\/]*$/, "", parent)
    if (parent == path) parent = ""
    name = substr(path, length(parent) + 1)
    if ((parent in last) && last[parent] >= name) { print "in " parent ": " last[parent] " before " name; bad = 1 }
    last[parent] = name
  } END { exit bad }' <<<"$listing"
}
test_case "the tarball: each folder's entries in name order" tarball_in_name_order

# Built under umask 000, no package holds a folder or file that a group or other account may
# write: once root unpacks it, nobody could put a script beside the tool.
writable_by_others() {
  local listing=$1
  grep -E '^.{5}w|^.{8}w' <<<"$listing"
}
modes_are_the_packages() {
  local found=
  found+=$(writable_by_others "$(tar -tvzf "$(ls "$signed"/usboffer-*-Linux.tar.gz)")")
  found+=$(writable_by_others "$(dpkg-deb -c "$(ls "$signed"/usboffer_*.deb)")")
  found+=$(writable_by_others "$(rpm -qlvp "$(ls "$signed"/usboffer-*.rpm)" 2>/dev/null)")
  local zip
  for zip in "$signed"/*.zip; do
    found+=$(python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    if i.external_attr >> 16 & 0o022: print(oct(i.external_attr >> 16), sys.argv[1], i.filename)' "$zip")
  done
  [ -z "$found" ] || { echo "writable by a group or others:"; echo "$found"; return 1; }
}
test_case "built under umask 000: nothing in a package a group or others may write" modes_are_the_packages

# The Windows exes: unsigned, the rebuild is the released exe minus its signature; with the
# published signature attached, it is the released exe byte for byte.
unzipped() { mkdir -p "$2" && (cd "$2" && cmake -E tar xf "$1" usboffer.exe) && echo "$2/usboffer.exe"; }
stripped_is_rebuild() {
  osslsigncode remove-signature -in "$released" -out "$work/$system/stripped.exe" >/dev/null &&
    cmp "$work/$system/stripped.exe" "$rebuilt"
}
attached_is_released() {
  osslsigncode attach-signature -sigin "$signature" -CAfile "$keys/ca.pem" -in "$rebuilt" \
    -out "$work/$system/attached.exe" >/dev/null && cmp "$work/$system/attached.exe" "$released"
}
# A rebuild that differs in one byte must not pass as the released exe.
tampered_is_not_released() {
  cp "$rebuilt" "$work/$system/tampered.exe"
  printf '\x01' | dd of="$work/$system/tampered.exe" bs=1 seek=4096 conv=notrunc status=none
  osslsigncode attach-signature -sigin "$signature" -in "$work/$system/tampered.exe" \
    -out "$work/$system/tampered-attached.exe" >/dev/null 2>&1
  ! cmp -s "$work/$system/tampered-attached.exe" "$released" &&
    ! osslsigncode verify -CAfile "$keys/ca.pem" -in "$work/$system/tampered-attached.exe" >/dev/null 2>&1
}
for system in win32 win64; do
  released=$(unzipped "$(ls "$signed"/usboffer-*-"$system".zip)" "$work/$system/released")
  rebuilt=$(unzipped "$(ls "$unsigned"/usboffer-*-"$system".zip)" "$work/$system/rebuilt")
  signature=$(ls "$signed"/usboffer-*-"$system".exe.p7s)
  echo "$(sha256sum <"$released" | cut -d' ' -f1)  $system exe, signed; $(sha256sum <"$rebuilt" | cut -d' ' -f1) unsigned"
  test_case "$system: osslsigncode verify against the throwaway CA" osslsigncode verify -CAfile "$keys/ca.pem" -in "$released"
  test_case "$system: the signed exe minus its signature is the unsigned rebuild" stripped_is_rebuild
  test_case "$system: the published signature attached to the rebuild is the released exe" attached_is_released
  test_case "$system: a rebuild one byte off, with the signature attached, is not the released exe" tampered_is_not_released
done

password=$(cat "$keys/password")
test_case "the key's password is in nothing printed or published" \
  eval '! grep -rlF "$password" "$signed.log" "$unsigned.log" "$signed" "$unsigned"'

deb=$(ls "$signed"/usboffer_*.deb)
lintian_clean() { lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges'; return "${PIPESTATUS[0]}"; }
test_case "lintian: no error and no warning" lintian_clean
rpm=$(ls "$signed"/usboffer-*.rpm)
rpmlint_clean() {
  local lint
  lint=$(rpmlint -c "$top/resources/rpmlint.toml" "$rpm" 2>&1)
  grep -q ' 0 errors, 0 warnings' <<<"$lint" || { grep -E ': [EW]: |errors' <<<"$lint"; return 1; }
}
test_case "rpmlint: no error and no warning" rpmlint_clean
echo "rpm Requires: $(rpm -qp --requires "$rpm" 2>/dev/null | grep -v '^rpmlib(' | tr '\n' ' ')"
rpm_contents() {
  local files requires
  files=$(rpm -qlp "$rpm" 2>/dev/null)
  requires=$(rpm -qp --requires "$rpm" 2>/dev/null | grep -v '^rpmlib(' | tr '\n' ' ')
  grep -qx /usr/bin/usboffer <<<"$files" && grep -qx /usr/share/man/man1/usboffer.1.gz <<<"$files" &&
    grep -qx /usr/share/doc/usboffer/LICENSE <<<"$files" && [[ $requires == *"libc.so.6"* ]] ||
    { printf '%s\n' $files "requires: $requires"; return 1; }
}
test_case "rpm -qlp: the tool, its manual page and licence; Requires from the binary" rpm_contents
rpm_stamp() {
  grep -q '^Build Host  : reproducible$' <<<"$(rpm -qpi "$rpm" 2>/dev/null)" &&
    [ "$(rpm -qp --queryformat '%{BUILDTIME}' "$rpm")" = "$(git -C "$top" log -1 --format=%ct)" ] ||
    { rpm -qpi "$rpm" 2>/dev/null | grep -E '^Build (Host|Date)'; return 1; }
}
test_case "rpm: no build host, built at the last commit's time" rpm_stamp

man_renders() {
  local page warnings rendered
  page=$(mktemp --suffix=.1.gz -p "$work")
  tar -xzOf "$(ls "$signed"/usboffer-*-Linux.tar.gz)" --wildcards '*/usboffer.1.gz' >"$page"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  rendered=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  [ -z "$warnings" ] && [[ $rendered == *"EXIT STATUS"* ]] || { printf '%s\n' "$warnings"; return 1; }
}
test_case "man -l renders the page without warnings" man_renders

summary packages
