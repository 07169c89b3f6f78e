#!/bin/sh
# What a user gets from `cmake --install` and the Linux packages: the tool, runnable, with
# its README and licence, and nothing of the tests; packages named from the project version.
# Usage: install_check.sh BUILD_DIR
build=$1
work=$(mktemp -d /tmp/usboffer-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
(cd "$work/prefix" && find . -type f | sort) >"$work/files"
printf '%s\n' ./bin/usboffer ./share/doc/usboffer/LICENSE ./share/doc/usboffer/README.md \
  ./share/doc/usboffer/changelog.gz ./share/doc/usboffer/copyright ./share/man/man1/usboffer.1.gz |
  cmp -s - "$work/files" || fail "installed: $(tr '\n' ' ' <"$work/files")"
"$work/prefix/bin/usboffer" </dev/null >/dev/null 2>&1 || fail "the installed tool exits $?"
MANWIDTH=80 man -M "$work/prefix/share/man" usboffer 2>/dev/null | grep -q "EXIT STATUS" || fail "man usboffer"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
(cd "$work" && cpack --config "$build/CPackConfig.cmake" >/dev/null) || fail "cpack"
[ -f "$work/usboffer-$version-Linux.tar.gz" ] || fail "no usboffer-$version-Linux.tar.gz: $(ls "$work")"
ls "$work"/usboffer_"$version"_*.deb >/dev/null 2>&1 || fail "no usboffer_${version}_*.deb: $(ls "$work")"
(cd "$work" && sha256sum -c --quiet ./*.sha256) || fail "the packages' checksum files"
echo "installed and packaged version $version"
