#!/bin/sh
# Byte-identity of this machine's build and a cross build run through RUNNER (qemu-user,
# or the target's own loader). Every run of either side happens in a fresh empty directory
# with the same environment (env -i and the case's own entries); its standard output,
# standard error, exit status, the files it leaves and their bytes must be equal.
#
#   gendata at the 114 clock readings of clock_readings.sh (GENDATA_CLOCK), then its
#   failures: no floating-point unit (87=N), 87=y, a TEST.DTA that is a directory, a
#   clock setting that is not a reading, standard output on a full device;
#   dtaview's table, CSV, plot and --strd of two gendata files and of the edge-case files
#   that EDGE_FILES writes, and its refusals; --strd of every 16th clock reading.
#
# PART picks the cases, so that one target's comparison can run as several tests at once:
#   readings/K/N  the clock readings whose place in the list is K modulo N (K = 0 .. N-1)
#   failures      gendata's failures
#   dtaview/MODE  dtaview's cases in one mode: table, csv, svg or strd
#   all           every case
#
# Stops at the first case that differs and shows both sides.
#
# usage: compare.sh TARGET PART NATIVE_GENDATA NATIVE_DTAVIEW EDGE_FILES CROSS_GENDATA CROSS_DTAVIEW -- RUNNER...
set -eu
. "$(dirname "$0")/../support/gendata_at.sh"

