"""The Python examples of the README's "Use from Python" and docs/library.md's "Python"
sections, run as they stand: each block must run, and print exactly the output block
that follows it, where one does."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]
SECTIONS = [("README.md", "## Use from Python"), ("docs/library.md", "## Python")]


def blocks(document, heading):
    """The fenced blocks of a section, as (language, text), in order."""
    text = (ROOT / document).read_text()
    start = text.index(heading + "\n")
    end = text.find("\n## ", start + len(heading))
    section = text[start:end if end >= 0 else None]
    return re.findall(r"^```(\w*)\n(.*?)^```$", section, flags=re.S | re.M)


def examples():
    for document, heading in SECTIONS:
        found = blocks(document, heading)
        for i, (language, code) in enumerate(found):
            if language == "python":
                shown = found[i + 1][1] if i + 1 < len(found) and found[i + 1][0] == "" else None
                yield pytest.param(code, shown, id=f"{document}:{i}")


@pytest.mark.parametrize("code, shown", list(examples()))
def test_the_example_runs_and_prints_what_is_shown(code, shown, tmp_path):
    done = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True,
                          env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
    assert (done.returncode, done.stderr) == (0, ""), done.stderr
    if shown is not None:
        assert done.stdout == shown


def test_each_section_has_its_examples():
    assert [len([b for b in blocks(d, h) if b[0] == "python"]) for d, h in SECTIONS] == [2, 1]
