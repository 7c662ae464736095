#!/bin/sh
# The edit-compile-test loop as README.md, CONTRIBUTING.md and docs/testing.md show it,
# in a clean clone: `./scripts/dev.sh` configures preset dev, builds it, runs its tests,
# and passes; what it runs is the native suite: tests of the program, the viewer
# and the library, and none that needs the cross or Windows builds or builds the project
# afresh (this test is one of those, so the loop cannot start itself).
#   dev_loop_test.sh CTEST SOURCE_DIR
set -eu
ctest=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "development loop: $*" >&2; exit 1; }

git clone --quiet "$source" "$work/clone" || fail "cannot clone $source"
cd "$work/clone"
./scripts/dev.sh >"$work/loop.log" 2>&1 || { cat "$work/loop.log" >&2; fail "./scripts/dev.sh failed"; }
grep -q '^100% tests passed, 0 tests failed out of [1-9]' "$work/loop.log" ||
  { cat "$work/loop.log" >&2; fail "./scripts/dev.sh ran no tests"; }

# The tests it ran, by label: the native areas there, none of the others.
"$ctest" --preset dev --show-only=json-v1 >"$work/tests.json" || fail "ctest --preset dev cannot list its tests"
labels=$(python3 -c 'import json, sys
print(" ".join(sorted({label for test in json.load(sys.stdin)["tests"] for p in test.get("properties", [])
                       if p["name"] == "LABELS" for label in p["value"]})))' <"$work/tests.json") ||
  fail "cannot read the listing of ctest --preset dev"
for wanted in unit model e2e soft dtaview compile library python; do
  case " $labels " in *" $wanted "*) ;; *) fail "no test labelled $wanted in the loop (labels: $labels)" ;; esac
done
for unwanted in cross windows afresh fuzz; do
  case " $labels " in *" $unwanted "*) fail "a test labelled $unwanted in the loop (labels: $labels)" ;; esac
done
