#!/bin/sh
# The consumer in examples/cpp against a fresh `cmake --install` prefix, found through
# the CMake package and, built by hand, through pkg-config (which leaves the language
# standard to the compile: a -std=c++23 consumer is C++23): `example READING` writes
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

# pkg-config, for other build systems: the flags it gives build the same program, under
# the standard the compile names; they name none themselves (a C compile takes them
# without a warning), and the header refuses a standard below C++20 in so many words.
pc_dir=$(dirname "$(find "$prefix" -name gendata.pc)")
flags=$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs gendata)
# shellcheck disable=SC2086 # one word per flag
c++ -std=c++20 -o "$work/example-pc" "$source/examples/cpp/main.cpp" $flags >"$work/pc.log" 2>&1 ||
  { cat "$work/pc.log" >&2; fail "the example does not build with pkg-config's flags"; }
libdir=$(PKG_CONFIG_PATH=$pc_dir pkg-config --variable=libdir gendata)
cat >"$work/later.cpp" <<'CPP'
#include <gendata/gendata.h>
// g++ 12 gives -std=c++23 the value 202100L; anything above C++20's is the later standard.
static_assert(__cplusplus > 202002L, "the compile's -std=c++23 was overridden");
int main() { return gendata::dataset("12:34:56.78").file.size() == gendata::file_size ? 0 : 1; }
CPP
# shellcheck disable=SC2086
c++ -std=c++23 -o "$work/later" "$work/later.cpp" $flags >"$work/later.log" 2>&1 ||
  { cat "$work/later.log" >&2; fail "a -std=c++23 consumer does not build as C++23 with pkg-config's flags"; }
LD_LIBRARY_PATH=$libdir "$work/later" || fail "the -std=c++23 consumer fails"
echo 'int main(void) { return 0; }' >"$work/plain.c"
# shellcheck disable=SC2086
cc -Werror -c -o "$work/plain.o" "$work/plain.c" $(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags gendata) \
  >"$work/c.log" 2>&1 || { cat "$work/c.log" >&2; fail "pkg-config's flags are not plain include flags: a C compile warns"; }
# shellcheck disable=SC2086
if c++ -std=c++17 -fsyntax-only "$work/later.cpp" $flags >"$work/older.log" 2>&1; then
  fail "the header compiles under -std=c++17"
fi
grep -q '#error "<gendata/gendata.h> needs C++20 or later' "$work/older.log" ||
  { cat "$work/older.log" >&2; fail "a -std=c++17 compile does not stop at the header's #error"; }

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
