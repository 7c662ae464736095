#!/usr/bin/env bash
# gendata against its floor (bench/floor.c) and FormatScientific against snprintf.
#
#   bench/compare.sh [BUILD_DIR]        (default: build/bench; build it with
#                                        cmake --preset bench && cmake --build --preset bench)
#
# Prints, each with its target and PASS/FAIL:
#   wall-clock medians of gendata and the floor and their ratio (target <= 1.25),
#     from many runs in alternation, standard output a regular file, in a temp dir;
#   in the same runs, dtaview --seed on a file gendata wrote, against gendata (<= 1.1);
#   instruction counts (callgrind, total Ir, loader included) and their ratio (<= 1.5);
#   ldd of gendata (only linux-vdso, libc and ld-linux); of dtaview (also libm);
#   instructions of dtaview --version (start-up alone; no target);
#   static constructors of gendata (.init_array holding only the default frame_dummy);
#   whether the floor computes gendata's samples (same TEST.DTA at a pinned clock);
#   FormatScientific at 15 digits against snprintf("%.14Le"), per call (>= 3x faster).
# Exits 1 when a target is missed, 2 when something needed is missing.
#
# Environment: ROUNDS (default 20) rounds of RUNS (default 100) runs of each program;
# the order of the three turns from round to round. hyperfine (Debian's package) does
# the timing; it is installed with apt-get when missing and possible. Without it, a perl
# loop alternates single runs and times each with CLOCK_MONOTONIC (TIMER=perl forces it).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
build=$(build_dir "${1:-}")
rounds=${ROUNDS:-20}
runs=${RUNS:-100}

gendata=$build/gendata
floor=$build/bench/floor
dtaview=$build/dtaview
format_bench=$build/bench/format_bench_hw
format_bench_fake=$build/bench/format_bench
clock_pin=$build/tests/libclock_pin.so
for f in "$gendata" "$floor" "$dtaview" "$format_bench" "$format_bench_fake"; do
  [ -x "$f" ] || { echo "compare.sh: missing $f; build the bench preset first" >&2; exit 2; }
