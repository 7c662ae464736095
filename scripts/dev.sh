#!/bin/sh
# The edit-compile-test loop: configures preset dev (release with the suite, warnings as
# errors, the Python module), builds it and runs its tests on every core: the native
# suite, without the cross and Windows comparisons and the tests that build the project
# afresh, which scripts/test.sh runs. Arguments go to ctest (`-R '^unit\.'`, `-L e2e`).
set -eu
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)} # fewer where it is set, beside other work
cmake --preset dev
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs" "$@"
