#!/usr/bin/env bash
# Builds and runs every test: the cross builds (each compared byte for byte with the
# release build, under qemu or, for i386, directly; the i386 build also holds the software
# unit against its x87 unit), the Windows build (run under Wine by the release build's
# tests), the release build, the software extended type, then address+undefined
# sanitizers, then dtaview's fuzz targets over their corpus and a bounded number of new
# inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-test-tools.sh

jobs=$(nproc 2>/dev/null || echo 2)

# Built first: the release configure below is always given their folder, and fails
# unless every one of them is there, so no byte-identity test can be skipped quietly.
cross_presets="arm64 armel armhf i386 i386-soft mips64el ppc64el s390x riscv64"
for preset in $cross_presets; do
  echo "== $preset"
  cmake --preset "$preset" -DGENDATA_WERROR=ON
  cmake --build --preset "$preset" -j "$jobs"
done
echo "== i386: the software unit against the x87 unit"
ctest --preset i386 -j "$jobs"
# The same for the Windows build: its folder is always given, and a missing build fails
# the configure.
echo "== windows"
cmake --preset windows -DGENDATA_WERROR=ON
cmake --build --preset windows -j "$jobs"

# Every build of the suite treats warnings as errors.
for preset in release soft sanitize; do
  echo "== $preset"
  if [ "$preset" = release ]; then
    cmake --preset release -DGENDATA_TESTS=ON -DGENDATA_WERROR=ON -DGENDATA_CROSS_BUILDS="$PWD/build" \
      -DGENDATA_WINDOWS_DIR="$PWD/build/windows" -DGENDATA_PYTHON=ON -DPython_EXECUTABLE=/usr/bin/python3
  else
    cmake --preset "$preset" -DGENDATA_WERROR=ON
  fi
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

# Warnings: see dtaview/CMakeLists.txt (clang flags the core's float constants).
echo "== fuzz"
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
