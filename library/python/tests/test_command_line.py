"""python -m gendata against the real programs: dataset's bytes are gendata's, strd's
text is dtaview --strd's, seed and certify say what the library says; every bad
argument is one line on stderr with status 2, every unusable file one line with 1."""

import json
import os
import subprocess
import sys

import pytest

import gendata

DTAVIEW = os.environ.get("DTAVIEW_BINARY")


def run(*arguments, cwd=None, stdin=None):
    return subprocess.run([sys.executable, "-m", "gendata", *arguments], cwd=cwd, input=stdin,
                          capture_output=True)


def dtaview_strd(cwd, name, stdin=None):
    assert DTAVIEW, "DTAVIEW_BINARY is not set (ctest sets it)"
    done = subprocess.run([DTAVIEW, "--strd", name], cwd=cwd, input=stdin, capture_output=True, check=True)
    return done.stdout


@pytest.mark.parametrize("reading", ["00:00:00.00", "12:34:56.78", "23:59:59.99"])
def test_dataset_strd_seed_certify_are_the_programs(reading, gendata_run, tmp_path):
    report, file = gendata_run(reading)
    (tmp_path / "TEST.DTA").write_bytes(file)
    index = gendata.dataset(reading).index
    for argument in (reading, str(index)):
        done = run("dataset", argument)
        assert (done.returncode, done.stdout, done.stderr) == (0, file, b"")
        # A reading's problem is that of the file gendata writes for it: every byte.
        done = run("strd", argument)
        assert (done.returncode, done.stderr) == (0, b"")
        assert done.stdout == dtaview_strd(tmp_path, "TEST.DTA")
    assert run("dataset", reading, "-o", "out.dta", cwd=tmp_path).returncode == 0
    assert (tmp_path / "out.dta").read_bytes() == file
    for name in ("TEST.DTA", "./out.dta"):
        done = run("strd", name, cwd=tmp_path)
        assert (done.returncode, done.stdout) == (0, dtaview_strd(tmp_path, name))
    done = run("strd", "-", cwd=tmp_path, stdin=file)
    assert (done.returncode, done.stdout) == (0, dtaview_strd(tmp_path, "-", stdin=file))
    done = run("seed", "TEST.DTA", cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (0, reading.encode() + b"\n", b"")
    done = run("certify", "TEST.DTA", "--json", cwd=tmp_path)
    assert done.returncode == 0
    got = json.loads(done.stdout)
    d = gendata.dataset(reading)
    c = gendata.certify(d.x, d.y)
    assert {k: got[k] for k in ("b1", "b2", "sd1", "sd2", "rss", "rsd", "dof", "n")} == {
        k: getattr(c, k) for k in ("b1", "b2", "sd1", "sd2", "rss", "rsd", "dof", "n")}
    lines = dtaview_strd(tmp_path, "TEST.DTA").decode().split("\n")
    b1, b2 = (lines[i].split() for i in (40, 41))
    assert got["text"] == {"b1": b1[-2], "sd1": b1[-1], "b2": b2[-2], "sd2": b2[-1],
                           "rss": lines[43].split()[-1], "rsd": lines[44].split()[-1]}
    plain = run("certify", "TEST.DTA", cwd=tmp_path).stdout.decode().split("\n")
    assert plain[0] == f"b1   {b1[-2]}" and plain[6:8] == ["dof  39", "n    41"]


@pytest.mark.parametrize("arguments, status, message", [
    ([], 2, "the following arguments are required: COMMAND"),
    (["bogus"], 2, "invalid choice: 'bogus'"),
    (["dataset"], 2, "the following arguments are required: READING"),
    (["dataset", "24:00:00.00"], 2, "expected a clock reading HH:MM:SS.hh"),
    (["dataset", "8640000"], 2, "expected a reading index from 0 to 8639999, got 8640000"),
    (["dataset", "12:34:56.78", "-o", "/dev/null"], 1, "/dev/null: is a character device; not replacing it"),
    (["dataset", "12:34:56.78", "--bogus"], 2, "unrecognized arguments: --bogus"),
    (["seed", "missing.dta"], 1, "missing.dta: cannot read: No such file or directory"),
    (["seed", "odd.dta"], 1, "odd.dta: no clock reading gives this file"),
    (["strd", "odd.dta"], 1, "odd.dta: size 17 bytes is not a whole number of 16-byte records"),
    (["strd", "zeros.dta"], 1, "zeros.dta: every x is 0"),
    (["certify", "zeros.dta", "--json"], 1, "zeros.dta: every x is 0"),
    (["certify"], 2, "the following arguments are required: FILE"),
])
def test_each_failure_is_one_line(arguments, status, message, tmp_path):
    (tmp_path / "odd.dta").write_bytes(b"\0" * 17)
    (tmp_path / "zeros.dta").write_bytes(b"\0" * 16 * 5)
    done = run(*arguments, cwd=tmp_path)
    errors = done.stderr.decode()
    assert done.returncode == status and done.stdout == b"", errors
    assert errors.count("\n") == 1 and errors.startswith("python -m gendata: ") and message in errors, errors
    assert "Traceback" not in errors


# Standard output that cannot take the bytes is a failure like any other: one line, 1.
@pytest.mark.parametrize("arguments", [["dataset", "5"], ["strd", "5"], ["seed", "TEST.DTA"],
                                       ["certify", "TEST.DTA", "--json"]])
def test_a_full_standard_output_is_one_line(arguments, tmp_path):
    (tmp_path / "TEST.DTA").write_bytes(gendata.dataset(5).tobytes())
    with open("/dev/full", "wb") as full:
        done = subprocess.run([sys.executable, "-m", "gendata", *arguments], cwd=tmp_path, stdout=full,
                              stderr=subprocess.PIPE)
    assert (done.returncode, done.stderr) == (
        1, b"python -m gendata: standard output: write error: No space left on device\n")


def test_help_names_every_command():
    done = run("--help")
    assert done.returncode == 0 and done.stderr == b""
    for word in (b"dataset", b"seed", b"strd", b"certify", b"READING", b"Exit status"):
        assert word in done.stdout, word
    done = run("certify", "--help")
    assert done.returncode == 0 and b"--json" in done.stdout
    assert run("--version").stdout == f"gendata {gendata.__version__}\n".encode()
