#!/usr/bin/env bash
# Builds and runs every test: release build (compared byte for byte with the aarch64 cross
# build run under qemu), the software extended type, then address+undefined sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-test-tools.sh

jobs=$(nproc 2>/dev/null || echo 2)

# Built first: the release configure below is always given it, so the byte-identity test
# is registered every time and cannot be skipped quietly.
echo "== aarch64"
cmake --preset aarch64
cmake --build --preset aarch64 -j "$jobs"

# Every build of the suite treats warnings as errors.
for preset in release soft sanitize; do
  echo "== $preset"
  if [ "$preset" = release ]; then
    cmake --preset release -DGENDATA_TESTS=ON -DGENDATA_WERROR=ON -DGENDATA_CROSS_DIR="$PWD/build/aarch64"
  else
    cmake --preset "$preset" -DGENDATA_WERROR=ON
  fi
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
