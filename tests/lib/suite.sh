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

# summary LABEL: the closing line, and a failing status when any case failed.
summary() {
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# enter_mount_namespace SCRIPT ARGS...: runs the script again inside a private mount
# namespace, where it may mount over /sys. Needs root; skips elsewhere, never under CI.
# Whether it is inside one is read from the namespaces themselves, never from an inherited
# variable, so that nothing can let a suite mount over the host's /sys: a process is in a
# private one when its mount namespace is not its parent's (unshare execs the script in place)
# and not PID 1's, where PID 1's can be read (a sandbox may hide it).
enter_mount_namespace() {
  local own parent init
  own=$(readlink /proc/self/ns/mnt 2>/dev/null)
  parent=$(readlink "/proc/$PPID/ns/mnt" 2>/dev/null)
  init=$(readlink /proc/1/ns/mnt 2>/dev/null)
  if [ -n "$own" ] && [ -n "$parent" ] && [ "$own" != "$parent" ] && [ "$own" != "${init:-none}" ]; then
    return 0
  fi
  local why=
  if [ "$(id -u)" -ne 0 ]; then
    why="needs root for a private mount namespace"
  elif [ -z "$own" ] || [ -z "$parent" ]; then
    why="cannot read the mount namespaces in /proc to tell whether this is a private one"
  elif ! why=$(unshare --mount --propagation private true 2>&1); then
    why="unshare --mount failed: ${why:-no reason given}"
  else
    exec unshare --mount --propagation private bash "$@"
  fi
  [ "${CI:-}" = true ] && { echo "FAIL: $why"; exit 1; }
  echo "SKIP: $why"
  exit 77
}
