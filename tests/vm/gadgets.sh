# Sourced by the guest scripts of the emulated machine (copied into the shared folder).
# make_gadgets TABLE: one configfs gadget per line "BUS VENDOR PRODUCT REVISION [FUNCTIONS]" on
# the dummy_hcd bus of that number, with one interface, or two when FUNCTIONS is 2; then waits,
# with a bound, until the kernel has enumerated them all. Fails when one cannot be made or
# does not come.
make_gadgets() {
  local gadgets=/sys/kernel/config/usb_gadget bus vendor product revision functions g
  while read -r bus vendor product revision functions; do
    g=$gadgets/g$bus
    mkdir -p "$g/strings/0x409" "$g/configs/c.1/strings/0x409" "$g/functions/SourceSink.$bus" || return 11
    echo "0x$vendor" >"$g/idVendor" && echo "0x$product" >"$g/idProduct" && echo "0x$revision" >"$g/bcdDevice"
    echo "usboffer test $bus" >"$g/strings/0x409/product"
    echo "test" >"$g/configs/c.1/strings/0x409/configuration"
    ln -s "$g/functions/SourceSink.$bus" "$g/configs/c.1/" || return 12
    if [ "${functions:-1}" = 2 ]; then
      mkdir "$g/functions/Loopback.$bus" && ln -s "$g/functions/Loopback.$bus" "$g/configs/c.1/" || return 12
    fi
    echo "dummy_udc.$((bus - 1))" >"$g/UDC" || return 12
  done <"$1"
  # Enumeration takes its time; a device that never comes must not hang the run.
  local want have=0
  want=$(wc -l <"$1")
  for _ in $(seq 300); do
    have=$(ls /sys/bus/usb/devices | grep -c '^[0-9]*-1$')
    [ "$have" -ge "$want" ] && break
    sleep 0.1
  done
  echo "kernel: $(uname -r); $have of $want gadgets enumerated: $(ls /sys/bus/usb/devices | tr '\n' ' ')"
  [ "$have" -ge "$want" ] || return 13
}
