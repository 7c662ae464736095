"""A reader of the reference layout for nonlinear regression: dtaview --strd's and the
reference data sets' own files, with any number of parameters."""

import dataclasses
import io
import os
import re
from typing import IO, List, NoReturn, Optional, Tuple, Union

import numpy as np

# Where the layout puts its parts: the parameters from this line (1-based) on, one a
# line, then a blank line and the four statistics.
FIRST_PARAMETER_LINE = 41
STATISTICS = ("Residual Sum of Squares", "Residual Standard Deviation", "Degrees of Freedom",
              "Number of Observations")

_NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"
_PARAMETERS = re.compile(r"\b(\d+)\s+Parameters?\b")
_DATA_LINES = re.compile(r"^\s*Data\s*\(lines\s+(\d+)\s+to\s+(\d+)\)\s*$")
_PARAMETER = re.compile(rf"^\s*(\w+)\s*=\s*({_NUMBER})\s+({_NUMBER})\s+({_NUMBER})\s+({_NUMBER})\s*$")
_STATISTIC = re.compile(rf"^\s*([A-Za-z][A-Za-z ]*?)\s*:\s*({_NUMBER})\s*$")
_RECORD = re.compile(rf"^\s*({_NUMBER})\s+({_NUMBER})\s*$")


@dataclasses.dataclass(frozen=True, eq=False)
class StrdProblem:
    """A reference problem read by read_strd(): what its lines say, values as float64.

    name        the data set's name (the header's "Dataset Name:" line)
    parameters  the parameters' names, as ("b1", "b2")
    start1, start2, certified, sd
                float64 arrays, one value a parameter: the two starting values, the
                certified values and their standard deviations
    rss, rsd    the residual sum of squares and residual standard deviation (float)
    dof, n      the degrees of freedom and the number of observations (int)
    x, y        the data, float64 arrays of n values (the file's lines give y first)
    certified_text, sd_text, rss_text, rsd_text
                the certified values as printed (str; tuples one a parameter)

    Every value is the double nearest the printed one (Python's float()).
    """

    name: str
    parameters: Tuple[str, ...]
    start1: np.ndarray
    start2: np.ndarray
    certified: np.ndarray
    sd: np.ndarray
    rss: float
    rsd: float
    dof: int
    n: int
    x: np.ndarray
    y: np.ndarray
    certified_text: Tuple[str, ...] = ()
    sd_text: Tuple[str, ...] = ()
    rss_text: str = ""
    rsd_text: str = ""

    def __repr__(self) -> str:
        return (f"gendata.StrdProblem(name={self.name!r}, parameters={self.parameters!r}, "
                f"certified={self.certified.tolist()!r}, n={self.n})")


class _Lines:
    """The file's lines, for messages that name where the layout was not met."""

    def __init__(self, text: str, source: str):
        self.lines = text.splitlines()
        self.source = source

    def line(self, number: int, what: str) -> str:
        if number > len(self.lines):
            self.fail(number, f"expected {what}, but the file ends at line {len(self.lines)}")
        return self.lines[number - 1]

    def fail(self, number: Optional[int], message: str) -> NoReturn:
        where = f"{self.source}, line {number}" if number else self.source
        raise ValueError(f"{where}: {message}")

    def find(self, pattern: "re.Pattern[str]", what: str) -> Tuple[int, "re.Match[str]"]:
        """The first line before the parameters that matches."""
        for number, line in enumerate(self.lines[:FIRST_PARAMETER_LINE - 1], 1):
            m = pattern.search(line)
            if m:
                return number, m
        self.fail(None, f"not in the reference layout: no {what} in lines 1 to {FIRST_PARAMETER_LINE - 1}")


def _name(lines: _Lines) -> str:
    for line in lines.lines[:FIRST_PARAMETER_LINE - 1]:
        if line.strip().startswith("Dataset Name:"):
            words = line.split(":", 1)[1].split()
            if words:
                return words[0]
    lines.fail(None, "not in the reference layout: no \"Dataset Name:\" line")


def _parameters(lines: _Lines, count: int) -> List["re.Match[str]"]:
    found = []
    for number in range(FIRST_PARAMETER_LINE, FIRST_PARAMETER_LINE + count):
        line = lines.line(number, f"parameter {number - FIRST_PARAMETER_LINE + 1} of {count}")
        m = _PARAMETER.match(line)
        if not m:
            lines.fail(number, "expected a parameter line \"NAME = START1 START2 CERTIFIED SD\", "
                               f"got {line.strip()!r}")
        found.append(m)
    return found


