#!/bin/sh
# The release preset on a machine without Boost (the /usr prefix hidden from every
# find_* command): the configure says it leaves --strd and the library out, dtaview
# builds, and `dtaview --strd` says in one line which package provides it, with status 2.
# And gendata is the same bytes as in the release preset with Boost found, the library
# configured (the default) or not (GENDATA_LIBRARY=OFF): the library's position-
# independent, per-thread copy of the core changes nothing of the program's.
#   without_boost_test.sh CMAKE SOURCE_DIR
set -eu
cmake=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "without boost: $*" >&2; exit 1; }

cd "$source"
"$cmake" --preset release -B "$work/build" -DCMAKE_IGNORE_PREFIX_PATH=/usr >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the release preset does not configure"; }
grep -q "Boost.Multiprecision not found (Debian package libboost-dev): dtaview is built without --strd" \
  "$work/configure.log" || { cat "$work/configure.log" >&2; fail "the configure does not say that --strd is left out"; }
grep -q "the library gendata::gendata needs Boost.Multiprecision (Debian package libboost-dev), as dtaview --strd does: it is left out" \
  "$work/configure.log" || { cat "$work/configure.log" >&2; fail "the configure does not say that the library is left out"; }
"$cmake" --build "$work/build" --target dtaview gendata >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; fail "dtaview and gendata do not build"; }

status=0
"$work/build/dtaview" --strd TEST.DTA >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "dtaview --strd ended with status $status, not 2"
[ ! -s "$work/out" ] || fail "dtaview --strd wrote to standard output"
expected="dtaview: --strd is not in this build: it needs Boost.Multiprecision (Debian package libboost-dev)"
[ "$(cat "$work/err")" = "$expected" ] || fail "dtaview --strd said: $(cat "$work/err")"
"$work/build/dtaview" --help | grep -q "(not in this build: it needs libboost-dev)" ||
  fail "the help does not say that --strd is not in this build"
echo "without boost: --strd left out, and said so"

# gendata with Boost found: the library configured, then not.
for library in ON OFF; do
  build=$work/library-$library
  "$cmake" --preset release -B "$build" -DGENDATA_LIBRARY=$library >"$work/configure-$library.log" 2>&1 ||
    { cat "$work/configure-$library.log" >&2; fail "the release preset with GENDATA_LIBRARY=$library does not configure"; }
  if [ "$library" = ON ] && grep -q "the library gendata::gendata needs Boost.Multiprecision" "$work/configure-$library.log"; then
    fail "with Boost found the library is still left out: nothing to compare"
  fi
  "$cmake" --build "$build" --target gendata >"$work/build-$library.log" 2>&1 ||
    { cat "$work/build-$library.log" >&2; fail "gendata does not build with GENDATA_LIBRARY=$library"; }
  cmp "$work/build/gendata" "$build/gendata" >&2 ||
    fail "gendata without Boost and gendata with Boost and GENDATA_LIBRARY=$library differ"
done
echo "without boost: gendata the same bytes with the library configured, without it, and without Boost"
