#!/usr/bin/env bash
# The suites' private mount namespace where / is a plain folder, as in a chroot that
# debootstrap made: a small root built here from this machine's programs. The suite must get
# its namespace there and nothing it mounts may reach the namespace outside; where the mount
# that holds / is shared with the outside, it must not start, and must say why.
# Usage: namespace_in_chroot.sh   (as root)
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/suite.sh"
enter_mount_namespace "$0" "$@"

# The jail is a plain folder on a tmpfs of this namespace's own, whose propagation the test
# sets: private first, then shared with the jail's namespaces (never with the host's).
base=$(mktemp -d /tmp/usboffer-jail-XXXXXX)
mount -t tmpfs -o size=256m usboffer-jail "$base" && mount --make-private "$base" || exit 1
jail=$base/root
mkdir "$jail"
trap 'umount "$jail/proc" 2>/dev/null; umount "$base"; rmdir "$base"' EXIT
for program in bash unshare mount umount findmnt mktemp grep readlink id rmdir true; do
  path=$(type -P "$program") || { echo "FAIL: $program is missing"; exit 1; }
  cp -L --parents "$path" "$jail/"
  for lib in $(ldd "$path" | grep -oE '/[^ ]+'); do cp -L --parents "$lib" "$jail/"; done
done
mkdir -p "$jail/proc" "$jail/tmp" "$jail/suite/lib" "$jail/target"
[ -e "$jail/bin" ] || ln -s usr/bin "$jail/bin"
mkdir "$jail/dev" && mknod -m 666 "$jail/dev/null" c 1 3 || exit 1
cp "$here/lib/suite.sh" "$jail/suite/lib/"
# A suite in the jail: it enters its namespace and mounts over a folder of the jail's root.
cat >"$jail/suite/inner.sh" <<'INNER'
source /suite/lib/suite.sh
enter_mount_namespace "$0" "$@"
mount -t tmpfs inner /target && grep -q ' /target ' /proc/self/mountinfo && echo "mounted inside"
INNER
mount -t proc proc "$jail/proc" || exit 1
inner() { CI=$1 chroot "$jail" /bin/bash /suite/inner.sh 2>&1; }
leaked() { grep -qF "$jail/target" /proc/self/mountinfo; }

plain_folder() {
  local out rc
  out=$(inner true)
  rc=$?
  [ "$rc" -eq 0 ] && [[ $out == *"mounted inside"* ]] && ! leaked ||
    { echo "exit $rc; $out; $(leaked && echo "the mount reached the namespace outside")"; return 1; }
}
test_case "a chroot whose / is a plain folder: the suite gets its namespace, its mounts stay there" plain_folder

# The mount that holds the jail's / now passes mounts on to this namespace: it must refuse.
mount --make-shared "$base" || exit 1
# CI: what CI is set to (true, or empty for unset), and so how the suite must refuse.
shared_mount() {
  local ci=$1 out rc expected word
  out=$(inner "$ci")
  rc=$?
  if [ "$ci" = true ]; then expected=1 word=FAIL; else expected=77 word=SKIP; fi
  [ "$rc" -eq "$expected" ] && [[ $out == "$word: no private mount namespace: / is a plain folder on a mount shared"* ]] &&
    [[ $out != *"mounted inside"* ]] && ! leaked ||
    { echo "exit $rc; $out; $(leaked && echo "the mount reached the namespace outside")"; return 1; }
}
test_case "a chroot on a shared mount, CI=true: no suite starts, exit 1 with the reason" shared_mount true
test_case "a chroot on a shared mount, CI unset: no suite starts, exit 77 with the reason" shared_mount ""
summary namespace-in-chroot
