#!/bin/sh
# The clock readings at which two builds of gendata are compared, one HH:MM:SS.hh a line:
# every field of the seed at its edges (midnight seeds 0; the last hundredth of the day),
# then a stride of 864.23 s over the whole day, which meets every hundredth. 114 in all.
set -eu

fmt() { printf '%02d:%02d:%02d.%02d\n' $(($1 / 360000)) $(($1 / 6000 % 60)) $(($1 / 100 % 60)) $(($1 % 100)); }
for t in 0 8639999 1 99 100 5999 6000 359999 360000 4320000 4529678 8639900 8634000 8280000; do
  fmt "$t"
done
i=1
while [ "$i" -le 100 ]; do
  fmt $((i * 86423 % 8640000))
  i=$((i + 1))
done
