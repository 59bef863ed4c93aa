#!/usr/bin/env bash
# Packaging test: installs the build into a scratch prefix, moves the
# installed tree (the package must not depend on where it was installed),
# checks its contents, then builds the C99 host of this directory against
# it twice, with pkg-config and with find_package(cliprn), and runs both.
# From the moved tree it also builds the installed examples: the README's
# minimal host, and the example shell (when the build has it) as its own
# CMake project, which must print what the shell of the build prints.
#
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR LIBDIR DOCDIR VERSION C_COMPILER CXX_COMPILER
#               GENERATOR SHELL [EXTRA_FLAGS]
#   DOCDIR: the documentation's directory, relative to the prefix
#   SHELL:  the build's cliprn-shell, or "" when libcli was not found
set -euo pipefail

build=$1 src=$2 work=$3 libdir=$4 docdir=$5 version=$6 cc=$7 cxx=$8 generator=$9 shell=${10}
extra=${11:-}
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
         "$libdir/cmake/cliprn/cliprnTargets.cmake" \
         "$docdir/examples/host/minimal_host.c" "$docdir/examples/host/minimal_host.out"; do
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

step "the installed minimal host, built with pkg-config"
examples=$prefix/$docdir/examples
# shellcheck disable=SC2046,SC2086  # the flags are word lists
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror $extra $(pkg-config --cflags cliprn) \
  "$examples/host/minimal_host.c" -o "$work/minimal-host" $(pkg-config --libs cliprn)
LD_LIBRARY_PATH=$prefix/$libdir "$work/minimal-host" >"$work/minimal-host.out"
cmp "$work/minimal-host.out" "$examples/host/minimal_host.out" || fail "installed minimal host prints wrongly"

if [ -z "$shell" ]; then
  step "no example shell in this build (libcli not found): its project is not built"
  step "ok"
  exit 0
fi

step "the installed example shell, built as its own project with find_package(cliprn)"
[ -x "$prefix/libexec/cliprn/cliprn-shell" ] || fail "missing libexec/cliprn/cliprn-shell"
[ -f "$examples/shell/CMakeLists.txt" ] || fail "missing the example shell's CMakeLists.txt"
cmake -S "$examples/shell" -B "$work/shell" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="-Werror $extra" \
  -DCMAKE_EXE_LINKER_FLAGS="$extra" >"$work/shell.log" 2>&1 &&
  cmake --build "$work/shell" --parallel 4 >>"$work/shell.log" 2>&1 ||
  { cat "$work/shell.log" >&2; fail "the installed example shell does not build from the prefix"; }
found=$(sed -n 's/^cliprn_DIR:PATH=//p' "$work/shell/CMakeCache.txt")
case "$(realpath "$found")/" in
  "$(realpath "$prefix")"/*) ;;
  *) fail "the shell's project found cliprn in $found, not under $prefix" ;;
esac
readelf -d "$work/shell/cliprn-shell" | grep -qF "$prefix/$libdir" ||
  fail "the shell's project does not run with the library of $prefix/$libdir"

step "the shell built from the prefix prints what the build's shell prints"
# Prints what a shell answers to its version option and to a few commands
# on the tree the shell's tests use.
shell_session() {
  "$1" --version
  printf '%s\n' 'show interfaces' 'show interfaces brief' 'show ip route' 'show ipv6 route json' |
    "$1" --root "$src/examples/shell/tests/root"
}
shell_session "$shell" >"$work/shell-build.out"
shell_session "$work/shell/cliprn-shell" >"$work/shell-prefix.out"
grep -q '^Interface ' "$work/shell-build.out" || fail "the build's shell printed no interfaces table"
cmp "$work/shell-build.out" "$work/shell-prefix.out" || fail "the shell built from the prefix prints otherwise"

step "ok"
