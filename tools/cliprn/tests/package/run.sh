#!/usr/bin/env bash
# Packaging test: installs the build into a scratch prefix, moves the
# installed tree (the package must not depend on where it was installed),
# checks its contents, then builds the C99 host of this directory against
# it twice, with pkg-config and with find_package(cliprn), and runs both.
#
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR VERSION C_COMPILER GENERATOR [EXTRA_FLAGS]
set -euo pipefail

build=$1 src=$2 work=$3 libdir=$4 version=$5 cc=$6 generator=$7 extra=${8:-}
here=$src/tools/cliprn/tests/package

fail() { echo "package test: $*" >&2; exit 1; }
step() { echo "-- $*"; }

command -v pkg-config >/dev/null || fail "pkg-config is not installed"

rm -rf "$work"
mkdir -p "$work"
step "install into $work/stage"
cmake --install "$build" --prefix "$work/stage" >"$work/install.log"
mv "$work/stage" "$work/moved"
prefix=$work/moved

step "contents of the installed tree"
for f in "$libdir/libcliprn.so.$version" include/cliprn/cli_print.h include/cliprn/cli_host.h include/cliprn/cli_common.h include/cliprn/cli_printer.h bin/cliprn \
         share/man/man1/cliprn.1 "$libdir/pkgconfig/cliprn.pc" \
         "$libdir/cmake/cliprn/cliprnConfig.cmake" "$libdir/cmake/cliprn/cliprnConfigVersion.cmake" \
         "$libdir/cmake/cliprn/cliprnTargets.cmake"; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/$libdir/libcliprn.so")" = libcliprn.so.1 ] || fail "libcliprn.so is not a link to libcliprn.so.1"
[ "$(readlink "$prefix/$libdir/libcliprn.so.1")" = "libcliprn.so.$version" ] ||
  fail "libcliprn.so.1 is not a link to libcliprn.so.$version"
if grep -rl -e "$work/stage" -e "$build" -e "$src" "$prefix/$libdir/pkgconfig" "$prefix/$libdir/cmake"; then
  fail "package files name a path of the build machine"
fi

step "the installed cliprn finds the installed library"
readelf -d "$prefix/bin/cliprn" | grep -q 'R.*PATH.*\[\$ORIGIN/' || fail "bin/cliprn has no \$ORIGIN run path"
"$prefix/bin/cliprn" "$src/examples/show-interfaces.rsp" >"$work/cliprn.out"
cmp "$work/cliprn.out" "$src/examples/show-interfaces.out" || fail "installed cliprn prints wrongly"

step "a C99 host built with pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion cliprn)" = "$version" ] || fail "pkg-config reports another version"
# shellcheck disable=SC2046,SC2086  # the flags are word lists
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $extra $(pkg-config --cflags cliprn) \
  "$here/host.c" -o "$work/host-pkgconfig" $(pkg-config --libs cliprn)
LD_LIBRARY_PATH=$prefix/$libdir "$work/host-pkgconfig" >"$work/host-pkgconfig.out"
cmp "$work/host-pkgconfig.out" "$here/expected.out" || fail "pkg-config host prints wrongly"

step "a C99 host built with find_package(cliprn)"
cmake -S "$here" -B "$work/cmake-host" -G "$generator" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCLIPRN_EXPECTED_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$work/cmake-host.log"
cmake --build "$work/cmake-host" >>"$work/cmake-host.log"
"$work/cmake-host/package_host" >"$work/host-cmake.out"
cmp "$work/host-cmake.out" "$here/expected.out" || fail "find_package host prints wrongly"

step "ok"