usage="usage: $0 TARGET PART NATIVE_GENDATA NATIVE_DTAVIEW EDGE_FILES CROSS_GENDATA CROSS_DTAVIEW -- RUNNER..."
if [ $# -lt 9 ] || [ "$8" != -- ]; then
  echo "$usage" >&2
  exit 2
fi
target=$1 part=$2 native_gendata=$3 native_dtaview=$4 edge_files=$5 cross_gendata=$6 cross_dtaview=$7
shift 8
share=0 shares=0 modes=
case $part in
readings/*/*)
  share=${part#readings/} shares=${share#*/} share=${share%/*}
  case "$share$shares" in *[!0-9]* | '') echo "$usage (PART $part)" >&2; exit 2 ;; esac
  [ "$share" -lt "$shares" ] || { echo "$usage (PART $part: K must be below N)" >&2; exit 2; }
  ;;
failures) ;;
dtaview/table | dtaview/csv | dtaview/svg | dtaview/strd) modes=${part#dtaview/} ;;
all) share=0 shares=1 modes="table csv svg strd" ;;
*) echo "$usage (PART $part)" >&2; exit 2 ;;
esac
for f in "$native_gendata" "$native_dtaview" "$edge_files" "$cross_gendata" "$cross_dtaview"; do
  if [ ! -f "$f" ]; then
    echo "cross $target: $f is missing (is the $target preset built?)" >&2
    exit 1
  fi
done
command -v "$1" >/dev/null || { echo "cross $target: runner $1 not found" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/inputs"
"$edge_files" "$work/inputs"

# run SIDE SETUP PROGRAM [ARG...]: runs in the empty directory $work/SIDE after SETUP (a
# command run there first), under env -i with $case_env, standard output to
# $case_stdout (a file beside the directory unless set); leaves SIDE.out, SIDE.err,
# SIDE.status and SIDE.files (every file left, with its bytes in SIDE.bytes).
run() {
  side=$1 setup=$2 program=$3
  shift 3
  rm -rf "${work:?}/$side"
  mkdir "$work/$side"
  status=0
  (
    cd "$work/$side"
    eval "$setup"
    out=${case_stdout:-$work/$side.out}
    if [ "$side" = native ]; then
      # shellcheck disable=SC2086 # case_env: NAME=VALUE words
      env -i $case_env "$program" "$@" >"$out" 2>"$work/$side.err"
    else
      # shellcheck disable=SC2086
      env -i $case_env $runner "$program" "$@" >"$out" 2>"$work/$side.err"
    fi
  ) || status=$?
  [ -z "${case_stdout:-}" ] || : >"$work/$side.out"
  echo "$status" >"$work/$side.status"
  (cd "$work/$side" && find . -mindepth 1 | sort) >"$work/$side.files"
  (cd "$work/$side" && find . -type f | sort | while read -r f; do echo "== $f"; od -An -tx1 "$f"; done) >"$work/$side.bytes"
}

# fail MESSAGE FILE...: names the case, shows the files from $work, ends the test.
fail() {
  echo "cross $target: $case: $1" >&2
  shift
  for f in "$@"; do
    echo "--- $f:" >&2
    head -c 4000 "$work/$f" >&2
  done
  exit 1
}

# compare_case NAME SETUP NATIVE_PROGRAM CROSS_PROGRAM [ARG...]: both sides, compared.
compare_case() {
  case=$1 setup=$2 native_program=$3 cross_program=$4
  shift 4
  run native "$setup" "$native_program" "$@"
  run cross "$setup" "$cross_program" "$@"
  for part in status out err files bytes; do
    if ! cmp -s "$work/native.$part" "$work/cross.$part"; then
      od -An -c "$work/native.$part" >"$work/native.od"
      od -An -c "$work/cross.$part" >"$work/cross.od"
      fail "$part differs: $(cd "$work" && cmp "native.$part" "cross.$part" 2>&1 | sed 's/^cmp: //')" \
        native.od cross.od
    fi
  done
}

runner="$*"
gendata_cases=0
dtaview_cases=0

sh "$(dirname "$0")/clock_readings.sh" >"$work/readings"
total=$(wc -l <"$work/readings")

case_stdout=
n=0
compared=0
while read -r reading; do
  n=$((n + 1))
  [ "$shares" -gt 0 ] && [ $((n % shares)) = "$share" ] || continue
  compared=$((compared + 1))
  case_env="GENDATA_CLOCK=$reading"
  compare_case "GENDATA_CLOCK=$reading (reading $n of $total)" : "$native_gendata" "$cross_gendata"
  # A native run that fails compares nothing: both sides could fail alike.
  [ "$(cat "$work/native.status")" = 0 ] && [ -f "$work/native/TEST.DTA" ] && [ ! -s "$work/native.err" ] ||
    fail "the native run failed (status $(cat "$work/native.status"))" native.err native.out
  gendata_cases=$((gendata_cases + 1))
done <"$work/readings"

# Failures, each with its status and message, the same on both sides.
expect_status() {
  [ "$(cat "$work/native.status")" = "$1" ] || fail "the native run ended with $(cat "$work/native.status"), not $1" native.out native.err
}
case $part in
failures | all)
  case_env="87=N GENDATA_CLOCK=12:34:56.78"
  compare_case "87=N" : "$native_gendata" "$cross_gendata"
  expect_status 255
  case_env="87=y GENDATA_CLOCK=12:34:56.78"
  compare_case "87=y" : "$native_gendata" "$cross_gendata"
  expect_status 0
  case_env="GENDATA_CLOCK=12:34:56.78"
  compare_case "TEST.DTA is a directory" "mkdir TEST.DTA" "$native_gendata" "$cross_gendata"
  expect_status 5
  case_env="GENDATA_CLOCK=12:34:56"
  compare_case "GENDATA_CLOCK=12:34:56" : "$native_gendata" "$cross_gendata"
  expect_status 254
  case_env="GENDATA_CLOCK=12:34:56.78"
  case_stdout=/dev/full
  compare_case "standard output on /dev/full" : "$native_gendata" "$cross_gendata"
  expect_status 101
  case_stdout=
  gendata_cases=$((gendata_cases + 5))
  ;;
esac

# dtaview on the same inputs: two gendata files, then the edge cases.
for reading in 12:34:56.78 00:00:00.00; do
  name=$(echo "$reading" | tr -d :.).dta
  gendata_at "$work/inputs" "$reading" "$native_gendata" >/dev/null
  mv "$work/inputs/TEST.DTA" "$work/inputs/$name"
done
case_env=
# And for --strd alone, every 16th clock reading (its certified digits and their text).
case " $modes " in
*" strd "*)
  sed -n '1~16p' "$work/readings" | while read -r reading; do
    gendata_at "$work/inputs" "$reading" "$native_gendata" >/dev/null
    mv "$work/inputs/TEST.DTA" "$work/inputs/strd-$(echo "$reading" | tr -d :.).dta"
  done
  ;;
esac
for input in "$work"/inputs/*.dta; do
  name=$(basename "$input")
  for mode in $modes; do
    case $name in strd-[0-9]*) [ "$mode" = strd ] || continue ;; esac
    case $mode in
    table) set -- "$name" ;;
    csv) set -- --csv "$name" ;;
    svg) set -- --svg plot.svg "$name" ;;
    strd) set -- --strd "$name" ;;
    esac
    compare_case "dtaview $* ($mode)" "cp '$input' ." "$native_dtaview" "$cross_dtaview" "$@"
    dtaview_cases=$((dtaview_cases + 1))
  done
done

echo "cross $target ($part): identical: gendata at $compared of the $total clock readings and in" \
  "$((gendata_cases - compared)) failure cases, dtaview in $dtaview_cases cases ($modes)"
