# The Wine suite's runner (sourced by wine_suite.sh, after $build32, $build64 and $pty_drive):
# where each exe runs, the halves that share the cases side by side, and for one half a Wine
# prefix and a display of its own, in $WINEPREFIX and $DISPLAY, with $work for its files. A run
# without USBOFFER_BITS ends here, once its halves have; a half goes on to the cases.

source "$here/../lib/heartbeat.sh"

# Windows runs the 32-bit exe. It runs here only where this machine runs 32-bit code
# itself: through an emulator (binfmt qemu-i386) Wine's start-up alone takes many minutes.
# Elsewhere it runs in an emulated x86-64 machine whose kernel does, and the 64-bit build of
# the same sources runs here under wine64. USBOFFER_WINE32=native|vm|auto forces the choice;
# "none", for a developer's quick look, runs only the 64-bit build here (never under CI).
emulated=$(qemu_i386_emulator)
native32=false
runs_wine32_here && native32=true
case ${USBOFFER_WINE32:-auto} in
  native) where=native ;;
  vm) where=vm ;;
  auto) if $native32; then where=native; else where=vm; fi ;;
  none) [ "${CI:-}" != true ] || { echo "FAIL: USBOFFER_WINE32=none leaves the shipped 32-bit exe untested"; exit 1; }
    where=none ;;
  *) echo "USBOFFER_WINE32 is native, vm, auto or none"; exit 2 ;;
esac

# use_bits 32|64: the build and the Wine that runs it. Wine reads Unix file names in the
# locale's character set: folders named beyond ASCII need a UTF-8 one, which an emulated
# machine's bare environment does not set.
use_bits() {
  if [ "$1" = 32 ]; then
    build=$build32 WINE=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32 WINEARCH=win32
  else
    build=$build64 WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64 WINEARCH=win64
  fi
  export WINELOADER=$WINE WINESERVER WINEARCH WINEDEBUG=-all LC_ALL=C.UTF-8
}
# boot_prefix: a fresh prefix in $WINEPREFIX. On a loaded machine wineboot can give up waiting
# for its own services: once more, afresh.
boot_prefix() {
  heartbeat "preparing the Wine prefix" &
  local beat=$! attempt
  for attempt in 1 2; do
    timeout 1200 "$WINE" wineboot -i >/dev/null 2>&1 && { kill "$beat"; return 0; }
    echo "wineboot failed (attempt $attempt)"
    "$WINESERVER" -k >/dev/null 2>&1
    "$WINESERVER" -w
  done
  kill "$beat"
  return 1
}