done
for tool in valgrind readelf ldd nm jq awk; do
  command -v "$tool" >/dev/null || { echo "compare.sh: needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$gendata" "$floor" "$dtaview" "$work/bin/"
cd "$work"
# dtaview --seed's input: a file gendata wrote (at a clock reading of its own choosing).
GENDATA_CLOCK=12:34:56.78 "$work/bin/gendata" >/dev/null
mv TEST.DTA seed.dta

# ---- Wall clock: alternating runs ------------------------------------------------------
# The programs by name, each with its command line (run in $work).
declare -A command_of=([gendata]="$work/bin/gendata" [floor]="$work/bin/floor"
                       [dtaview]="$work/bin/dtaview --seed seed.dta")
names=(gendata floor dtaview)
for name in "${names[@]}"; do : >"$name.times"; done
if [ "${TIMER:-hyperfine}" != perl ] && ensure_hyperfine; then
  method="$(hyperfine --version), $rounds rounds of $runs runs each, order turning"
  for ((r = 0; r < rounds; ++r)); do
    order=("${names[@]:r % 3}" "${names[@]:0:r % 3}")
    args=()
    for name in "${order[@]}"; do args+=(-n "$name"); done
    for name in "${order[@]}"; do args+=("${command_of[$name]}"); done
    hyperfine -N --style none --warmup 10 --runs "$runs" --output "$work/stdout.txt" \
      --export-json "$work/round.json" "${args[@]}" >/dev/null 2>"$work/hyperfine.err" || {
      cat "$work/hyperfine.err" >&2
      exit 2
    }
    for name in "${names[@]}"; do
      jq -r --arg n "$name" '.results[] | select(.command == $n) | .times[]' round.json >>"$name.times"
    done
  done
else
  command -v perl >/dev/null || { echo "compare.sh: needs hyperfine or perl" >&2; exit 2; }
  method="perl loop, $((rounds * runs)) runs each in turn, CLOCK_MONOTONIC"
  perl -MTime::HiRes=clock_gettime,CLOCK_MONOTONIC -e '
    my ($n, @commands) = @ARGV;  # NAME=COMMAND LINE
    my @names = map { (split /=/, $_, 2)[0] } @commands;
    my %line = map { split /=/, $_, 2 } @commands;
    my %out = map { open(my $h, ">", "$_.times") or die; ($_ => $h) } @names;
    for my $i (1 .. $n + 10) {
      my $k = $i % @names;
      for my $p (@names[$k .. $#names], @names[0 .. $k - 1]) {
        my $t0 = clock_gettime(CLOCK_MONOTONIC);
        my $pid = fork() // die;
        if ($pid == 0) { open(STDOUT, ">", "stdout.txt") or die; exec(split / /, $line{$p}) or die; }
        waitpid($pid, 0); die "$p failed" if $?;
        my $t = clock_gettime(CLOCK_MONOTONIC) - $t0;
        next if $i <= 10; # warm-up
        print { $out{$p} } "$t\n";
      }
    }' "$((rounds * runs))" "gendata=${command_of[gendata]}" "floor=${command_of[floor]}" \
    "dtaview=${command_of[dtaview]}"
fi
wall_g=$(median <gendata.times)
wall_f=$(median <floor.times)
wall_d=$(median <dtaview.times)
n_g=$(wc -l <gendata.times)
n_f=$(wc -l <floor.times)
n_d=$(wc -l <dtaview.times)

# ---- Instructions: callgrind total Ir ----------------------------------------------------
ir_of() { # ir_of PROGRAM [ARG...]
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" --log-file="$work/cg.log" \
    "$@" >"$work/vg.stdout"
  sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p' "$work/cg.log"
}
ir_g=$(ir_of "$work/bin/gendata")
ir_f=$(ir_of "$work/bin/floor")
# dtaview's start-up alone: under valgrind's 64-bit emulation of the x87 a replay finds
# no run, so --seed's own path cannot be counted there.
ir_d=$(ir_of "$work/bin/dtaview" --version)

# ---- Linking: shared libraries and static constructors -----------------------------------
libraries_ok() { # libraries_ok "LIBRARIES" EXTRA: 1 when only the C library's parts
  local lib
  for lib in $1; do
    case "$lib" in
      linux-vdso.so.1 | libc.so.6 | /lib64/ld-linux-x86-64.so.2 | "$2") ;;
      *) echo 0; return ;;
    esac
  done
  echo 1
}
libs=$(ldd "$gendata" | awk '{print $1}' | tr '\n' ' ')
libs_ok=$(libraries_ok "$libs" "")
libs_d=$(ldd "$dtaview" | awk '{print $1}' | tr '\n' ' ')
libs_d_ok=$(libraries_ok "$libs_d" libm.so.6)

