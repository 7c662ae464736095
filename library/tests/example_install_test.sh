#!/bin/sh
# The consumer in examples/cpp against a fresh `cmake --install` prefix, found through
# the CMake package and, built by hand, through pkg-config: `example READING` writes
# exactly the TEST.DTA gendata writes at that reading, by its text or its index, and a
# bad reading ends it with status 2 and the library's message.
#   example_install_test.sh CMAKE BUILD_DIR SOURCE_DIR GENDATA
set -eu
. "$(dirname "$0")/../../tests/support/gendata_at.sh"
cmake=$1 build=$2 source=$3 gendata=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "example: $*" >&2; exit 1; }
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }
"$cmake" -S "$source/examples/cpp" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "the example does not configure"; }
"$cmake" --build "$work/example" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the example does not build"; }

# pkg-config, for other build systems: the flags it gives build the same program.
pc_dir=$(dirname "$(find "$prefix" -name gendata.pc)")
# shellcheck disable=SC2046 # one word per flag
c++ -o "$work/example-pc" "$source/examples/cpp/main.cpp" \
  $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs gendata) >"$work/pc.log" 2>&1 ||
  { cat "$work/pc.log" >&2; fail "the example does not build with pkg-config's flags"; }
libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir gendata)

mkdir "$work/run"
for reading in 00:00:00.00 12:34:56.78 23:59:59.99; do
  gendata_at "$work/run" "$reading" "$gendata" >/dev/null || fail "gendata failed at $reading"
  "$work/example/example" "$reading" | cmp - "$work/run/TEST.DTA" >&2 || fail "example $reading is not gendata's TEST.DTA"
  LD_LIBRARY_PATH=$libdir "$work/example-pc" "$reading" | cmp - "$work/run/TEST.DTA" >&2 ||
    fail "the pkg-config build's example $reading is not gendata's TEST.DTA"
done
gendata_at "$work/run" 12:34:56.78 "$gendata" >/dev/null || fail "gendata failed at 12:34:56.78"
"$work/example/example" 4529678 | cmp - "$work/run/TEST.DTA" >&2 || fail "example 4529678 is not 12:34:56.78's file"

status=0
"$work/example/example" 24:00:00.00 >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 2 ] || fail "example 24:00:00.00 ended with status $status, expected 2"
[ ! -s "$work/out" ] || fail "example 24:00:00.00 wrote on standard output"
grep -q '^example: expected a clock reading HH:MM:SS.hh .*got "24:00:00.00"$' "$work/err" ||
  fail "example 24:00:00.00 said: $(cat "$work/err")"
