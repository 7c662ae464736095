"""The commands README.md and docs/*.md show with their output, run as shown.

Every Markdown file is read at each run, so a block added to a page is run without a
change here. What counts as shown output:

- A transcript: a fenced block (without a language, or console, sh, shell, text) whose
  first line starts with "$ ". Each "$ " line is a
  command for sh; the lines after it, up to the next "$ " line, are exactly its standard
  output. A line "..." (indented or not) stands for any number of lines.
- A Python block with its output: a ```python block, then prose that ends in ":", then a
  fenced block without a language, which is exactly what the Python block prints.

The blocks of one file run in order in one scratch directory, which holds to begin with
the TEST.DTA of GENDATA_CLOCK=12:34:56.78 gendata, the file the pages describe. The
environment pins the clock at that reading (GENDATA_CLOCK), so a plain `gendata` there
gives that reading's run; `gendata` and `dtaview` are this build's, and
./build/release/ names this build's folder. Python is Debian's (it sees Debian's NumPy
and SciPy), with the build's module on PYTHONPATH when the build has it. Each command
must end with status 0. Carriage returns are dropped from the output: a page cannot show
them.

  documented_commands_test.py SOURCE_DIR BUILD_DIR GENDATA DTAVIEW PYTHON [MODULE_DIR]
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

READING = "12:34:56.78"
FENCE = re.compile(r"^(`{3,})(\S*)\s*$")
# The languages a transcript's block may be marked with (most have none).
TRANSCRIPT_LANGUAGES = ("", "console", "shell-session", "sh", "shell", "text")


def blocks(path):
    """The fenced blocks of a Markdown file: (first line number, language, lines, the
    prose lines since the block before)."""
    found, prose, block = [], [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f.read().splitlines(), 1):
            if block is None:
                fence = FENCE.match(line)
                if fence:
                    block = (fence.group(1), number, fence.group(2), [])
                else:
                    prose.append(line)
            elif line.strip() == block[0]:
                found.append((block[1] + 1, block[2], block[3], prose))
                prose, block = [], None
            else:
                block[3].append(line)
    return found


def cases(path):
    """What the file shows with its output, in order: ("sh", line, command, expected) and
    ("python", line, source, expected)."""
    shown, items = [], blocks(path)
    for index, (line, language, lines, _) in enumerate(items):
        if language in TRANSCRIPT_LANGUAGES and lines and lines[0].startswith("$ "):
            command = None
            for offset, text in enumerate(lines):
                if text.startswith("$ "):
                    if command:
                        shown.append(command)
                    command = ("sh", line + offset, text[2:], [])
                else:
                    command[3].append(text)
            shown.append(command)
        elif language == "python" and index + 1 < len(items):
            next_line, next_language, next_lines, prose = items[index + 1]
            text = " ".join(p.strip() for p in prose if p.strip())
            if next_language == "" and text.endswith(":") and not (next_lines and next_lines[0].startswith("$ ")):
                shown.append(("python", line, "\n".join(lines) + "\n", next_lines))
    return shown


def matches(expected, got):
    """Whether the lines got are the lines expected, each "..." line any number of lines."""
    if not expected:
        return not got
    if expected[0].strip() == "...":
        return any(matches(expected[1:], got[start:]) for start in range(len(got) + 1))
    return bool(got) and got[0] == expected[0] and matches(expected[1:], got[1:])


def main():
    source, build, gendata, dtaview, python = sys.argv[1:6]
    module = sys.argv[6] if len(sys.argv) > 6 else ""
    pages = [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        bin_dir = os.path.join(work, "bin")
        os.mkdir(bin_dir)
        for program in (gendata, dtaview):
            os.symlink(program, os.path.join(bin_dir, os.path.basename(program)))
        env = {"PATH": bin_dir + ":/usr/bin:/bin", "LC_ALL": "C", "HOME": work, "GENDATA_CLOCK": READING}
        if module:
            env["PYTHONPATH"] = module
        for page in pages:
            name = os.path.relpath(page, source)
            shown = cases(page)
            if name == "README.md" and not any(kind == "sh" for kind, *_ in shown):
                failures.append("README.md: no transcript found (a block starting with '$ ')")
            if not shown:
                continue
            here = tempfile.mkdtemp(dir=work)
            subprocess.run([gendata], cwd=here, env=env, stdout=subprocess.DEVNULL, check=True)
            for kind, line, text, expected in shown:
                if kind == "sh":
                    command = re.sub(r"(?<![\w/])\./build/release/|(?<![\w/.])build/release/", build + "/", text)
                    run = subprocess.run(["sh", "-c", command], cwd=here, env=env, capture_output=True)
                else:
                    run = subprocess.run([python, "-"], input=text.encode(), cwd=here, env=env, capture_output=True)
                got = run.stdout.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
                shown_as = text if kind == "sh" else "the python block"
                if run.returncode != 0:
                    failures.append(f"{name}:{line}: {shown_as}: status {run.returncode}\n"
                                    + run.stderr.decode("utf-8", "replace"))
                elif not matches(expected, got):
                    failures.append(f"{name}:{line}: {shown_as}: the page shows\n  "
                                    + "\n  ".join(expected) + "\nbut it prints\n  " + "\n  ".join(got))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
