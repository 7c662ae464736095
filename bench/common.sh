# Helpers of the benchmark scripts (sourced first thing; ensure_hyperfine needs $work,
# a scratch folder).

failed=0
# The build folder: the argument, or build/bench beside bench/; exits 2 when it is not there.
build_dir() { # build_dir [DIR]
  local script
  script=$(basename "$0")
  cd "${1:-$here/../build/bench}" 2>/dev/null && pwd || {
    echo "$script: no build directory ${1:-build/bench}; run: cmake --preset bench && cmake --build --preset bench" >&2
    exit 2
  }
}
verdict() { # verdict CONDITION(0/1): prints PASS or FAIL, a FAIL sets failed=1
  if [ "$1" = 1 ]; then echo PASS; else failed=1; echo FAIL; fi
}
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Debian's hyperfine, installed with apt-get when missing and possible.
ensure_hyperfine() {
  command -v hyperfine >/dev/null && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends hyperfine; } \
      >"$work/apt.log" 2>&1 || true
  fi
  command -v hyperfine >/dev/null
}
