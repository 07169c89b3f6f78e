# heartbeat LABEL: run in the background during a long wait, says every 30 s that the wait
# goes on, so that a slow step is never taken for a hung one. It ends, with its sleep, on TERM
# or once the script that started it has ended, so that a suite leaving early never leaves
# it printing. Sourced by the host's suites and by the emulated machine's scripts.
heartbeat() {
  heartbeat_begin=$(date +%s)
  heartbeat_owner=$$
  trap 'kill "$heartbeat_sleep" 2>/dev/null; exit 0' TERM
  while :; do
    sleep 30 &
    heartbeat_sleep=$!
    wait "$heartbeat_sleep"
    kill -0 "$heartbeat_owner" 2>/dev/null || exit 0
    echo "$1: still going after $(($(date +%s) - heartbeat_begin)) s"
  done
}
