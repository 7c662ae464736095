#!/bin/sh
# The README's lines that read TEST.DTA in other languages, taken from the README itself
# (its first ```python and ```r blocks) and run on a real TEST.DTA: each must give 41
# values of x and of y, x[i] = -10 + 0.5 i, and exactly the doubles dtaview's CSV gives
# (shortest round-trip text, so the comparison is exact). Python is Debian's (it sees
# Debian's NumPy); R runs when Rscript is there (r-base-core), and its absence fails the
# test, so a machine without it cannot pass for one that ran it.
#   readme_readers_test.sh README GENDATA DTAVIEW PYTHON RSCRIPT
set -eu
. "$(dirname "$0")/../support/gendata_at.sh"
readme=$1 gendata=$2 dtaview=$3 python=$4 rscript=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "README readers: $*" >&2; exit 1; }
command -v "$rscript" >/dev/null || fail "$rscript not found; run scripts/install-test-tools.sh (r-base-core)"

# The first code block of LANGUAGE in the README.
block() {
  awk -v language="$1" '
    done { next }
    inside && /^```$/ { done = 1; next }
    inside { print }
    $0 == "```" language { inside = 1 }' "$readme"
}

cd "$work"
gendata_at "$work" 12:34:56.78 "$gendata" >/dev/null || fail "gendata failed"
"$dtaview" --csv TEST.DTA | tail -n +2 >expected.csv || fail "dtaview --csv failed"
[ "$(wc -l <expected.csv)" -eq 41 ] || fail "dtaview gives $(wc -l <expected.csv) records, not 41"

# Each language prints x and y of every record as "x,y" with 17 significant digits,
# which the comparison reads back as doubles.
block python >reader.py
[ -s reader.py ] || fail "the README has no python block"
cat >>reader.py <<'PY'
for a, b in zip(x, y):
    print(f"{float(a)!r},{float(b)!r}")
PY
block r >reader.R
[ -s reader.R ] || fail "the README has no r block"
cat >>reader.R <<'R'
cat(sprintf("%.17g,%.17g\n", x, y), sep = "")
R

"$python" reader.py >python.csv 2>python.err || { cat python.err >&2; fail "the python block fails"; }
"$rscript" --vanilla reader.R >r.csv 2>r.err || { cat r.err >&2; fail "the r block fails"; }

# Equal as doubles, and the abscissae the format defines.
for language in python r; do
  "$python" - "$language.csv" expected.csv <<'PY' || fail "the $language block does not read TEST.DTA as it is"
import sys
def read(path):
    with open(path) as f:
        return [tuple(float(v) for v in line.split(",")) for line in f if line.strip()]
got, expected = read(sys.argv[1]), read(sys.argv[2])
if got != expected:
    print(f"{sys.argv[1]}: {len(got)} records, the first differing: "
          f"{next((g, e) for g, e in zip(got + [None] * 41, expected) if g != e)}", file=sys.stderr)
    sys.exit(1)
if [x for x, _ in got] != [-10 + 0.5 * i for i in range(41)]:
    sys.exit(1)
PY
done