# Functions named by .init_array (PIE: each slot is filled by an R_X86_64_RELATIVE
# relocation whose addend is the function's address).
init_array_functions() { # init_array_functions BINARY
  local bin=$1 line addr size slot addend name
  line=$(readelf -SW "$bin" | sed -n 's/^ *\[ *[0-9]*\] *//p' | awk '$1 == ".init_array" {print $3, $5}')
  [ -n "$line" ] || return 0
  read -r addr size <<<"$line"
  for ((slot = 16#$addr; slot < 16#$addr + 16#$size; slot += 8)); do
    addend=$(readelf -rW "$bin" | awk -v s="$(printf '%016x' "$slot")" '$1 == s {print $NF; exit}')
    name="?"
    if [ -n "$addend" ]; then
      name=$(nm "$bin" | awk -v a="$(printf '%016x' "$((16#$addend))")" '$1 == a {print $3; exit}')
    fi
    echo "${name:-?}"
  done
}
ctors=$(init_array_functions "$gendata" | tr '\n' ' ')
ctors_ok=0
[ "$ctors" = "frame_dummy " ] && ctors_ok=1

# ---- The floor does gendata's work: same samples at the same time of day ----------------
same_work="not checked (no $clock_pin)"
same_ok=1
if [ -f "$clock_pin" ]; then
  for who in gendata floor; do
    TZ=UTC PIN_CLOCK=12:34:56.78 LD_PRELOAD="$clock_pin" "$work/bin/$who" >"$who.report"
    mv TEST.DTA "$who.dta"
  done
  if cmp -s gendata.dta floor.dta && [ "$(wc -c <floor.report)" = 75 ]; then
    same_work="identical TEST.DTA at a pinned clock"
  else
    same_work="TEST.DTA differs at a pinned clock"
    same_ok=0
  fi
fi

# ---- FormatScientific against snprintf -----------------------------------------------------
format_medians() { # format_medians BENCH -> lines "NAME CPU_NS"
  "$1" --benchmark_filter='^BM_(FormatScientific|Snprintf)/' --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
    jq -r '.benchmarks[] | select(.aggregate_name == "median") | "\(.run_name) \(.cpu_time)"'
}
format_medians "$format_bench" >format.txt
format_medians "$format_bench_fake" >format_fake.txt

# ---- Report --------------------------------------------------------------------------------
echo "gendata against its floor ($method; $n_g and $n_f timed runs)"
awk -v g="$wall_g" -v f="$wall_f" 'BEGIN {
  printf "  wall median  gendata  %9.1f us\n", g * 1e6
  printf "  wall median  floor    %9.1f us\n", f * 1e6
  printf "  wall ratio            %9.3f    target <= 1.25  ", g / f }'
verdict "$(awk -v g="$wall_g" -v f="$wall_f" 'BEGIN {print (g <= 1.25 * f) ? 1 : 0}')"
awk -v g="$ir_g" -v f="$ir_f" 'BEGIN {
  printf "  Ir           gendata  %9d\n", g
  printf "  Ir           floor    %9d\n", f
  printf "  Ir ratio              %9.3f    target <= 1.50  ", g / f }'
verdict "$(awk -v g="$ir_g" -v f="$ir_f" 'BEGIN {print (g <= 1.5 * f) ? 1 : 0}')"
printf '  ldd gendata           %s  ' "$libs"
verdict "$libs_ok"
printf '  ldd dtaview           %s  ' "$libs_d"
verdict "$libs_d_ok"
printf '  .init_array gendata   %s  ' "${ctors:-(none)}"
verdict "$ctors_ok"
printf '  floor does its work   %s  ' "$same_work"
verdict "$same_ok"

echo "dtaview --seed on a file gendata wrote, against gendata (the same runs; $n_d timed)"
awk -v g="$wall_g" -v d="$wall_d" -v ig="$ir_g" -v id="$ir_d" 'BEGIN {
  printf "  wall median  dtaview  %9.1f us\n", d * 1e6
  printf "  Ir   dtaview --version %8d  (start-up alone; gendata %d)\n", id, ig
  printf "  wall ratio            %9.3f    target <= 1.10  ", d / g }'
verdict "$(awk -v g="$wall_g" -v d="$wall_d" 'BEGIN {print (d <= 1.1 * g) ? 1 : 0}')"

echo "FormatScientific(v, 15) against snprintf(\"%.14Le\"), per call, medians of 5"
echo "  (real platform binding, run's control word in force; logic alone in brackets)"
for set in whole_range variance_like mean_like; do
  read -r ours theirs ours_fake theirs_fake < <(
    awk -v s="$set" '$1 == "BM_FormatScientific/" s {o = $2} $1 == "BM_Snprintf/" s {t = $2}
      END {printf "%s %s ", o, t}' format.txt
    awk -v s="$set" '$1 == "BM_FormatScientific/" s {o = $2} $1 == "BM_Snprintf/" s {t = $2}
      END {printf "%s %s\n", o, t}' format_fake.txt)
  awk -v s="$set" -v o="$ours" -v t="$theirs" -v of="$ours_fake" -v tf="$theirs_fake" 'BEGIN {
    printf "  %-14s %7.1f ns vs %7.1f ns  %5.2fx  [%5.1f ns vs %5.1f ns %5.2fx]  target >= 3  ",
      s, o, t, t / o, of, tf, tf / of }'
  verdict "$(awk -v o="$ours" -v t="$theirs" 'BEGIN {print (t >= 3 * o) ? 1 : 0}')"
done

exit "$failed"
