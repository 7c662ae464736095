#!/usr/bin/env bash
# Builds and runs every test: release build, then address+undefined sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-test-tools.sh

jobs=$(nproc 2>/dev/null || echo 2)
for preset in release sanitize; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
