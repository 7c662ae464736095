"""The module's contract: gendata's bytes, the DataSet's fields, seed, every refusal."""

import concurrent.futures
import os
import pathlib
import re
import shutil
import signal
import socket
import stat
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import gendata

# Edges of each field and of the day, and the readings the docs use.
READINGS = ["00:00:00.00", "00:00:00.01", "00:00:59.99", "00:59:59.99", "01:00:00.00",
            "09:59:59.99", "12:34:56.78", "19:59:59.99", "23:59:59.98", "23:59:59.99"]


def index_of(reading):
    h, m, s = int(reading[0:2]), int(reading[3:5]), int(reading[6:8])
    return ((h * 60 + m) * 60 + s) * 100 + int(reading[9:11])


@pytest.mark.parametrize("reading", READINGS)
def test_bytes_are_gendatas(reading, gendata_run):
    report, file = gendata_run(reading)
    by_text = gendata.dataset(reading)
    by_index = gendata.dataset(index_of(reading))
    for d in (by_text, by_index):
        assert d.reading == reading
        assert d.report == report
        assert d.tobytes() == file
    records = np.frombuffer(file, dtype="<f8").reshape(41, 2)
    assert np.array_equal(by_text.x, records[:, 0])
    assert np.array_equal(by_text.y, records[:, 1])


def test_fields_and_their_types():
    d = gendata.dataset("12:34:56.78")
    for a in (d.x, d.y):
        assert isinstance(a, np.ndarray) and a.dtype == np.float64 and a.shape == (41,)
        assert not a.flags.writeable
        with pytest.raises(ValueError):
            a[0] = 1.0
    assert np.array_equal(d.x, np.arange(-10.0, 10.5, 0.5))
    assert type(d.variance) is float and type(d.expectation) is float
    # The report's 15 digits of each, in the order gendata prints them.
    lines = d.report.split(b"\r\n")
    assert lines[0].startswith(b"Variance :") and lines[1].startswith(b"Expectation :")
    assert d.variance == pytest.approx(float(lines[0].split(b":")[1]), rel=1e-14)
    assert d.expectation == pytest.approx(float(lines[1].split(b":")[1]), rel=1e-14)
    assert isinstance(d.report, bytes) and isinstance(d.tobytes(), bytes)
    assert repr(d) == "gendata.DataSet('12:34:56.78')"
    assert gendata.READINGS == 8_640_000


def test_integer_likes_are_indices():
    expected = gendata.dataset("00:00:01.00").tobytes()
    assert gendata.dataset(np.int64(100)).tobytes() == expected
    assert gendata.dataset(np.uint16(100)).tobytes() == expected
    assert gendata.dataset(gendata.READINGS - 1).reading == "23:59:59.99"


@pytest.mark.parametrize("reading", [
    "", "24:00:00.00", "23:60:00.00", "23:59:60.00", "1:02:03.04", "01:02:03.045",
    "01:02:03,04", " 01:02:03.04", "01:02:03.04\n", "١٢:٣٤:٥٦.٧٨", "01:02:03.0\x00", "12:34:56.7\ud800",
    -1, gendata.READINGS, 2**63, -2**200, np.int64(-5)])
def test_malformed_or_out_of_range_readings_are_value_errors(reading):
    with pytest.raises(ValueError, match=r"^expected a (clock reading HH:MM:SS\.hh|reading index from 0 to 8639999)"):
        gendata.dataset(reading)


# Also past the range of a C long: the message shows the index given.
@pytest.mark.parametrize("index", [-1, gendata.READINGS, 2**63, -2**200, np.int64(-5)])
def test_an_index_outside_the_day_is_shown_as_given(index):
    with pytest.raises(ValueError) as refused:
        gendata.dataset(index)
    assert str(refused.value) == f"expected a reading index from 0 to 8639999, got {int(index)}"


@pytest.mark.parametrize("reading", [1.0, 100.0, True, False, None, b"12:34:56.78", np.True_, np.False_,
                                     ["12:34:56.78"], np.float64(3), pathlib.Path("12:34:56.78")])
