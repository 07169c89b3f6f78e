# heartbeat LABEL: run in the background during a long wait, says every 30 s that the wait
# goes on, so that a slow step is never taken for a hung one; ends, with its sleep, on TERM.
# Sourced by the host's suites and by the emulated machine's scripts.
heartbeat() {
  heartbeat_begin=$(date +%s)
  trap 'kill "$heartbeat_sleep" 2>/dev/null; exit 0' TERM
  while :; do
    sleep 30 &
    heartbeat_sleep=$!
    wait "$heartbeat_sleep"
    echo "$1: still going after $(($(date +%s) - heartbeat_begin)) s"
  done
}
