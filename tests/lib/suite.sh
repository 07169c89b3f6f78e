# Shared by the shell suites (sourced): PASS/FAIL lines with a closing count, and the
# private mount namespace that the suites over a simulated /sys run in.

passed=0
failed=0

# report NAME PROBLEMS: a PASS line when PROBLEMS is empty, else FAIL and the problems.
report() {
  if [ -z "$2" ]; then
    echo "PASS: $1"
    passed=$((passed + 1))
  else
    printf 'FAIL: %s\n%s\n' "$1" "${2%$'\n'}"
    failed=$((failed + 1))
  fi
}

# verdict NAME STATUS [DETAILS]: PASS when the exit status is 0, else FAIL with the details
# (by default the status itself).
verdict() {
  local details=${3-"exit status $2"}
  report "$1" "$([ "$2" -eq 0 ] || sed 's/^/  /' <<<"$details")"
}

# skip NAME REASON: a case that cannot run here, said the same way by every suite and
# counted in the closing line; test.sh repeats the reason in the stage's result.
skipped=0
skip() {
  echo "SKIP: $1: $2"
  skipped=$((skipped + 1))
}

# test_case NAME COMMAND [ARGS...]: one case. The suite's `fixture` function, when it has one,
# lays a fresh fixture first; the command runs in a subshell of its own, so that no setting,
# folder or variable of one case reaches the next, and passes by its exit status, its output
# being the problems shown when it fails. USBOFFER_CASE=PATTERN (a glob on the name) runs only
# the cases it matches, USBOFFER_CASE=list names every case and runs none; USBOFFER_SHARD=I/N
# runs every Nth case from the Ith (I from 0), so that N runs side by side share a suite's cases
# between them.
case_number=0
test_case() {
  local name=$1 output status
  shift
  if listing; then
    printf '%s\n' "$name"
    return 0
  fi
  case_number=$((case_number + 1))
  [ -z "${USBOFFER_SHARD:-}" ] || [ $(((case_number - 1) % ${USBOFFER_SHARD#*/})) -eq "${USBOFFER_SHARD%/*}" ] ||
    return 0
  [ -z "${USBOFFER_CASE:-}" ] || [[ $name == $USBOFFER_CASE ]] || return 0
  local begin=$SECONDS
  output=$(
    if declare -F fixture >/dev/null; then fixture || { echo "the fixture could not be laid"; exit 1; }; fi
    "$@" 2>&1
  )
  status=$?
  [ "$status" -eq 0 ] && output=
  [ "$status" -eq 0 ] || [ -n "$output" ] || output="exit status $status"
  report "$name" "$([ -z "$output" ] || sed 's/^/  /' <<<"$output")"
  [ $((SECONDS - begin)) -lt 10 ] || echo "  ($((SECONDS - begin)) s)"
  case_times+=("$((SECONDS - begin)) $name")
}
case_times=()

# when_finished COMMAND [ARGS...]: runs the command when the case ends, passed or failed, so that
# what the case changed beyond its fixture (a setting of a prefix its half keeps) never reaches
# the case after it. Each case runs in a subshell: its EXIT trap is its own.
when_finished() {
  finishers+=("$(printf '%q ' "$@")")
  trap 'for finisher in "${finishers[@]}"; do eval "$finisher" || echo "cleanup failed: $finisher"; done' EXIT
}
finishers=()

# expect WHAT GOT EXPECTED: prints a problem (and fails) when the two differ, byte for byte.
expect() {
  [ "$2" = "$3" ] && return 0
  printf '%s:\n%s\nexpected:\n%s\n' "$1" "$(printf '%s' "$2" | cat -A)" "$(printf '%s' "$3" | cat -A)"
  return 1
}

# listing: true when the run only names its cases (USBOFFER_CASE=list); a suite's own setup that
# needs root, a machine or a Wine prefix is skipped then.
listing() { [ "${USBOFFER_CASE:-}" = list ]; }

# summary LABEL: the closing line, and a failing status when any case failed.
summary() {
  listing && return 0
  if [ ${#case_times[@]} -gt 0 ]; then
    # Where a suite's time goes: the whole, and the slowest cases.
    printf '%s\n' "${case_times[@]}" | sort -rn | awk -v suite="$1" '
      { total += $1; if (NR <= 5) { s = $1; $1 = ""; slow = slow (NR > 1 ? "; " : "") substr($0, 2) " (" s " s)" } }
      END { printf "%s time: %d s in %d cases; slowest: %s\n", suite, total, NR, slow }'
  fi
  echo "$1: $passed passed, $failed failed$([ "$skipped" -eq 0 ] || echo ", $skipped skipped")"
  [ "$failed" -eq 0 ]
}

# qemu_i386_emulator: the binfmt entry that runs 32-bit x86 code through an emulator, when one
# is enabled; nothing otherwise.
qemu_i386_emulator() { grep -lsx enabled /proc/sys/fs/binfmt_misc/qemu-i386* 2>/dev/null | head -1; }

# runs_wine32_here: whether this machine runs the 32-bit Wine itself. Through an emulator
# Wine's start-up alone takes many minutes, so that does not count.
runs_wine32_here() {
  [ -z "$(qemu_i386_emulator)" ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

# prompt KIND: the Linux tool's question for KIND, as it stands on the terminal before the answer.
prompt() { printf 'Confirm: Do you to install (%s)? [Y/n] ' "$1"; }

# make_mounts_private: run inside a new mount namespace, makes every mount of it private, so
# that nothing the suite mounts reaches another namespace. Where / is a plain folder (a
# chroot), the mount that holds it is not shown and cannot be named: it is probed instead,
# and a suite that would pass its mounts on through it to the host does not start.
make_mounts_private() {
  mount --make-rprivate / 2>/dev/null && return 0
  local target probe leaked
  findmnt -rn -o TARGET | while read -r target; do
    mount --make-private "$(printf '%b' "$target")" 2>/dev/null
  done
  probe=$(mktemp -d /.usboffer-namespace-probe-XXXXXX) || { echo "cannot create a probe folder at /"; return 1; }
  if ! mount -t tmpfs -o size=4k usboffer-probe "$probe"; then
    rmdir "$probe"
    echo "cannot mount a tmpfs to probe the mount that holds /"
    return 1
  fi
  leaked=false
  grep -qF "${probe##*/}" "/proc/$PPID/mountinfo" 2>/dev/null && leaked=true
  umount "$probe" && rmdir "$probe"
  $leaked && { echo "/ is a plain folder on a mount shared with the host, which a namespace made here cannot make private (bind the root onto itself first: mount --bind ROOT ROOT)"; return 1; }
  return 0
}

# enter_mount_namespace SCRIPT ARGS...: runs the script again inside a private mount
# namespace, where it may mount over /sys. Needs root; skips elsewhere, never under CI.
# Whether it is inside one is read from the namespaces themselves, never from an inherited
# variable, so that nothing can let a suite mount over the host's /sys: a process is in a
# new one when its mount namespace is not its parent's (unshare execs the script in place)
# and not PID 1's, where PID 1's can be read (a sandbox may hide it).
enter_mount_namespace() {
  listing && return 0
  local own parent init why=
  own=$(readlink /proc/self/ns/mnt 2>/dev/null)
  parent=$(readlink "/proc/$PPID/ns/mnt" 2>/dev/null)
  init=$(readlink /proc/1/ns/mnt 2>/dev/null)
  if [ -n "$own" ] && [ -n "$parent" ] && [ "$own" != "$parent" ] && [ "$own" != "${init:-none}" ]; then
    why=$(make_mounts_private) && return 0
    why="no private mount namespace: $why"
  elif [ "$(id -u)" -ne 0 ]; then
    why="needs root for a private mount namespace"
  elif [ -z "$own" ] || [ -z "$parent" ]; then
    why="cannot read the mount namespaces in /proc to tell whether this is a private one"
  elif ! why=$(unshare --mount --propagation unchanged true 2>&1); then
    why="unshare --mount failed: ${why:-no reason given}"
  else
    # Unchanged: where / is no mount point, "private" fails; the new namespace makes itself so.
    exec unshare --mount --propagation unchanged bash "$@"
  fi
  [ "${CI:-}" = true ] && { echo "FAIL: $why"; exit 1; }
  echo "SKIP: $why"
  exit 77
}
