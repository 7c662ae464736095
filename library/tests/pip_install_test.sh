#!/bin/sh
# `pip install --no-build-isolation --no-index .` from a clean clone into a fresh virtual
# environment that sees Debian's packages: it builds (setup.py drives this project's
# CMake build, so the module gets the exact floating-point flags), installs the package
# into the environment, fetches nothing, and the installed module, imported from
# elsewhere, gives gendata's exact report and TEST.DTA, and the distribution's version.
#   pip_install_test.sh PYTHON SOURCE_DIR GENDATA
set -eu
. "$(dirname "$0")/../../tests/support/gendata_at.sh"
python=$1 source=$2 gendata=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "pip install: $*" >&2; exit 1; }

git clone --quiet "$source" "$work/clone" || fail "cannot clone $source"
"$python" -m venv --system-site-packages "$work/venv" || fail "cannot make the virtual environment"
"$work/venv/bin/pip" install --no-build-isolation --no-index "$work/clone" >"$work/pip.log" 2>&1 ||
  { cat "$work/pip.log" >&2; fail "pip install failed"; }

mkdir "$work/elsewhere"
cd "$work/elsewhere"
for reading in 00:00:00.00 12:34:56.78 23:59:59.99; do
  mkdir "$work/run-$reading"
  gendata_at "$work/run-$reading" "$reading" "$gendata" >"$work/run-$reading/stdout" || fail "gendata failed at $reading"
done
"$work/venv/bin/python" - "$work" <<'PY' || fail "the installed module is not gendata's"
import importlib.metadata, os, subprocess, sys
import gendata
work = sys.argv[1]
# The version is the installed distribution's, and the command line is installed too.
assert gendata.__version__ == importlib.metadata.version("gendata"), gendata.__version__
done = subprocess.run([sys.executable, "-m", "gendata", "--version"], capture_output=True, text=True)
assert done.stdout == "gendata " + gendata.__version__ + "\n", done
venv = os.path.join(work, "venv")
assert os.path.realpath(gendata.__file__).startswith(os.path.realpath(venv)), gendata.__file__
assert os.path.exists(os.path.join(os.path.dirname(gendata.__file__), "__init__.pyi"))
assert os.path.exists(os.path.join(os.path.dirname(gendata.__file__), "py.typed"))
for reading in ("00:00:00.00", "12:34:56.78", "23:59:59.99"):
    run = os.path.join(work, "run-" + reading)
    d = gendata.dataset(reading)
    with open(os.path.join(run, "TEST.DTA"), "rb") as f:
        assert d.tobytes() == f.read(), reading
    with open(os.path.join(run, "stdout"), "rb") as f:
        assert d.report == f.read(), reading
    assert gendata.seed(os.path.join(run, "TEST.DTA")) == reading
PY