def _statistics(lines: _Lines, first: int, last: int) -> List[str]:
    """The four statistics' values, each on the first line that names it."""
    values: List[Optional[str]] = [None] * len(STATISTICS)
    for number in range(first, last + 1):
        m = _STATISTIC.match(lines.line(number, "the statistics"))
        if m and m[1] in STATISTICS and values[STATISTICS.index(m[1])] is None:
            values[STATISTICS.index(m[1])] = m[2]
    for label, value in zip(STATISTICS, values):
        if value is None:
            lines.fail(None, f"expected a line \"{label}: VALUE\" in lines {first} to {last}")
    return [v for v in values if v is not None]


def _data(lines: _Lines, first: int, last: int) -> Tuple[np.ndarray, np.ndarray]:
    y, x = [], []
    for number in range(first, last + 1):
        line = lines.line(number, f"data line {number - first + 1} of {last - first + 1}")
        m = _RECORD.match(line)
        if not m:
            lines.fail(number, f"expected a data line \"Y X\", got {line.strip()!r}")
        y.append(float(m[1]))
        x.append(float(m[2]))
    return np.array(x, dtype=np.float64), np.array(y, dtype=np.float64)


def parse_strd(text: str, source: str = "<text>") -> StrdProblem:
    """The problem in `text`, a whole file of the layout; ValueError naming `source` and
    the line where the layout is not met."""
    lines = _Lines(text, source)
    name = _name(lines)
    _, count_match = lines.find(_PARAMETERS, "\"N Parameters\" line")
    count = int(count_match[1])
    number, data_match = lines.find(_DATA_LINES, "\"Data (lines FIRST to LAST)\" line")
    first, last = int(data_match[1]), int(data_match[2])
    statistics_end = first - 1
    if count < 1 or last < first or first <= FIRST_PARAMETER_LINE + count:
        lines.fail(number, f"{count} parameters from line {FIRST_PARAMETER_LINE} and data on "
                           f"lines {first} to {last} do not fit the layout")
    parameters = _parameters(lines, count)
    rss, rsd, dof, n = _statistics(lines, FIRST_PARAMETER_LINE + count, statistics_end)
    if not (dof.isdigit() and n.isdigit()):
        lines.fail(None, f"expected whole numbers of degrees of freedom and observations, got {dof}, {n}")
    x, y = _data(lines, first, last)
    if int(n) != len(x):
        lines.fail(None, f"the file says {n} observations, its data lines {first} to {last} hold {len(x)}")

    def column(i: int) -> np.ndarray:
        return np.array([float(m[i]) for m in parameters], dtype=np.float64)

    return StrdProblem(name=name, parameters=tuple(m[1] for m in parameters), start1=column(2),
                       start2=column(3), certified=column(4), sd=column(5), rss=float(rss),
                       rsd=float(rsd), dof=int(dof), n=int(n), x=x, y=y,
                       certified_text=tuple(m[4] for m in parameters), sd_text=tuple(m[5] for m in parameters),
                       rss_text=rss, rsd_text=rsd)


PathOrFile = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]", IO[str], IO[bytes]]


def read_strd(path_or_file: PathOrFile) -> StrdProblem:
    """Reads a file of the reference layout for nonlinear regression: dtaview --strd's,
    gendata.strd()'s, or one of the reference data sets' own.

    path_or_file: a path (str, bytes, os.PathLike) or an open file, text or binary.
    The model block's "N Parameters" line gives the number of parameters, read from
    line 41 on ("b1 = START1 START2 CERTIFIED SD"), the statistics after them; the
    File Format block's "Data (lines FIRST to LAST)" gives the data lines ("Y X").
    Returns a StrdProblem: .name, .parameters, .start1, .start2, .certified, .sd,
    .rss, .rsd, .dof, .n, .x, .y (and the certified values as printed). ValueError naming the line where the file is not
    in the layout; OSError for a file that cannot be read.
    """
    if hasattr(path_or_file, "read"):
        content = path_or_file.read()  # type: ignore[union-attr]
        source = str(getattr(path_or_file, "name", "<file>"))
    else:
        source = os.fsdecode(os.fspath(path_or_file))  # type: ignore[arg-type]
        with io.open(path_or_file, "rb") as file:  # type: ignore[arg-type]
            content = file.read()
    if isinstance(content, (bytes, bytearray)):
        raw = bytes(content)
        try:
            content = raw.decode("ascii")
        except UnicodeDecodeError as e:
            line = raw[:e.start].count(b"\n") + 1
            raise ValueError(f"{source}, line {line}: not in the reference layout: a byte that is not ASCII") from None
    return parse_strd(content, source)