# USBOFFER_CASE=list names the cases without a Wine start, as one run of the 64-bit build would.
listing && USBOFFER_BITS=64
# Without USBOFFER_BITS this run shares the cases out: two halves side by side, each with a
# Wine prefix and a display of its own (a case's devices and DPI belong to its prefix), since
# a case mostly waits on one Wine start after another. Their lines are marked "[32-bit 1 of 2]".
if [ -z "${USBOFFER_BITS:-}" ]; then
  # side_by_side BITS LABEL: both halves on the BITS build; one line for them, with the cases
  # that failed. One prefix is booted for both, and each copies it: a boot takes a minute in
  # the emulated machine, a copy seconds.
  side_by_side() {
    local parts part failures halves=()
    parts=$(mktemp -d /tmp/usboffer-wine-parts-XXXXXX)
    echo "[$1-bit] preparing a Wine prefix for both halves"
    if ! (use_bits "$1" && export WINEPREFIX=$parts/prefix && unset DISPLAY && boot_prefix && "$WINESERVER" -w); then
      rm -rf "$parts"
      report "$2" "  could not prepare a Wine prefix"
      return
    fi
    for part in 0 1; do
      ( USBOFFER_BITS=$1 USBOFFER_SHARD=$part/2 USBOFFER_PREFIX=$parts/prefix \
          "$here/wine_suite.sh" "$build32" "$build64" "$pty_drive" 2>&1
        echo $? >"$parts/$part.status" ) | tee "$parts/$part.log" | sed -u "s/^/[$1-bit $((part + 1)) of 2] /" &
      halves+=($!)
    done
    wait "${halves[@]}"
    failures=$(grep -h '^FAIL: ' "$parts"/*.log | sed 's/^/  /')
    for part in 0 1; do
      [ "$(cat "$parts/$part.status" 2>/dev/null)" = 0 ] || [ -n "$failures" ] ||
        failures="  half $((part + 1)) ended with status $(cat "$parts/$part.status" 2>/dev/null)"
    done
    rm -rf "$parts"
    report "$2" "$failures"
  }
  begin=$SECONDS
  if [ "$where" = native ]; then
    $native32 || { echo "FAIL: this machine cannot run 32-bit code itself${emulated:+ (only through an emulator)}"; exit 1; }
    echo "the 32-bit exe ($build32) under 32-bit Wine on this machine"
    side_by_side 32 "the 32-bit exe under 32-bit Wine"
  fi
  if [ "$where" = vm ]; then
    # The emulated machine keeps both cores busy, while the 64-bit halves here mostly wait on
    # their dialogs: the two go side by side.
    echo "the 32-bit exe ($build32) under 32-bit Wine in an emulated machine, beside the 64-bit build here"
    share=$(mktemp -d /tmp/usboffer-wine-vm-XXXXXX)
    # Memory for two prefixes and their displays; no input, as under CI (the guest's would be
    # its serial line, a terminal).
    ( "$here/../vm/run_vm.sh" -t 3000 -M 6144 "$share" \
        "cd '$PWD' && $([ -z "${USBOFFER_CASE:-}" ] || printf 'USBOFFER_CASE=%q ' "$USBOFFER_CASE")USBOFFER_WINE32=native \
        '$here/wine_suite.sh' '$build32' '$build64' '$pty_drive' </dev/null"
      echo $? >"$share.status" ) | tee "$share.log" &
    vm=$!
  fi
  if [ "$where" != native ]; then
    echo "the 64-bit build ($build64) of the same sources under wine64 on this machine"
    side_by_side 64 "the 64-bit build under wine64"
  fi
  if [ "$where" = vm ]; then
    wait "$vm"
    vm_status=$(cat "$share.status" 2>/dev/null)
    report "the 32-bit exe in the emulated machine" "$(grep -h 'FAIL: ' "$share.log" | sed 's/^/  /')$(
      [ "$vm_status" = 0 ] || printf '\n  status %s' "$vm_status")"
    rm -rf "$share" "$share.log" "$share.status"
  fi
  echo "wine took $((SECONDS - begin)) s"
  summary wine
  exit
fi
: "${USBOFFER_SHARD:=0/1}"
use_bits "$USBOFFER_BITS"
if ! listing; then
  for exe in usboffer.exe dialog_driver.exe confirm_probe.exe paths_test.exe process_rules_test.exe stand_in.exe; do
    [ -f "$build/$exe" ] || { echo "missing $build/$exe: build the Windows presets first"; exit 1; }
  done
  source "$here/../lib/wine_session.sh"
  wine_session wine
  if [ -n "${USBOFFER_PREFIX:-}" ]; then
    echo "display $DISPLAY; copying the Wine prefix"
    cp -a "$USBOFFER_PREFIX" "$WINEPREFIX" || exit 1
  else
    echo "display $DISPLAY; preparing a fresh Wine prefix"
    boot_prefix || exit 1
  fi
  "$WINESERVER" -p
  # Wine's desktop up, and kept up, before a case makes a window: it starts with the first window
  # made and is waited for a fixed time, which a busy machine outlasts.
  rm -f "$work/desktop-up"
  mark="Z:${work//\//\\}\\desktop-up"  # $work is no folder of the prefix: Wine's Z: drive
  "$WINE" "$build/dialog_driver.exe" hold-desktop "$mark" >/dev/null 2>&1 &
  for _ in $(seq 6000); do [ -e "$work/desktop-up" ] && break; sleep 0.1; done
  [ -e "$work/desktop-up" ] || { echo "FAIL: Wine's desktop did not come up in 10 minutes"; exit 1; }
else
  WINEPREFIX= work=
fi
