#!/usr/bin/env bash
# dtaview's table and CSV against a plain loop (bench/csv_loop.cpp: the file read in
# 1 MiB blocks, "x,y" per record with std::to_chars into a 1 MiB buffer, one thread).
#
#   bench/throughput.sh [BUILD_DIR]     (default: build/bench; build it with
#                                        cmake --preset bench && cmake --build --preset bench)
#
# On a file of RECORDS (default 10^7) records from bench/record_source.h, with standard
# output to /dev/null and then to a pipe (into cat), prints the wall-clock medians of
# the loop, the table and the CSV, in the same rounds with the order turning, and the
# ratios to the loop with their targets (table <= 1.0, CSV <= 0.5) and PASS/FAIL; then
# the peak resident memory of each. Exits 1 when a target is missed, 2 when something
# needed is missing.
#
# Environment: RECORDS; ROUNDS (default 5) rounds of RUNS (default 2) runs of each.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=$(build_dir "${1:-}")
records=${RECORDS:-10000000}
rounds=${ROUNDS:-5}
runs=${RUNS:-2}

dtaview=$build/dtaview
loop=$build/bench/csv_loop
make_records=$build/bench/make_records
peak_rss=$build/bench/peak_rss
for f in "$dtaview" "$loop" "$make_records" "$peak_rss"; do
  [ -x "$f" ] || { echo "throughput.sh: missing $f; build the bench preset first" >&2; exit 2; }
done
for tool in jq awk nproc; do
  command -v "$tool" >/dev/null || { echo "throughput.sh: needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ensure_hyperfine || { echo "throughput.sh: needs hyperfine" >&2; exit 2; }
cd "$work"
"$make_records" "$records" data.dta

declare -A command_of=([loop]="$loop data.dta" [table]="$dtaview data.dta" [csv]="$dtaview --csv data.dta")
names=(loop table csv)
declare -A target=([table]=1.0 [csv]=0.5)

echo "dtaview against the loop, $records records, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  ($(hyperfine --version), $rounds rounds of $runs runs of each, order turning, medians)"
for sink in /dev/null pipe; do
  for name in "${names[@]}"; do : >"$name.times"; done
  for ((r = 0; r < rounds; ++r)); do
    order=("${names[@]:r % 3}" "${names[@]:0:r % 3}")
    args=()
    for name in "${order[@]}"; do
      args+=(-n "$name")
    done
    for name in "${order[@]}"; do
      if [ "$sink" = pipe ]; then args+=("${command_of[$name]} | cat >/dev/null"); else args+=("${command_of[$name]}"); fi
    done
    # The pipe needs a shell; hyperfine subtracts what starting the shell costs.
    shell=(-N)
    [ "$sink" = pipe ] && shell=(--shell bash)
    hyperfine "${shell[@]}" --style none --warmup 1 --runs "$runs" --output null --export-json round.json \
      "${args[@]}" >/dev/null 2>hyperfine.err || { cat hyperfine.err >&2; exit 2; }
    for name in "${names[@]}"; do
      jq -r --arg n "$name" '.results[] | select(.command == $n) | .times[]' round.json >>"$name.times"
    done
  done
  loop_wall=$(median <loop.times)
  echo "  standard output: $sink"
  printf '    loop   %7.3f s\n' "$loop_wall"
  for name in table csv; do
    wall=$(median <"$name.times")
    awk -v n="$name" -v w="$wall" -v l="$loop_wall" -v t="${target[$name]}" \
      'BEGIN { printf "    %-6s %7.3f s  %5.2fx the loop   target <= %.1f  ", n, w, w / l, t }'
    verdict "$(awk -v w="$wall" -v l="$loop_wall" -v t="${target[$name]}" 'BEGIN {print (w <= t * l) ? 1 : 0}')"
  done
done

echo "  peak resident memory"
for name in "${names[@]}"; do
  read -r -a line <<<"${command_of[$name]}"
  printf '    %-6s %7.1f MiB\n' "$name" "$(awk -v k="$("$peak_rss" "${line[@]}")" 'BEGIN {print k / 1024}')"
done

exit "$failed"
