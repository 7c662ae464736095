#!/usr/bin/env bash
# Builds and runs every test: the cross builds (each compared byte for byte with the
# release build, under qemu or, for i386, directly; the i386 build also holds the software
# unit against its x87 unit), the Windows build (run under Wine by the release build's
# tests), the release build, the software extended type, then address+undefined
# sanitizers, then dtaview's fuzz targets over their corpus and a bounded number of new
# inputs; last the benchmarks are built.
#
# A configuration's tests run in the background while the next configuration builds
# (the suite's configurations at a lower priority, so the tests keep their pace). The output of a step in the
# background goes to build/test-logs/NAME.log: its summary is shown when it passes, the
# whole log when it fails. Any failure, in the foreground or the background, ends the
# script with a message and a non-zero status, and stops the steps still running.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-test-tools.sh

jobs=$(nproc 2>/dev/null || echo 2)
logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"

# ---- Steps in the background -------------------------------------------------------------
declare -A pending=() # step name -> process id (the leader of the step's own process group)

# in_background NAME COMMAND...: starts COMMAND, its output in NAME's log.
in_background() {
  local name=$1
  shift
  echo "== $name: running in the background (log: build/test-logs/$name.log)"
  setsid --wait "$@" >"$logs/$name.log" 2>&1 </dev/null &
  pending[$name]=$!
}

# await NAME: waits for the step; shows its summary, or its log and ends the script.
await() {
  local name=$1 status=0
  wait "${pending[$name]}" || status=$?
  unset "pending[$name]"
  if [ "$status" != 0 ]; then
    echo "== $name FAILED (status $status); its log (build/test-logs/$name.log):" >&2
    cat "$logs/$name.log" >&2
    echo "== $name FAILED (status $status)" >&2
    exit "$status"
  fi
  echo "== $name: passed"
  grep -E '^(100% tests passed|Total Test time)' "$logs/$name.log" | sed 's/^/   /' || true
}

# On any exit, the steps still running are stopped (their whole process groups).
stop_pending() {
  local name
  for name in "${!pending[@]}"; do
    echo "== $name: stopped (see build/test-logs/$name.log)" >&2
    kill -- "-${pending[$name]}" "${pending[$name]}" 2>/dev/null || true
  done
}
trap stop_pending EXIT

# ---- The cross and Windows builds ----------------------------------------------------------
# Built first: the release configure below is always given their folder, and fails
# unless every one of them is there, so no byte-identity test can be skipped quietly.
cross_presets="arm64 armel armhf i386 i386-soft mips64el ppc64el s390x riscv64"
for preset in $cross_presets; do
  echo "== $preset"
  cmake --preset "$preset" -DGENDATA_WERROR=ON
  cmake --build --preset "$preset" -j "$jobs"
  if [ "$preset" = i386 ]; then
    # The software unit against the x87 unit, while the other builds go on.
    in_background i386-tests ctest --preset i386 -j "$jobs" --output-on-failure
  fi
done
# The same for the Windows build: its folder is always given, and a missing build fails
# the configure.
echo "== windows"
cmake --preset windows -DGENDATA_WERROR=ON
cmake --build --preset windows -j "$jobs"
await i386-tests

# ---- The suite's configurations --------------------------------------------------------------
# In this order; each is configured and built while the tests of the one before run.
# Every build of the suite treats warnings as errors, but fuzz: see dtaview/CMakeLists.txt
# (clang flags the core's float constants).
suite="release soft sanitize fuzz"
configure() { # configure PRESET
  case $1 in
  release)
    cmake --preset release -DGENDATA_TESTS=ON -DGENDATA_WERROR=ON -DGENDATA_CROSS_BUILDS="$PWD/build" \
      -DGENDATA_WINDOWS_DIR="$PWD/build/windows" -DGENDATA_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3
    ;;
  fuzz) cmake --preset fuzz ;;
  *) cmake --preset "$1" -DGENDATA_WERROR=ON ;;
  esac
}
previous=""
for preset in $suite; do
  echo "== $preset"
  configure "$preset"
  if [ -z "$previous" ]; then
    cmake --build --preset "$preset" -j "$jobs"
  else
    nice -n 10 cmake --build --preset "$preset" -j "$jobs"
    await "$previous-tests"
  fi
  in_background "$preset-tests" ctest --preset "$preset" -j "$jobs" --output-on-failure
  previous=$preset
done
# The benchmarks are built (not timed: their figures are taken by hand, bench/compare.sh),
# so that a change of the code they call cannot leave them broken unseen.
echo "== bench (built, not run)"
cmake --preset bench -DGENDATA_WERROR=ON
nice -n 10 cmake --build --preset bench -j "$jobs"
await "$previous-tests"
