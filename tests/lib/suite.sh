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
# Whether it is inside one is read from the namespaces themselves (its own against PID 1's),
# never from an inherited variable: nothing may let a suite mount over the host's /sys.
enter_mount_namespace() {
  local own init
  own=$(readlink /proc/self/ns/mnt 2>/dev/null) init=$(readlink /proc/1/ns/mnt 2>/dev/null)
  [ -n "$own" ] && [ -n "$init" ] && [ "$own" != "$init" ] && return 0
  local why=
  if [ "$(id -u)" -ne 0 ]; then
    why="needs root for a private mount namespace"
  elif [ -z "$init" ]; then
    why="cannot read /proc/1/ns/mnt to tell whether this is a private mount namespace"
  elif ! why=$(unshare --mount --propagation private true 2>&1); then
    why="unshare --mount failed: ${why:-no reason given}"
  else
    exec unshare --mount --propagation private bash "$@"
  fi
  [ "${CI:-}" = true ] && { echo "FAIL: $why"; exit 1; }
  echo "SKIP: $why"
  exit 77
}
