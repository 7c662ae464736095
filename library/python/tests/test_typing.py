"""The stubs accept every documented call (mypy on typing_calls.py), and reject what the
module refuses; the calls also run."""

import pathlib
import runpy
import subprocess
import sys

import gendata

HERE = pathlib.Path(__file__).parent
PACKAGE_ROOT = pathlib.Path(gendata.__file__).parent.parent


def mypy(path, tmp_path):
    done = subprocess.run([sys.executable, "-m", "mypy", "--strict-optional", "--no-incremental",
                           "--cache-dir", str(tmp_path / "cache"), "--python-executable", sys.executable,
                           str(path)],
                          capture_output=True, text=True, env={"MYPYPATH": str(PACKAGE_ROOT), "PATH": "/usr/bin:/bin"})
    assert "No module named mypy" not in done.stderr, "mypy not found: run scripts/install-test-tools.sh"
    return done


def test_every_documented_call_type_checks_and_runs(tmp_path):
    done = mypy(HERE / "typing_calls.py", tmp_path)
    assert (done.returncode, done.stdout) == (0, "Success: no issues found in 1 source file\n"), done.stdout
    runpy.run_path(str(HERE / "typing_calls.py"))


def test_what_the_module_refuses_the_stubs_refuse(tmp_path):
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import gendata\n"
                     "gendata.dataset(1.5)\n"
                     "gendata.seed(12)\n"
                     "gendata.dataset(4).tofile(12)\n"
                     "gendata.certify(1, 2).b3\n"
                     "gendata.datasets(range(3), jobs='4')\n")
    done = mypy(wrong, tmp_path)
    errors = [line for line in done.stdout.splitlines() if ": error:" in line]
    assert [int(line.split(":")[1]) for line in errors] == [2, 3, 4, 5, 6], done.stdout


def test_the_package_type_checks(tmp_path):
    sources = sorted(str(p) for p in PACKAGE_ROOT.glob("gendata/*.py") if p.name != "__init__.py")
    done = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "--ignore-missing-imports",
                           "--cache-dir", str(tmp_path / "cache"), *sources],
                          capture_output=True, text=True, cwd=tmp_path)
    assert (done.returncode, done.stdout) == (0, f"Success: no issues found in {len(sources)} source files\n"), done.stdout