def test_other_types_are_type_errors(reading):
    with pytest.raises(TypeError, match=r'^expected a clock reading "HH:MM:SS\.hh" \(str\) or its index'):
        gendata.dataset(reading)


def test_tofile_writes_the_file_whole_under_any_name_and_keeps_the_mode(tmp_path):
    d = gendata.dataset("12:34:56.78")
    target = tmp_path / "TEST.DTA"
    target.write_bytes(b"old and longer than 656 bytes" * 40)
    target.chmod(0o600)
    d.tofile(target)
    assert target.read_bytes() == d.tobytes()
    assert target.stat().st_mode & 0o7777 == 0o600
    # str, bytes (not UTF-8 too), os.PathLike; the longest name the system takes.
    names = [str(tmp_path / "second.dta"), os.fsencode(tmp_path) + b"/\xff\xfe.dta",
             pathlib.Path(tmp_path / ("n" * 250)), tmp_path / ("m" * 255)]
    for name in names:
        d.tofile(name)
        assert pathlib.Path(os.fsdecode(name)).read_bytes() == d.tobytes(), name
    assert len(list(tmp_path.iterdir())) == 5
    with pytest.raises(FileNotFoundError):
        d.tofile(tmp_path / "no such folder" / "TEST.DTA")
    with pytest.raises(OSError, match="File name too long"):
        d.tofile(tmp_path / ("l" * 256))
    with pytest.raises(TypeError):
        d.tofile(12)
    with pytest.raises(TypeError):
        d.tofile(None)
    for name in ("out.dta\0evil", b"out.dta\0evil", pathlib.Path("out.dta\0evil")):
        with pytest.raises(ValueError, match="null byte"):
            d.tofile(tmp_path / name if isinstance(name, str) else name)
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(
        ["TEST.DTA", "second.dta", os.fsdecode(b"\xff\xfe.dta"), "n" * 250, "m" * 255])


def _special(kind, path):
    """Makes a file of `kind` at path."""
    if kind == "character device":
        os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))  # as /dev/null
    elif kind == "FIFO":
        os.mkfifo(path)
    elif kind == "directory":
        os.mkdir(path)
    elif kind == "socket":
        s = socket.socket(socket.AF_UNIX)
        s.bind(str(path))
        s.close()
    elif kind == "symbolic link":
        (path.parent / "victim").write_bytes(b"keep")
        path.symlink_to(path.parent / "victim")


# Only a regular file is replaced: a device, FIFO, directory, socket or link at the
# target is left as it was (a link's target too), and no temporary file is left.
@pytest.mark.parametrize("kind, error", [
    ("character device", None), ("FIFO", None), ("directory", IsADirectoryError),
    ("socket", None), ("symbolic link", None)])
def test_tofile_refuses_a_target_that_is_not_a_regular_file(tmp_path, kind, error):
    target = tmp_path / "TEST.DTA"
    _special(kind, target)
    before = sorted((p.name, p.lstat().st_mode, p.lstat().st_ino) for p in tmp_path.iterdir())
    with pytest.raises(error or OSError) as refused:
        gendata.dataset(5).tofile(target)
    assert str(refused.value).startswith(f"[Errno {refused.value.errno}] is a {kind}; not replacing it")
    assert refused.value.filename is target
    assert sorted((p.name, p.lstat().st_mode, p.lstat().st_ino) for p in tmp_path.iterdir()) == before
    if kind == "symbolic link":
        assert (tmp_path / "victim").read_bytes() == b"keep"


