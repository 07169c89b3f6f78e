#!/usr/bin/env bash
# Boots a small emulated x86-64 machine on Debian's own kernel, runs one command in it and
# brings back what it printed and its exit code. The guest sees this machine's root
# read-only with a RAM overlay on top, so the programs installed here are what runs there,
# and SHARE_DIR at the same path, writable. No KVM is needed: QEMU emulates the CPU.
#
# Usage: run_vm.sh [-m "MODULE [PARAM=VALUE...]"]... [-t SECONDS] [-M MIB] SHARE_DIR COMMAND
#   -m  load a module of the guest kernel (with its dependencies) before COMMAND runs
#   -t  give up after SECONDS (default 600)
#   -M  the guest's memory in MiB (default 3072); three quarters of it hold what it writes
#   COMMAND runs under /bin/sh as root in SHARE_DIR, with /proc, /sys and /dev of its own;
#   the rest of this machine's tree, /tmp included, is there as it is here, writable in RAM.
#   What it prints is shown as it comes, each line marked "emulated machine |".
# run_vm.sh --prepare downloads and unpacks the kernel package into the cache.
# The cache is $USBOFFER_VM_CACHE, or build/vm-cache in the source tree.
set -u
here=$(cd "$(dirname "$0")" && pwd)
cache=${USBOFFER_VM_CACHE:-$here/../../build/vm-cache}
fail() { echo "run_vm: $*" >&2; exit 125; }

prepare() {
  [ -f "$cache/ready" ] && return 0
  local package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  [ -n "$package" ] || fail "cannot tell which kernel package linux-image-amd64 stands for (apt-get update?)"
  rm -rf "$cache" && mkdir -p "$cache" || fail "cannot create $cache"
  (cd "$cache" && apt-get download "$package" >/dev/null 2>&1) || fail "cannot download $package"
  dpkg -x "$cache"/"$package"_*.deb "$cache/root" || fail "cannot unpack $package"
  rm -f "$cache"/*.deb
  touch "$cache/ready"
}
if [ "${1-}" = --prepare ]; then
  prepare
  exit
fi

modules=() seconds=600 memory=3072
while getopts m:t:M: option; do
  case $option in
    m) modules+=("$OPTARG") ;;
    t) seconds=$OPTARG ;;
    M) memory=$OPTARG ;;
    *) fail "usage: run_vm.sh [-m MODULE...] [-t SECONDS] [-M MIB] SHARE_DIR COMMAND" ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 2 ] || fail "usage: run_vm.sh [-m MODULE...] [-t SECONDS] [-M MIB] SHARE_DIR COMMAND"
share=$(readlink -f "$1") command=$2
[ -d "$share" ] || fail "no folder $1 to share"
command -v qemu-system-x86_64 >/dev/null || fail "qemu-system-x86_64 missing (apt-get install qemu-system-x86)"
# Alone in the initramfs, it must need no library: Debian's busybox (not -static) boots no init.
[ -x /bin/busybox ] && ! ldd /bin/busybox >/dev/null 2>&1 ||
  fail "/bin/busybox is missing or not static (apt-get install busybox-static)"
command -v modinfo >/dev/null || fail "modinfo missing (apt-get install kmod)"
[ -f "$cache/ready" ] || fail "no kernel in $cache: run scripts/install-test-deps.sh or run_vm.sh --prepare"
kernel=$(ls "$cache"/root/boot/vmlinuz-* 2>/dev/null | head -1)
version=${kernel##*/vmlinuz-}
moddir=$cache/root/lib/modules/$version
[ -n "$version" ] && [ -d "$moddir" ] || fail "the kernel in $cache is incomplete; remove it and prepare again"

work=$(mktemp -d /tmp/usboffer-vm-XXXXXX) || fail "cannot create a work folder"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/initrd/bin" "$work/initrd/modules"

