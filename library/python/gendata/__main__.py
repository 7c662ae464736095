"""python -m gendata: the library's calls from the command line.

Exit status: 0 success, 1 a file that cannot be read or written, or records that
cannot be certified or that no reading wrote, 2 wrong usage (a bad argument).
Every failure is one line on standard error.
"""

import argparse
import json
import os
import sys
from typing import List, NoReturn, Optional, Tuple, Union

import numpy as np

import gendata

PROG = "python -m gendata"
# dtaview's record: x, then y, little-endian binary64.
RECORD_SIZE = 16


class Usage(Exception):
    """A bad argument: status 2."""


class Failure(Exception):
    """A file or records that cannot be used: status 1."""


class Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        raise Usage(message)


def _reading(text: str) -> Optional[Union[str, int]]:
    """The reading `text` names ("HH:MM:SS.hh" or an index), or None when it names none."""
    value: Union[str, int] = int(text) if text.isdigit() else text
    try:
        gendata._gendata._index(value)
    except ValueError:
        return None
    return value


def _read(path: str) -> Tuple[bytes, str]:
    """The bytes of a file (- : standard input) and the name dtaview shows for it."""
    try:
        if path == "-":
            return sys.stdin.buffer.read(), "standard input"
        with open(path, "rb") as file:
            return file.read(), path
    except OSError as e:
        raise Failure(f"{path}: cannot read: {e.strerror}") from None


def _records(path: str) -> Tuple[np.ndarray, np.ndarray, str]:
    """The x and y of a data file, and its name as dtaview shows it."""
    data, name = _read(path)
    if len(data) % RECORD_SIZE:
        raise Failure(f"{name}: size {len(data)} bytes is not a whole number of {RECORD_SIZE}-byte records")
    xy = np.frombuffer(data, dtype="<f8").reshape(-1, 2).astype(np.float64)
    return xy[:, 0].copy(), xy[:, 1].copy(), name


def _dataset(args: argparse.Namespace) -> None:
    d = gendata.dataset(int(args.reading) if args.reading.isdigit() else args.reading)
    if args.output is None:
        sys.stdout.buffer.write(d.tobytes())
        sys.stdout.buffer.flush()
        return
    try:
        d.tofile(args.output)
    except OSError as e:
        raise Failure(f"{args.output}: {e.strerror}") from None


def _seed(args: argparse.Namespace) -> None:
    data, name = _read(args.file)
    try:
        print(gendata.seed(data))
    except ValueError as e:
        raise Failure(f"{name}: {e}") from None


def _fit_input(source: str) -> Tuple[np.ndarray, np.ndarray, str]:
    reading = _reading(source)
    if reading is not None:
        d = gendata.dataset(reading)
        return d.x, d.y, "TEST.DTA"
    return _records(source)


def _strd(args: argparse.Namespace) -> None:
    x, y, name = _fit_input(args.source)
    try:
        text = gendata.strd(x, y, name)
    except ValueError as e:
        raise Failure(f"{name}: {e}") from None
    sys.stdout.write(text)


def _certify(args: argparse.Namespace) -> None:
    x, y, name = _records(args.file)
    try:
        c = gendata.certify(x, y)
        printed = gendata._strd.parse_strd(gendata.strd(x, y, name))
    except ValueError as e:
        raise Failure(f"{name}: {e}") from None
    values = {f: getattr(c, f) for f in ("b1", "b2", "sd1", "sd2", "rss", "rsd")}
    # The certified digits as dtaview --strd prints them.
    text = {"b1": printed.certified_text[0], "b2": printed.certified_text[1], "sd1": printed.sd_text[0],
            "sd2": printed.sd_text[1], "rss": printed.rss_text, "rsd": printed.rsd_text}
    if args.json:
        print(json.dumps({**values, "dof": c.dof, "n": c.n, "text": text}, indent=2))
    else:
        for f, t in text.items():
            print(f"{f:<4} {t}")
        print(f"dof  {c.dof}\nn    {c.n}")


def parser() -> Parser:
    p = Parser(prog=PROG, description="gendata's data sets, the reading of a file, and the certified fit.",
               epilog="READING is HH:MM:SS.hh or its index 0 ... 8639999; FILE is a data file of 16-byte "
                      "records (x, then y, little-endian binary64), - for standard input. Exit status: 0 "
                      "success, 1 a file or records that cannot be used, 2 wrong usage.")
    p.add_argument("--version", action="version", version=f"gendata {gendata.__version__}")
    commands = p.add_subparsers(dest="command", required=True, parser_class=Parser, metavar="COMMAND")
    c = commands.add_parser("dataset", help="write the data set of READING (the bytes of TEST.DTA)")
    c.add_argument("reading", metavar="READING")
    c.add_argument("-o", "--output", metavar="FILE", help="write to FILE (replaced whole) instead of standard output")
    c.set_defaults(run=_dataset)
    c = commands.add_parser("seed", help="print the clock reading that wrote FILE")
    c.add_argument("file", metavar="FILE")
    c.set_defaults(run=_seed)
    c = commands.add_parser("strd", help="print the reference problem of READING's data set or of FILE, "
                                         "as dtaview --strd does")
    c.add_argument("source", metavar="READING|FILE")
    c.set_defaults(run=_strd)
    c = commands.add_parser("certify", help="print the certified fit of FILE")
    c.add_argument("file", metavar="FILE")
    c.add_argument("--json", action="store_true", help="as JSON: b1, b2, sd1, sd2, rss, rsd, dof, n, "
                                                       "and the certified text of each")
    c.set_defaults(run=_certify)
    return p


def main(argv: Optional[List[str]] = None) -> int:
    try:
        args = parser().parse_args(argv)
        args.run(args)
        sys.stdout.flush()  # a write error here is reported as any other
    except Usage as e:
        print(f"{PROG}: {e} (see {PROG} --help)", file=sys.stderr)
        return 2
    except ValueError as e:  # a bad reading
        print(f"{PROG}: {e}", file=sys.stderr)
        return 2
    except Failure as e:
        print(f"{PROG}: {e}", file=sys.stderr)
        return 1
    except BrokenPipeError:  # the reader went away: nothing more to say to it
        _quiet_stdout()
        return 1
    except OSError as e:  # standard output that cannot be written
        _quiet_stdout()
        print(f"{PROG}: standard output: write error: {e.strerror}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0


def _quiet_stdout() -> None:
    """Drops what standard output still buffers, so that its flush at exit fails no more."""
    os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())


if __name__ == "__main__":
    sys.exit(main())
