#!/bin/sh
# The README's first command on a machine with only a compiler, CMake and Ninja: the
# release preset, configured afresh with GoogleTest, libpng and Google Benchmark made
# unfindable, looks for none of them nor for GMP, builds, and its gendata writes the
# model's bytes; the configure says it left the test suite out.
#   programs_alone_test.sh CMAKE SOURCE_DIR MODEL_RUN_FILES
set -eu
cmake=$1 source=$2 model=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "programs alone: $*" >&2; exit 1; }

cd "$source"
"$cmake" --preset release -B "$work/build" --trace-expand --trace-format=json-v1 \
  --trace-redirect="$work/trace.json" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the release preset does not configure"; }

# Every find_* command the configure ran, with its arguments expanded.
looked=$(grep -iE '"cmd":"find_[a-z]+"' "$work/trace.json" | grep -iE 'gtest|gmock|gmp|png|benchmark' || true)
[ -z "$looked" ] || fail "the release preset looks for a test library:
$looked"
# And it says what it left out.
grep -q "gendata: the test suite is not built" "$work/configure.log" ||
  fail "the configure does not say that the test suite is left out"

"$cmake" --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "the build fails"; }
[ -x "$work/build/dtaview" ] || fail "dtaview was not built"
"$here/check_run.sh" "$work/build/gendata" "$model" 23:59:59.99
