#!/usr/bin/env bash
# Installs, with apt-get and only when missing, what the test suites need; and Debian's
# kernel for the emulated machine, unpacked into a cache under the build tree.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
need() { [ -e "$1" ] || command -v "$1" >/dev/null 2>&1 || missing+=("$2"); }
need cmake cmake
# cmake only recommends a build tool, and --no-install-recommends would leave it out.
need make make
need g++ g++
need /usr/include/gtest/gtest.h libgtest-dev
need i686-w64-mingw32-g++ g++-mingw-w64-i686
need x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
need /usr/lib/wine/wine64 wine64
need /usr/lib/wine/wine wine32:i386
need /usr/bin/wine wine
need Xvfb xvfb
need /usr/include/benchmark/benchmark.h libbenchmark-dev
need clang++ clang
# libFuzzer's runtime for whichever clang the system has; ask the compiler where it would be.
if ! command -v clang++ >/dev/null 2>&1 || [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
  missing+=(libclang-rt-dev)
fi
need hyperfine hyperfine
need /usr/bin/time time
need unshare util-linux
# The packages: Depends from dpkg-shlibdeps, lintian, the manual page, clean clones.
need dpkg-shlibdeps dpkg-dev
need lintian lintian
need man man-db
need git git
# The emulated machine: QEMU, a static busybox for its first steps, modinfo to order modules.
need qemu-system-x86_64 qemu-system-x86
need /bin/busybox busybox-static
need modinfo kmod

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! tests/vm/run_vm.sh --prepare 2>/dev/null; then
  echo "fetching the kernel for the emulated machine"
  $sudo apt-get update -qq
  tests/vm/run_vm.sh --prepare
fi