# A fault injected at tofile's first write, at the sync that makes the file durable
# before it is put in place, or at its rename (the script makes no other): an
# interrupted write is made again; a failure raises OSError and leaves nothing behind.
@pytest.mark.parametrize("call, fault, message", [
    ("write", "error=EINTR", None),
    ("write", "error=EIO", "Input/output error"),
    ("fsync", "error=EIO", "Input/output error"),
    ("renameat", "error=EIO", "Input/output error"),
])
def test_tofile_under_an_injected_fault(tmp_path, call, fault, message):
    strace = shutil.which("strace")
    assert strace, "strace not found: run scripts/install-test-tools.sh"
    script = ("import sys, gendata\n"
              "try:\n"
              "    gendata.dataset('12:34:56.78').tofile('TEST.DTA')\n"
              "except OSError as e:\n"
              "    sys.exit(str(e))\n")
    done = subprocess.run([strace, "-f", "-qq", "-o", os.devnull, "-e", f"trace={call}",
                           "-e", f"inject={call}:{fault}:when=1", sys.executable, "-c", script],
                          cwd=tmp_path, capture_output=True, text=True,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    if message is None:
        assert (done.returncode, done.stderr) == (0, "")
        assert (tmp_path / "TEST.DTA").read_bytes() == gendata.dataset("12:34:56.78").tobytes()
        assert [p.name for p in tmp_path.iterdir()] == ["TEST.DTA"]
    else:
        assert done.returncode == 1
        assert message in done.stderr and "TEST.DTA" in done.stderr
        assert list(tmp_path.iterdir()) == []


# tofile under strace, run from tmp_path on "TEST.DTA" (first holding OLD): the script's
# status and stderr, and every open/openat/rename the process made, in order, as
# (call, path, flags or the new path, result, whether the fault was injected there).
OLD = b"the file that was there before"
TOFILE_SCRIPT = ("import sys, gendata\n"
                 "d = gendata.dataset('12:34:56.78')\n"
                 "try:\n"
                 "    d.tofile('TEST.DTA')\n"
                 "except OSError as e:\n"
                 "    sys.exit(str(e))\n")
TRACED = re.compile(r'^(?:\d+ +)?(open|openat|rename|renameat2?)\((?:(?:AT_FDCWD|\d+), )?"([^"]*)", '
                    r'(?:(?:AT_FDCWD|\d+), )?(?:"([^"]*)"|([A-Z0-9_|]+))(?:, (?:AT_FDCWD, )?[^)]*)?\) = (-?\d+)')


def traced_tofile(tmp_path, *inject):
    strace = shutil.which("strace")
    assert strace, "strace not found: run scripts/install-test-tools.sh"
    (tmp_path / "TEST.DTA").write_bytes(OLD)
    log = tmp_path.parent / (tmp_path.name + ".strace")
    done = subprocess.run([strace, "-f", "-qq", "-s", "4096", "-o", str(log),
                           "-e", "trace=open,openat,rename,renameat,renameat2", *inject,
                           sys.executable, "-c", TOFILE_SCRIPT],
                          cwd=tmp_path, capture_output=True, text=True,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    calls = []
    for line in log.read_text().splitlines():
        m = TRACED.match(line)
        if m:
            calls.append((m[1], m[2], m[3] or m[4], int(m[5]), "(INJECTED)" in line))
    return done, calls


def temporary_opens(calls):
    """The opens of names beside TEST.DTA, made by tofile alone, as (index among openat, call)."""
    openats = [c for c in calls if c[0] == "openat"]
    return [(i + 1, c) for i, c in enumerate(openats) if c[1].startswith("TEST.DTA")]


# The temporary file is created exclusively (a link or file planted at its name is never
# opened) under a name of its own, and renamed onto the target once written.
def test_tofile_creates_its_temporary_exclusively(tmp_path):
    done, calls = traced_tofile(tmp_path)
    assert (done.returncode, done.stderr) == (0, "")
    assert [c[0] for c in calls if c[1].startswith("TEST.DTA")] == ["openat", "renameat"], calls
    (_, (_, name, flags, fd, _)), = temporary_opens(calls)
    assert name != "TEST.DTA" and "/" not in name and fd >= 0
    assert {"O_WRONLY", "O_CREAT", "O_EXCL", "O_NOFOLLOW"} <= set(flags.split("|")), flags
    assert [c[1:3] for c in calls if c[0].startswith("rename")] == [(name, "TEST.DTA")]
    assert (tmp_path / "TEST.DTA").read_bytes() == gendata.dataset("12:34:56.78").tobytes()
    assert [p.name for p in tmp_path.iterdir()] == ["TEST.DTA"]


# The temporary's name taken already (EEXIST from its exclusive create, once or every time):
# tofile tries a new name, never the taken one again; when every name is taken it raises
# FileExistsError naming the target and leaves the old file whole.
@pytest.mark.parametrize("every_time", [False, True])
def test_tofile_when_its_temporary_name_is_taken(tmp_path, every_time):
    clean = tmp_path / "clean"
    clean.mkdir()
    _, calls = traced_tofile(clean)
    opens = temporary_opens(calls)
    assert len(opens) == 1, calls
    # The same script makes the same openat calls: the clean run's index of the temporary
    # file's open is the injected run's; a miss fails below, never passes unnoticed.
    (first, _), = opens
    work = tmp_path / "injected"
    work.mkdir()
    when = f"{first}+" if every_time else f"{first}"
    done, calls = traced_tofile(work, "-e", f"inject=openat:error=EEXIST:when={when}")
    opens = [c for _, c in temporary_opens(calls)]
    assert opens and opens[0][4], f"the injection missed the temporary file's open: {calls}"
    names = [c[1] for c in opens]
    assert len(set(names)) == len(names) and "TEST.DTA" not in names, names
    assert all({"O_CREAT", "O_EXCL"} <= set(c[2].split("|")) for c in opens), opens
    renames = [c[1:3] for c in calls if c[0].startswith("rename")]
    if every_time:
        assert all(c[3] == -1 and c[4] for c in opens) and len(opens) > 1
        assert done.returncode == 1 and "File exists" in done.stderr and "TEST.DTA" in done.stderr
        assert renames == []
        assert (work / "TEST.DTA").read_bytes() == OLD
    else:
        assert (done.returncode, done.stderr) == (0, "")
        assert [c[3] >= 0 for c in opens] == [False, True]
        assert renames == [(names[1], "TEST.DTA")]
        assert (work / "TEST.DTA").read_bytes() == gendata.dataset("12:34:56.78").tobytes()
    assert [p.name for p in work.iterdir()] == ["TEST.DTA"]


# The file is synced before the rename, and its directory after it (strace -y names
# each descriptor's file): a crash keeps the old file or the whole new one in place.
def test_tofile_syncs_the_file_then_its_directory(tmp_path):
    strace = shutil.which("strace")
    assert strace, "strace not found: run scripts/install-test-tools.sh"
    log = tmp_path.parent / (tmp_path.name + ".strace")
    done = subprocess.run([strace, "-f", "-qq", "-y", "-o", str(log), "-e", "trace=fsync,fdatasync,renameat,rename",
                           sys.executable, "-c", TOFILE_SCRIPT], cwd=tmp_path, capture_output=True, text=True,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    assert (done.returncode, done.stderr) == (0, "")
    calls = re.findall(r'(fsync|fdatasync|renameat2?|rename)\((?:\d+<([^>]*)>)?', log.read_text())
    temporary = [path for call, path in calls if call == "fsync" and "TEST.DTA.gendata-" in path]
    assert [c for c, _ in calls] == ["fsync", "renameat", "fsync"], calls
    assert len(temporary) == 1 and calls[2][1] == str(tmp_path), calls


# The target is judged again before the rename: made a FIFO while the file is synced
# (held there for two seconds), it is refused and left as the FIFO, and nothing else stays.
def test_tofile_judges_the_target_again_before_the_rename(tmp_path):
    strace = shutil.which("strace")
    assert strace, "strace not found: run scripts/install-test-tools.sh"
    (tmp_path / "TEST.DTA").write_bytes(OLD)
    traced = subprocess.Popen([strace, "-f", "-qq", "-o", os.devnull, "-e", "trace=fsync",
                               "-e", "inject=fsync:delay_enter=2000000:when=1", sys.executable, "-c", TOFILE_SCRIPT],
                              cwd=tmp_path, stderr=subprocess.PIPE, text=True,
                              env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    deadline = time.monotonic() + 20
    while not any(p.name.startswith("TEST.DTA.gendata-") for p in tmp_path.iterdir()):
        assert time.monotonic() < deadline and traced.poll() is None, "the new file never appeared"
        time.sleep(0.01)
    (tmp_path / "TEST.DTA").unlink()
    os.mkfifo(tmp_path / "TEST.DTA")
    _, errors = traced.communicate(timeout=30)
    assert traced.returncode == 1 and "is a FIFO; not replacing it" in errors, errors
    assert [p.name for p in tmp_path.iterdir()] == ["TEST.DTA"]
    assert stat.S_ISFIFO((tmp_path / "TEST.DTA").lstat().st_mode)


def test_seed_of_bytes_likes_and_paths(tmp_path):
    d = gendata.dataset("23:59:59.99")
    file = d.tobytes()
    path = tmp_path / "TEST.DTA"
    path.write_bytes(file)
    for data in (file, bytearray(file), memoryview(file), np.frombuffer(file, dtype="<f8"),
                 str(path), path):
        assert gendata.seed(data) == "23:59:59.99"


@pytest.mark.parametrize("edit, reason", [
    (lambda f: b"", "it is empty, gendata writes 656 bytes"),
    (lambda f: f[:100], "record 7 (counting from 1) is incomplete: the file is 100 bytes"),
    (lambda f: f[:640], "record 41 (counting from 1) is missing"),
    (lambda f: f + b"\0", "record 42 (counting from 1) should not be there"),
    (lambda f: f[:95] + bytes([f[95] ^ 1]) + f[96:], "record 6 (counting from 1): y differs"),
    (lambda f: f[:640] + bytes([f[640] ^ 1]) + f[641:], "record 41 (counting from 1): x differs"),
])
def test_seed_says_which_record_differs(edit, reason, tmp_path):
    file = edit(gendata.dataset("12:34:56.78").tobytes())
    pattern = "^" + re.escape("no clock reading gives this file: " + reason)
    with pytest.raises(ValueError, match=pattern):
        gendata.seed(file)
    path = tmp_path / "edited.dta"
    path.write_bytes(file)
    with pytest.raises(ValueError, match=pattern):
        gendata.seed(path)


def test_seed_refuses_other_types_and_missing_files(tmp_path):
    for data in (12, 1.5, None, ["x"]):
        with pytest.raises(TypeError, match=r"^expected a file's bytes \(bytes-like\) or its path"):
            gendata.seed(data)
    with pytest.raises(FileNotFoundError):
        gendata.seed(tmp_path / "missing.dta")
    with pytest.raises(IsADirectoryError):
        gendata.seed(tmp_path)


def test_threads_each_get_their_own_bytes():
    indices = range(0, gendata.READINGS, gendata.READINGS // 400)
    expected = {i: gendata.dataset(i).tobytes() for i in indices}

    def check(i):
        d = gendata.dataset(i)
        return d.tobytes() == expected[i] and gendata.seed(d.tobytes()) == d.reading

    with concurrent.futures.ThreadPoolExecutor(max_workers=16) as pool:
        assert all(pool.map(check, list(indices) * 3))


def test_help_and_docstrings_say_the_interface():
    doc = gendata.__doc__
    for name in ("dataset(reading)", "seed(data)", "certify(x, y)", "strd(x, y, name)", "READINGS",
                 "HH:MM:SS.hh", ".tobytes()", ".tofile(path)", "datasets(readings)", "read_strd(file)",
                 "lre(estimate, certified, digits=11)", "assess(fit, readings, starts=(1, 2), jobs=None)",
                 "python -m gendata"):
        assert name in doc, name
    assert "ValueError" in gendata.dataset.__doc__ and "TypeError" in gendata.dataset.__doc__
    assert "ValueError" in gendata.seed.__doc__ and "os.PathLike" in gendata.seed.__doc__
    assert "ValueError" in gendata.certify.__doc__ and ".rsd" in gendata.certify.__doc__
    assert "dtaview --strd" in gendata.strd.__doc__
    for name in ("b1", "b2", "sd1", "sd2", "rss", "rsd", "dof", "n", "correlation", "cov12", "cov", "corr"):
        assert getattr(gendata.Certified, name).__doc__, name
    assert "(N, 41)" in gendata.datasets.__doc__ and "jobs" in gendata.datasets.__doc__
    assert "line" in gendata.read_strd.__doc__ and "ValueError" in gendata.read_strd.__doc__
    assert "NaN" in gendata.lre.__doc__ and "digits" in gendata.lre.__doc__
    for word in (".table", ".worst", "start", "jobs", "progress"):
        assert word in gendata.assess.__doc__, word
    assert "OSError" in gendata.DataSet.tofile.__doc__ and "NUL" in gendata.DataSet.tofile.__doc__
    for name in ("reading", "index", "x", "y", "variance", "expectation", "report", "tobytes", "tofile"):
        assert getattr(gendata.DataSet, name).__doc__, name
    assert sorted(gendata.__all__) == sorted(n for n in dir(gendata) if not n.startswith("_"))


def test_stubs_name_what_the_module_has():
    stub = (pathlib.Path(gendata.__file__).parent / "__init__.pyi").read_text()
    for name in gendata.__all__:
        assert name in stub, name
    for name in ("reading", "index", "x", "y", "variance", "expectation", "report", "tobytes", "tofile",
                 "b1", "b2", "sd1", "sd2", "correlation", "cov12", "cov", "corr", "rss", "rsd", "dof", "n"):
        assert f"def {name}(" in stub, name


CERTIFIED = ["00:00:00.00", "03:14:15.92", "12:34:56.78", "23:59:59.99"]


@pytest.mark.parametrize("reading", CERTIFIED)
def test_curve_fit_agrees_with_certify(reading):
    from scipy.optimize import curve_fit
    d = gendata.dataset(reading)
    c = gendata.certify(d.x, d.y)
    assert (c.n, c.dof) == (41, 39)
    p, cov = curve_fit(lambda x, b1, b2: b1 * np.arctan(x / b2), d.x, d.y, p0=[1.0, 0.1],
                       xtol=1e-15, ftol=1e-15, gtol=1e-15, maxfev=10000)
    assert p[0] == pytest.approx(c.b1, rel=1e-7) and p[1] == pytest.approx(c.b2, rel=1e-7)
    assert np.sqrt(cov[0, 0]) == pytest.approx(c.sd1, rel=1e-5)
    assert np.sqrt(cov[1, 1]) == pytest.approx(c.sd2, rel=1e-5)
    rss = float(np.sum((d.y - c.b1 * np.arctan(d.x / c.b2)) ** 2))
    assert rss == pytest.approx(c.rss, rel=1e-12)
    assert c.rsd == pytest.approx(np.sqrt(c.rss / 39), rel=1e-15)
    # The same values from lists and from the text's own digits.
    assert gendata.certify(list(d.x), list(d.y)).b1 == c.b1
    text = gendata.strd(d.x, d.y)
    line41 = text.split("\n")[40].split()
    assert float(line41[-2]) == pytest.approx(c.b1, rel=6e-11)
    assert f"Dataset Name:  gendata-{reading}  (TEST.DTA)" in text


def test_strd_names_the_data():
    d = gendata.dataset("03:14:15.92")
    assert "(my data.dta)" in gendata.strd(d.x, d.y, name="my data.dta").split("\n")[1]
    assert "(TEST.DTA)" in gendata.strd(x=d.x, y=d.y).split("\n")[1]


@pytest.mark.parametrize("x, y, reason", [
    ([1, 2, 3], [1, 2], "x and y differ in length"),
    ([1, 2], [1, 2], "fewer than 3 records (2)"),
    (np.ones(100_001), np.ones(100_001), "more than 100000 records: too many to certify"),
    ([1, 2, np.inf], [1, 2, 3], "x[2] holds a value that is not finite (inf)"),
    ([1, 2, 3], [np.nan, 2, 3], "y[0] holds a value that is not finite (nan)"),
    ([1, 2, 3, -np.inf], [1, 2, 3, np.nan], "x[3] holds a value that is not finite (-inf)"),
    ([0, 0, 0], [1, 2, 3], "every x is 0"),
    ([1, 2, 3], [0, 0, 0], "every y is 0"),
    ([-2, 2, 0, 2], [1, 2, 3, 4], "every x other than 0 has the same size"),
    ([[1, 2, 3]], [[1, 2, 3]], "expected x to be one-dimensional, got 2 dimensions"),
    (5.0, [1, 2, 3], "expected x to be one-dimensional, got 0 dimensions"),
])
def test_certify_and_strd_refuse_as_dtaview_does(x, y, reason):
    for call in (gendata.certify, gendata.strd):
        with pytest.raises(ValueError, match="^" + re.escape(reason)):
            call(x, y)


# Nothing that float64 would change or invent is fitted: masked points, an imaginary
# part, numbers written as text, None.
@pytest.mark.parametrize("x", [
    ["a", "b", "c"], ["1.0", "2", "3"], np.array(["1", "2", "3"]), [object()] * 3, None, [1, 2, None],
    [1 + 0j, 2, 3], np.array([1, 2, 3], dtype=complex), np.ma.masked_array([1.0, 2, 3], mask=[0, 1, 0]),
    np.ma.masked_array([1.0, 2, 3]), np.array(["2027-01-01"] * 3, dtype="datetime64[D]"), b"abc"])
def test_certify_refuses_what_is_not_real_numbers(x):
    for call in (gendata.certify, gendata.strd):
        with pytest.raises(TypeError, match="^expected x to be an array-like of real numbers, got "):
            call(x, [1.0, 2.0, 3.0])
    with pytest.raises(TypeError, match="^expected y to be an array-like of real numbers, got "):
        gendata.certify([1.0, 2.0, 3.0], x)


# What is a real number is taken as its float64 value.
def test_certify_takes_every_kind_of_real_number():
    import fractions
    d = gendata.dataset("12:34:56.78")
    c = gendata.certify(d.x, d.y)
    for x in (list(d.x), d.x.astype(np.float32).astype(object), [fractions.Fraction(v) for v in d.x]):
        assert gendata.certify(x, d.y).b1 == gendata.certify(np.asarray(x, dtype=float), d.y).b1
    assert gendata.certify((d.x * 2).astype(np.int64), d.y).n == 41
    assert gendata.certify(tuple(d.x), memoryview(d.y)) == c


def test_certify_stops_at_ctrl_c_with_keyboard_interrupt():
    # 50 000 records of as many values of x on a nearly exact curve (a sum of squares the
    # double-double bracket cannot bound closely enough, so the 128-bit level's work):
    # certify works for a second or two; a SIGINT 0.2 s in stops it there, with the
    # handler's KeyboardInterrupt.
    rng = np.random.default_rng(28)
    x = rng.uniform(-10, 10, 50_000)
    y = 1.25 * np.arctan(x / 0.1)
    start = time.monotonic()
    assert gendata.certify(x, y).n == x.size
    whole = time.monotonic() - start
    timer = threading.Timer(0.2, lambda: os.kill(os.getpid(), signal.SIGINT))
    start = time.monotonic()
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        gendata.certify(x, y)
    stopped = time.monotonic() - start
    timer.join()
    assert stopped < whole / 2, (stopped, whole)


# A b2 beyond the doubles' range: strd prints it, certify (whose answer is doubles) says
# so rather than returning inf.
def test_certify_refuses_a_value_beyond_a_double():
    i = np.arange(-20, 21)
    x = i * 0.5e307
    y = 1.2 * np.arctan(i * 0.005) * (1 + 1e-4 * np.sin(i))  # b2 about 1e309
    assert "\n  b2 = " in gendata.strd(x, y)
    with pytest.raises(ValueError, match=r"^a certified value \(\d\.\d{10}E\+309\) lies beyond the range of a double$"):
        gendata.certify(x, y)
