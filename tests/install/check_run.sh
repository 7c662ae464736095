#!/bin/sh
# Runs GENDATA (an absolute path) in an empty directory at the clock reading READING,
# with nothing else in its environment, and requires exit status 0, nothing on standard
# error, exactly the report and TEST.DTA that the exact model (MODEL_RUN_FILES) gives for
# that reading, and no other file.
#   check_run.sh GENDATA MODEL_RUN_FILES READING
set -eu
. "$(dirname "$0")/../support/gendata_at.sh"
gendata=$1 model=$2 reading=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/expected" "$work/run"
"$model" "$reading" "$work/expected"

status=0
gendata_at "$work/run" "$reading" "$gendata" >"$work/stdout" 2>"$work/stderr" || status=$?

failed=0
fail() { echo "$gendata at GENDATA_CLOCK=$reading: $*" >&2; failed=1; }
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
[ ! -s "$work/stderr" ] || fail "wrote on standard error: $(cat "$work/stderr")"
cmp "$work/expected/stdout" "$work/stdout" >&2 || fail "the report is not the model's"
if [ -f "$work/run/TEST.DTA" ]; then
  cmp "$work/expected/TEST.DTA" "$work/run/TEST.DTA" >&2 || fail "TEST.DTA is not the model's"
else
  fail "wrote no TEST.DTA"
fi
files=$(ls -A "$work/run")
[ "$files" = TEST.DTA ] || fail "left other files than TEST.DTA: $files"
exit "$failed"
