#!/bin/sh
# Replays a fuzz target's committed corpus, then runs it on a bounded number of new
# inputs (from a fixed seed, so a run can be repeated; runs with different seeds explore
# differently and can go side by side); new inputs go to a scratch directory that is
# removed afterwards. Any failed check or sanitizer report fails it.
#   run.sh FUZZER CORPUS RUNS SEED [libFuzzer options...]
set -eu
fuzzer=$1
corpus=$2
runs=$3
seed=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
exec_dir=$(dirname "$0")
dict="$exec_dir/$(basename "$corpus").dict"
if [ -f "$dict" ]; then set -- "-dict=$dict" "$@"; fi
# An input that fails is saved in the working directory (crash-..., timeout-...); add it
# to the corpus, which keeps every input that ever failed.
"$fuzzer" -runs="$runs" -seed="$seed" -max_len=4096 -timeout=10 -print_final_stats=1 "$@" \
  "$scratch" "$corpus"
