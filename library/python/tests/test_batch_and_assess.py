"""datasets() row for row against dataset(); lre() on its edges; assess() against the
fits made by hand, with fitters that fail, threads, and the progress bar."""

import math
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
import pytest
from scipy.optimize import curve_fit

import gendata


@pytest.mark.parametrize("readings", [
    range(0, 50), range(gendata.READINGS - 1, 0, -997_331), ["12:34:56.78", 5, np.int64(7), "00:00:00.00"],
    np.array([3, 1, 4, 1, 5], dtype=np.int64), np.array([9, 2, 6], dtype=np.uint16), (i for i in (8, 6))])
def test_datasets_are_dataset_row_for_row(readings):
    listed = list(readings) if not hasattr(readings, "send") else [8, 6]
    for jobs in (None, 1, 3):
        x, y = gendata.datasets(iter(listed) if hasattr(readings, "send") else readings, jobs=jobs)
        assert x.shape == y.shape == (len(listed), 41) and x.dtype == y.dtype == np.float64
        assert x.flags.c_contiguous and x.flags.writeable
        for row, reading in enumerate(listed):
            d = gendata.dataset(reading)
            assert np.array_equal(x[row], d.x) and np.array_equal(y[row], d.y), (row, reading)


def test_datasets_from_many_threads_are_the_loops():
    readings = range(0, gendata.READINGS, 9973)
    x, y = gendata.datasets(readings, jobs=16)
    assert np.array_equal(y, np.array([gendata.dataset(i).y for i in readings]))
    assert gendata.datasets([])[0].shape == (0, 41)
    many = gendata.datasets([5, 6], jobs=2**80)  # more threads asked for than rows: one a row
    assert np.array_equal(many[1], gendata.datasets([5, 6], jobs=1)[1])


