#!/usr/bin/env bash
# Builds and runs every test: the cross builds (each compared byte for byte with the
# release build, under qemu or, for i386, directly; the i386 build also holds the software
# unit against its x87 unit), the Windows build (run under Wine by the release build's
# tests), the release build (preset ci), the software extended type, address+undefined
# sanitizers, dtaview's fuzz targets over their corpus and a bounded number of new
# inputs; the benchmarks are built.
#
# The configurations are built side by side, and each one's tests start as soon as it is
# built: the release build (which builds the cross and Windows builds, its custom
# targets, in its own run of Ninja) and the soft, sanitize and fuzz builds at once, the
# benchmarks once the release build is done. The tests that build the project afresh
# (label afresh) prove the same in every configuration and run in the release build
# alone. Every step runs in the background, its output in build/test-logs/NAME.log: its
# summary and times are shown when it passes, the whole log when it fails. Any failure
# ends the script with a message and a non-zero status, and stops the steps still running.
#
# The build jobs are shared out so that the machine is kept busy but not swamped (a build
# holds up to about a job a core, each cross build a quarter of that): on two cores it
# runs one or two compilers a build. The release build and its tests are the longest
# chain: what runs beside it runs at a lower priority.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-test-tools.sh

jobs=$(nproc 2>/dev/null || echo 2)
half=$(((jobs + 1) / 2))
quarter=$(((jobs + 3) / 4))
logs=$PWD/build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
begin=$SECONDS

# ---- Steps in the background -------------------------------------------------------------
# Each step is a job of its own process group (job control on), in this script's session:
# with the kernel's autogroups a session shares the processor evenly with the others, so
# steps in sessions of their own would each take as much as the release build, and nice
# would not order them.
set -m
declare -A pending=() # step name -> process id (the leader of the step's own process group)
declare -A step_of=() # process id -> step name
declare -A began=()   # step name -> $SECONDS when it started

# in_background NAME COMMAND...: starts COMMAND, its output in NAME's log.
in_background() {
  local name=$1
  shift
  echo "== $name: started at $((SECONDS - begin)) s (log: build/test-logs/$name.log)"
  "$@" >"$logs/$name.log" 2>&1 </dev/null &
  pending[$name]=$!
  step_of[$!]=$name
  began[$name]=$SECONDS
}

# await_any: waits for the next step to end, in `finished`; shows its summary, or its log
# and ends the script.
await_any() {
  local pid="" status=0
  wait -n -p pid "${pending[@]}" || status=$?
  finished=${step_of[$pid]}
  unset "pending[$finished]"
  local times="$((SECONDS - began[$finished])) s, ended at $((SECONDS - begin)) s"
  if [ "$status" != 0 ]; then
    echo "== $finished FAILED (status $status); its log (build/test-logs/$finished.log):" >&2
    cat "$logs/$finished.log" >&2
    echo "== $finished FAILED (status $status, $times)" >&2
    exit "$status"
  fi
  echo "== $finished: passed ($times)"
  grep -E '^(100% tests passed|Total Test time)' "$logs/$finished.log" | sed 's/^/   /' || true
}

# await_all: waits for every step started, as await_any.
await_all() {
  while [ "${#pending[@]}" != 0 ]; do
    await_any
  done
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
trap 'exit 130' INT
trap 'exit 143' TERM

# ---- Configure ------------------------------------------------------------------------------
# The cross and Windows builds first: the release configure (preset ci) is given their
# folders and fails unless every one of them is configured, so no byte-identity test can
# be skipped quietly; building the release build brings them up to date. Every build
# treats warnings as errors.
cross_presets="arm64 armel armhf i386 i386-soft mips64el ppc64el s390x riscv64 windows"
for preset in $cross_presets soft sanitize fuzz bench; do
  in_background "$preset-configure" cmake --preset "$preset" -DGENDATA_WERROR=ON
done
await_all
in_background ci-configure cmake --preset ci
await_all

# ---- Build and test -------------------------------------------------------------------------
# What starts when a step has passed.
next_steps() {
  case $1 in
  ci-build)
    in_background ci-tests ctest --preset ci -j "$jobs"
    # The software unit against the x87 unit, in the i386 build.
    in_background i386-tests ctest --preset i386 -j "$half"
    # Built, not run: the benchmarks' figures are taken by hand (bench/compare.sh); built
    # so that a change of the code they call cannot leave them broken unseen.
    in_background bench-build nice -n 10 cmake --build --preset bench -j "$half"
    ;;
  soft-build) in_background soft-tests ctest --preset soft -j "$jobs" --label-exclude '^afresh$' ;;
  sanitize-build) in_background sanitize-tests ctest --preset sanitize -j "$jobs" ;;
  fuzz-build) in_background fuzz-tests nice -n 5 ctest --preset fuzz -j "$jobs" ;;
  esac
}
# The cross builds' own runs of Ninja take CMAKE_BUILD_PARALLEL_LEVEL.
in_background ci-build env CMAKE_BUILD_PARALLEL_LEVEL="$quarter" cmake --build --preset ci -j "$jobs"
in_background fuzz-build cmake --build --preset fuzz -j "$half"
in_background soft-build nice -n 5 cmake --build --preset soft -j "$half"
in_background sanitize-build nice -n 5 cmake --build --preset sanitize -j "$half"
while [ "${#pending[@]}" != 0 ]; do
  await_any
  next_steps "$finished"
done
echo "== every step passed in $((SECONDS - begin)) s"