# Each module once, after what it depends on; the package has no modules.dep, but every
# module names its dependencies itself.
declare -A loaded=()
load_order=()
module_path() { find "$moddir" -name "$1.ko" -o -name "$(tr _ - <<<"$1").ko" -o -name "$(tr - _ <<<"$1").ko" | head -1; }
add_module() {
  local name=$1 params=${2-} path dependency
  [ -n "${loaded[$name]-}" ] && return 0
  path=$(module_path "$name")
  [ -n "$path" ] || fail "the guest kernel has no module $name"
  for dependency in $(modinfo -F depends "$path" | tr , ' '); do add_module "$dependency"; done
  loaded[$name]=1
  cp "$path" "$work/initrd/modules/"
  load_order+=("$(basename "$path") $params")
}
for name in virtio_pci 9pnet_virtio 9p overlay; do add_module "$name"; done
for spec in "${modules[@]}"; do add_module "${spec%% *}" "$([[ $spec == *" "* ]] && echo "${spec#* }")"; done
printf '%s\n' "${load_order[@]}" >"$work/initrd/modules/order"
printf '%s\n' "$command" >"$share/.vm-command"
rm -f "$share/.vm-output" "$share/.vm-status"
# The guest's one value from here, passed as a file rather than spliced into its script.
printf '%s' "$share" >"$work/initrd/share-path"

cp /bin/busybox "$work/initrd/bin/busybox"
cat >"$work/initrd/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc && mount -t sysfs sys /sys && mount -t devtmpfs dev /dev
share=$(cat /share-path)
while read -r module params; do insmod "/modules/$module" $params || echo "insmod $module failed"; done </modules/order
mkdir -p /host /rw /root
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 hostroot /host || echo "no host root"
mount -t tmpfs -o size=75% tmpfs /rw && mkdir -p /rw/upper /rw/work
mount -t overlay overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work /root || echo "no overlay"
for fs in proc:proc sysfs:sys devtmpfs:dev tmpfs:run; do mount -t "${fs%%:*}" "${fs%%:*}" "/root/${fs#*:}"; done
mkdir -p /root/dev/pts "/root$share" && mount -t devpts devpts /root/dev/pts
mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 share "/root$share" || echo "no share"
mount -t configfs configfs /root/sys/kernel/config 2>/dev/null
chroot /root /bin/sh -c 'cd "$1" && exec /bin/sh ./.vm-command' sh "$share" >"/root$share/.vm-output" 2>&1
echo $? >"/root$share/.vm-status"
sync
poweroff -f
INIT
chmod 755 "$work/initrd/init"
(cd "$work/initrd" && find . | /bin/busybox cpio -o -H newc 2>/dev/null | gzip -1 >"$work/initrd.gz") || fail "cannot pack the initramfs"

# TCG needs SMAP off to return to 32-bit user code (QEMU 7.2). The root spans several file
# systems whose inode numbers collide (/proc and /sys are both 1): remap them. QEMU reuses the
# code it translated only at the same addresses: without address randomisation a program
# started again (Wine, many times a case) maps its libraries where they were, and starts in
# a second rather than three to twelve.
# A whole machine in one process, whose time bounds (this one, and the cases' inside it) are
# meant for its own work: on a machine shared with other work it gets the processor first
# where it may (root: nice -10), or four busy loops beside it slow it eightfold. The bound
# is a safety net, times USBOFFER_TIME_SCALE on a machine far slower than usual.
priority=()
if nice -n -10 true 2>/dev/null; then priority=(nice -n -10); fi
scale=${USBOFFER_TIME_SCALE:-1}
[[ $scale =~ ^[1-9][0-9]*$ ]] || scale=1
timeout "$((seconds * scale))" "${priority[@]}" qemu-system-x86_64 -accel tcg,thread=multi -cpu max,-smap -smp 2 -m "$memory" \
  -nographic -no-reboot -kernel "$kernel" -initrd "$work/initrd.gz" \
  -append "console=ttyS0 quiet loglevel=3 panic=-1 norandmaps" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$share,mount_tag=share,security_model=none" </dev/null >"$work/console" 2>&1 &
qemu_pid=$!
# The guest writes its output straight into the shared folder: show it as it comes.
touch "$share/.vm-output"
tail -n +1 -F --pid="$qemu_pid" "$share/.vm-output" 2>/dev/null | sed -u 's/^/emulated machine | /' &
tail_pid=$!
wait "$qemu_pid"
qemu=$?
wait "$tail_pid" 2>/dev/null
if [ ! -f "$share/.vm-status" ]; then
  [ "$qemu" -eq 124 ] && echo "run_vm: the machine did not finish within $((seconds * scale)) s" >&2
  echo "run_vm: the machine ended without running the command; its console said:" >&2
  tail -20 "$work/console" >&2
  exit 125
fi
status=$(cat "$share/.vm-status")
rm -f "$share/.vm-command" "$share/.vm-output" "$share/.vm-status"
exit "$status"
