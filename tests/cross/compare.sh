#!/bin/sh
# Byte-identity of two builds of gendata: this machine's, and an aarch64 build run under
# qemu-aarch64. For each pinned clock reading both run in fresh empty directories with
# the same environment; standard output, TEST.DTA (and nothing else in the directory)
# and the exit status must be equal. Stops at the first reading that differs.
#
# usage: compare.sh NATIVE_GENDATA NATIVE_CLOCK_PIN CROSS_GENDATA CROSS_CLOCK_PIN QEMU ROOT
# (ROOT: the aarch64 C library, for qemu's -L)
set -eu

if [ $# -ne 6 ]; then
  echo "usage: $0 NATIVE_GENDATA NATIVE_CLOCK_PIN CROSS_GENDATA CROSS_CLOCK_PIN QEMU ROOT" >&2
  exit 2
fi
native=$1 native_pin=$2 cross=$3 cross_pin=$4 qemu=$5 root=$6
for f in "$native" "$native_pin" "$cross" "$cross_pin" "$qemu"; do
  if [ ! -f "$f" ]; then
    echo "cross: $f is missing (is the aarch64 preset built?)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every field of the seed at its edges (midnight seeds 0; the last hundredth of the day),
# then a stride of 864.23 s over the whole day, which meets every hundredth.
fmt() { printf '%02d:%02d:%02d.%02d\n' $(($1 / 360000)) $(($1 / 6000 % 60)) $(($1 / 100 % 60)) $(($1 % 100)); }
for t in 0 8639999 1 99 100 5999 6000 359999 360000 4320000 4529678 8639900 8634000 8280000; do
  fmt "$t"
done >"$work/readings"
i=1
while [ "$i" -le 100 ]; do
  fmt $((i * 86423 % 8640000))
  i=$((i + 1))
done >>"$work/readings"
total=$(wc -l <"$work/readings")

# env -i: nothing of the caller's environment (an LD_PRELOAD, QEMU_* settings, an `87`
# entry) reaches either run, and both see exactly TZ, PIN_CLOCK and LD_PRELOAD. The
# guest's variables go through -E: LD_PRELOAD in qemu's own environment would be loaded
# by the host's loader into qemu.
run_native() { env -i TZ=UTC PIN_CLOCK="$1" LD_PRELOAD="$native_pin" "$native"; }
run_cross() {
  env -i "$qemu" -L "$root" -E TZ=UTC -E PIN_CLOCK="$1" -E LD_PRELOAD="$cross_pin" "$cross"
}

# run SIDE READING: runs in the empty directory $work/SIDE, leaving SIDE.out, SIDE.err,
# SIDE.status and SIDE.files (the directory's listing) beside it.
run() {
  rm -rf "${work:?}/$1"
  mkdir "$work/$1"
  status=0
  (cd "$work/$1" && "run_$1" "$2") >"$work/$1.out" 2>"$work/$1.err" || status=$?
  echo "$status" >"$work/$1.status"
  ls -A "$work/$1" >"$work/$1.files"
}

# fail MESSAGE FILE...: names the reading, shows the files from $work, ends the test.
fail() {
  echo "cross: PIN_CLOCK=$reading (reading $n of $total): $1" >&2
  shift
  for f in "$@"; do
    echo "--- $f:" >&2
    cat "$work/$f" >&2
  done
  exit 1
}

n=0
while read -r reading; do
  n=$((n + 1))
  run native "$reading"
  run cross "$reading"

  # A native run that fails compares nothing (both sides could fail alike); a message
  # from the loader or qemu means the clock may not have been pinned.
  if [ "$(cat "$work/native.status")" != 0 ] || [ ! -f "$work/native/TEST.DTA" ]; then
    fail "the native run failed (status $(cat "$work/native.status"))" native.err native.out
  fi
  [ ! -s "$work/native.err" ] || fail "the native run wrote to standard error" native.err
  [ ! -s "$work/cross.err" ] || fail "the aarch64 run wrote to standard error" cross.err

  cmp -s "$work/native.status" "$work/cross.status" ||
    fail "exit status differs: native $(cat "$work/native.status"), aarch64 $(cat "$work/cross.status")" \
      native.out cross.out
  if ! cmp -s "$work/native.out" "$work/cross.out"; then
    od -An -c "$work/native.out" >"$work/native.od"
    od -An -c "$work/cross.out" >"$work/cross.od"
    fail "standard output differs: $(cd "$work" && cmp native.out cross.out 2>&1 | sed 's/^cmp: //')" \
      native.od cross.od
  fi
  cmp -s "$work/native.files" "$work/cross.files" ||
    fail "the runs left different files" native.files cross.files
  if ! cmp -s "$work/native/TEST.DTA" "$work/cross/TEST.DTA"; then
    cmp -l "$work/native/TEST.DTA" "$work/cross/TEST.DTA" >"$work/dta.cmp" 2>&1 || true
    first=$(awk 'NR == 1 && $1 ~ /^[0-9]+$/ { print $1 - 1 }' "$work/dta.cmp")
    where=${first:+" at offset $first (record $((first / 16)), $( [ $((first % 16)) -lt 8 ] && echo x || echo y))"}
    head -n 8 "$work/dta.cmp" >"$work/dta.head"
    fail "TEST.DTA differs$where; cmp -l (offset from 1, native and aarch64 byte in octal):" dta.head
  fi
done <"$work/readings"

echo "cross: $total clock readings, standard output, TEST.DTA and exit status identical"
