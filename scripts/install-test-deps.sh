#!/usr/bin/env bash
# Installs, with apt-get and only when missing, what the given test stages need (all of them
# when none is given); and, for the stages that boot the emulated machine, Debian's kernel,
# unpacked into a cache under the build tree.
# Usage: install-test-deps.sh [STAGE...]   (stages as in scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(unit asan fuzz bench exe wine kernel-usb wine-usb packages)
wants() { local s; for s in "${stages[@]}"; do [[ " $* " == *" $s "* ]] && return 0; done; return 1; }

missing=()
# need FILE-OR-COMMAND PACKAGE: a path is looked for as a file, a bare name as a command only
# (the source tree has a cmake/ folder, which is no cmake).
need() {
  if [[ $1 == /* ]]; then [ -e "$1" ]; else command -v "$1" >/dev/null 2>&1; fi ||
    [[ " ${missing[*]} " == *" $2 "* ]] || missing+=("$2")
}
need cmake cmake
# cmake only recommends a build tool, and --no-install-recommends would leave it out.
need make make
need g++ g++
if wants unit asan bench wine kernel-usb; then
  need /usr/include/gtest/gtest.h libgtest-dev
  need unshare util-linux
  need /usr/bin/time time
  # cmake --install and cpack in the unit tests: Depends from dpkg-shlibdeps, which reads
  # the binary with file(1); the manual page.
  need dpkg-shlibdeps dpkg-dev
  need file file
  need man man-db
  # The terminal cases: root's shells as administrators reach them, and another job meanwhile.
  need su util-linux
  need sudo sudo
  need zsh zsh
  need mksh mksh
  need ksh ksh
  need /bin/busybox busybox-static  # its ash; static, as the emulated machine needs it
  need yash yash
  need fish fish
  need tcsh tcsh
  need screen screen
  need /usr/sbin/sshd openssh-server
  need ssh openssh-client
  need less less
  need pgrep procps
  # What a user's environment could make root's interpreters run.
  need /usr/bin/python3 python3-minimal
fi
if wants fuzz; then
  need clang++ clang
  # libFuzzer's runtime for whichever clang the system has; ask the compiler where it would be.
  if ! command -v clang++ >/dev/null 2>&1 || [ ! -e "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; then
    missing+=(libclang-rt-dev)
  fi
fi
if wants bench; then
  need /usr/include/benchmark/benchmark.h libbenchmark-dev
  need hyperfine hyperfine
fi
if wants exe wine wine-usb packages bench; then
  need i686-w64-mingw32-g++ g++-mingw-w64-i686
  need x86_64-w64-mingw32-g++ g++-mingw-w64-x86-64
fi
if wants bench; then
  need file file
  need /usr/lib/wine/wine64 wine64
  need /usr/bin/wine wine
  need Xvfb xvfb
fi
if wants wine wine-usb; then
  need /usr/lib/wine/wine64 wine64
  need /usr/lib/wine/wine wine32:i386
  need /usr/bin/wine wine
  need Xvfb xvfb
  # The signed exe, with a throwaway key.
  need osslsigncode osslsigncode
  # A French locale, for the system's texts in another language.
  need /usr/share/i18n/locales/fr_FR locales
  need openssl openssl
fi
# The emulated machine: QEMU, a static busybox for its first steps, modinfo to order modules.
# The Wine suite boots it where this machine runs no 32-bit code.
vm=false
if wants kernel-usb wine-usb wine; then
  vm=true
  need qemu-system-x86_64 qemu-system-x86
  need /bin/busybox busybox-static
  need modinfo kmod
fi
if wants packages; then
  need git git
  need dpkg-shlibdeps dpkg-dev
  need file file
  need lintian lintian
  need man man-db
  # The release: the .rpm, signatures with throwaway keys, and their checks.
  need rpmbuild rpm
  need rpmlint rpmlint
  need osslsigncode osslsigncode
  need openssl openssl
  need gpg gpg
  need gpg-agent gpg-agent
  # Reads the zips' modes.
  need /usr/bin/python3 python3-minimal
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
  fi
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
fi

if wants wine wine-usb && ! locale -a 2>/dev/null | grep -qix 'fr_FR.utf-\?8'; then
  "${sudo[@]}" localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi

if $vm && ! tests/vm/run_vm.sh --prepare 2>/dev/null; then
  echo "fetching the kernel for the emulated machine"
  "${apt[@]}" update
  tests/vm/run_vm.sh --prepare
fi