# Threads refused (an unprivileged user allowed no process more): datasets() makes the
# rows on the threads it has, the calling one at least.
def test_datasets_without_threads_to_be_had():
    setpriv, prlimit = shutil.which("setpriv"), shutil.which("prlimit")
    assert setpriv and prlimit, "setpriv or prlimit not found: run scripts/install-test-tools.sh (util-linux)"
    if os.geteuid() != 0:
        pytest.skip("needs root to become another user")
    script = ("import threading, gendata, numpy as np\n"
              "try:\n    threading.Thread(target=print).start()\n    print('a thread was made')\n"
              "except RuntimeError:\n    pass\n"
              "x, y = gendata.datasets(range(40), jobs=8)\n"
              "print(np.array_equal(y, np.array([gendata.dataset(i).y for i in range(40)])))\n")
    # The other user reads the package from a copy it may read: the build's folder may
    # lie where only its owner can (a clone in a folder of mode 0700).
    with tempfile.TemporaryDirectory() as readable:
        os.chmod(readable, 0o755)
        shutil.copytree(os.path.dirname(os.path.abspath(gendata.__file__)), os.path.join(readable, "gendata"))
        done = subprocess.run([setpriv, "--reuid", "nobody", "--regid", "nogroup", "--clear-groups",
                               prlimit, "--nproc=1", sys.executable, "-c", script],
                              capture_output=True, text=True, cwd="/",
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1", PYTHONPATH=readable))
    assert (done.returncode, done.stdout, done.stderr) == (0, "True\n", "")


@pytest.mark.parametrize("readings, jobs, error, message", [
    ([1, "24:00:00.00"], None, ValueError, "expected a clock reading HH:MM:SS.hh"),
    ([1, gendata.READINGS], None, ValueError, "expected a reading index from 0 to 8639999, got 8640000"),
    ([1, True], None, TypeError, r"expected a clock reading .* got bool"),
    ("12:34:56.78", None, TypeError, "expected an iterable of clock readings"),
    (5, None, TypeError, "expected an iterable of clock readings"),
    (np.array([1.0, 2.0]), None, TypeError, "expected an array of integer indices, got dtype float64"),
    (np.array([True]), None, TypeError, "expected an array of integer indices, got dtype bool"),
    (np.zeros((2, 2), dtype=int), None, ValueError, "expected a one-dimensional array of indices"),
    ([1], 0, ValueError, "expected jobs to be a positive int or None, got 0"),
    ([1], True, TypeError, "expected jobs to be a positive int or None, got bool"),
    ([1], 1.5, TypeError, "expected jobs to be a positive int or None, got float"),
])
def test_datasets_refusals(readings, jobs, error, message):
    with pytest.raises(error, match=message):
        gendata.datasets(readings, jobs=jobs)


@pytest.mark.parametrize("estimate, certified, digits, expected", [
    (1.0, 1.0, 11, 11.0), (1.0000001, 1.0, 11, -math.log10(1.0000001 - 1)), (-2.5e-3, -2.5e-3, 11, 11.0),
    (1.5, 1.0, 11, -math.log10(0.5)), (2.0, 1.0, 11, 0.0), (-1.0, 1.0, 11, 0.0), (1e-3, 0.0, 11, 3.0),
    (0.0, 0.0, 11, 11.0), (1.0, 1.0, 15, 15.0), (1 + 1e-9, 1.0, 4, 4.0), (math.inf, 1.0, 11, 0.0),
])
def test_lre_of_scalars(estimate, certified, digits, expected):
    got = gendata.lre(estimate, certified, digits)
    assert type(got) is float and got == pytest.approx(expected, rel=1e-9, abs=1e-12)


def test_lre_of_arrays_and_what_is_not_a_value():
    got = gendata.lre(np.array([1.0, 1.01, np.nan]), [1.0, 1.0, 1.0])
    assert got.dtype == np.float64 and got[0] == 11 and got[1] == pytest.approx(2) and np.isnan(got[2])
    assert gendata.lre([[1.1], [1.001]], [1.0, 2.0]).shape == (2, 2)  # broadcast as NumPy does
    assert math.isnan(gendata.lre(float("nan"), 1.0))
    for digits in (0, -1, float("nan")):
        with pytest.raises(ValueError, match="expected digits > 0"):
            gendata.lre(1.0, 1.0, digits)


def model(x, b1, b2):
    return b1 * np.arctan(x / b2)


def fit_with_sd(x, y, start):
    p, cov = curve_fit(model, x, y, p0=start)
    return (p[0], p[1], *np.sqrt(np.diag(cov)))


READINGS = range(100, 112)


def test_assess_is_the_fits_judged_by_hand():
    result = gendata.assess(fit_with_sd, READINGS, jobs=1)
    t = result.table
    assert t.dtype.names == ("reading", "start", "b1", "b2", "sd1", "sd2", "error")
    assert len(t) == 2 * len(READINGS)
    for row, (i, start) in zip(t, [(i, s) for i in READINGS for s in (1, 2)]):
        d = gendata.dataset(i)
        p = gendata.read_strd(__import__("io").StringIO(gendata.strd(d.x, d.y)))
        got = fit_with_sd(d.x, d.y, tuple((p.start1 if start == 1 else p.start2).tolist()))
        want = gendata.lre(got, [*p.certified, *p.sd])
        assert (row["reading"], row["start"], row["error"]) == (d.reading, start, "")
        assert [row[f] for f in ("b1", "b2", "sd1", "sd2")] == want.tolist()
    for field in ("b1", "b2", "sd1", "sd2"):
        w = result.worst[field]
        lowest = int(np.argmin(t[field]))
        assert (w.lre, w.reading, w.start) == (t[field][lowest], t["reading"][lowest], t["start"][lowest])
    summary = str(result)
    lines = summary.split("\n")
    assert lines[0] == "24 fits: 12 readings from start 1 and 2, 0 raised", summary
    for line, field in zip(lines[1:], ("b1", "b2", "sd1", "sd2")):
        w = result.worst[field]
        assert line.split() == ["lowest", "LRE"] * (field == "b1") + [
            field, f"{w.lre:.1f}", w.reading, "start", str(w.start)], summary
    assert len(lines) == 5
    # The same table from threads certifying ahead.
    threaded = gendata.assess(fit_with_sd, READINGS, jobs=4).table
    assert threaded.tolist() == t.tolist()


def test_a_fit_that_fails_is_recorded_and_the_run_goes_on():
    partial = gendata.assess(lambda x, y, start: (1.0, None), ["00:00:00.05", 6], starts=(2,), jobs=2)
    t = partial.table
    assert t["reading"].tolist() == ["00:00:00.05", "00:00:00.06"] and t["start"].tolist() == [2, 2]
    assert not np.isnan(t["b1"]).any() and np.isnan(t["b2"]).all() and t["error"].tolist() == ["", ""]
    assert np.isnan(t["sd1"]).all() and np.isnan(t["sd2"]).all()
    w = partial.worst["sd1"]
    assert math.isnan(w.lre) and (w.reading, w.start) == (None, None) and "sd1  none" in str(partial)
    calls = []

    def every_other(x, y, start):
        calls.append(start)
        if len(calls) % 2:
            raise RuntimeError(f"no convergence from {start[0]:g}")
        return fit_with_sd(x, y, start)

    raised = gendata.assess(every_other, [7, 8], starts=(1, 2))
    t = raised.table
    assert len(calls) == 4 and [bool(e) for e in t["error"]] == [True, False, True, False]
    assert t["error"][0] == f"RuntimeError: no convergence from {calls[0][0]:g}"
    assert np.isnan([t[f][0] for f in ("b1", "b2", "sd1", "sd2")]).all()
    assert not np.isnan([t[f][1] for f in ("b1", "b2", "sd1", "sd2")]).any()
    assert "2 raised" in str(raised) and "first raised: 00:00:00.07 start 1: RuntimeError" in str(raised)
    none = gendata.assess(every_other, range(0), starts=(2, 1))
    assert len(none.table) == 0 and str(none).startswith("0 fits: 0 readings from start 2 and 1, 0 raised\n")
    wrong = gendata.assess(lambda x, y, s: (1.0, 2.0, 3.0), 8, starts=(1,)).table
    assert wrong["error"][0] == "TypeError: expected the fit to return (b1, b2) or (b1, b2, sd1, sd2), got 3 values"


@pytest.mark.parametrize("arguments, error, message", [
    (dict(readings=[1, "25:00:00.00"]), ValueError, "expected a clock reading"),
    (dict(readings=[1, None]), TypeError, "expected a clock reading"),
    (dict(readings=[1], starts=(3,)), ValueError, r"expected starts to be 1, 2 or both, got \(3,\)"),
    (dict(readings=[1], starts=()), ValueError, "expected starts to be 1, 2 or both"),
    (dict(readings=[1], jobs=0), ValueError, "expected jobs to be a positive int or None, got 0"),
])
def test_assess_refuses_before_the_first_fit(arguments, error, message):
    called = []
    with pytest.raises(error, match=message):
        gendata.assess(lambda x, y, s: called.append(s) or (1.0, 0.1), **arguments)
    assert called == []


PROGRESS_SCRIPT = """
import time, gendata
def slow(x, y, start):
    time.sleep(0.4)
    return 1.0, 0.1
print(gendata.assess(slow, range(4), starts=(1,), jobs=1).table["start"].tolist())
"""


def test_a_progress_bar_on_a_terminal_and_none_on_a_pipe():
    pytest.importorskip("tqdm", reason="Debian's python3-tqdm: run scripts/install-test-tools.sh")
    piped = subprocess.run([sys.executable, "-c", PROGRESS_SCRIPT], capture_output=True, text=True)
    assert (piped.returncode, piped.stdout, piped.stderr) == (0, "[1, 1, 1, 1]\n", "")
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(sys.executable, [sys.executable, "-c", PROGRESS_SCRIPT])
    seen = b""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    os.waitpid(pid, 0)
    assert b"[1, 1, 1, 1]" in seen and b"4/4" in seen and b"fit" in seen, seen
