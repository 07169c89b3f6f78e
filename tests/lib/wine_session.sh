# wine_session NAME (sourced, after WINESERVER is set): a work folder of its own in $work,
# where $WINEPREFIX will be made, and an Xvfb display for the dialogs in $DISPLAY; the Wine
# server, the display and the folder all go when the script ends.
wine_session() {
  work=$(mktemp -d "/tmp/usboffer-$1-XXXXXX")
  export WINEPREFIX=$work/prefix
  trap 'wine_session_end' EXIT
  Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>"$work/display" >/dev/null 2>&1 &
  wine_session_xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$work/display")
}

wine_session_end() {
  "$WINESERVER" -k >/dev/null 2>&1
  kill "$wine_session_xvfb" 2>/dev/null
  rm -rf "$work"
}
