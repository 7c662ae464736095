"""A fitter run over many readings, from both starting values of each reference problem,
and judged by the log relative error of what it returns."""

import collections
import concurrent.futures
import itertools
import os
import sys
from typing import Any, Callable, Deque, Dict, Iterable, Iterator, NamedTuple, Optional, Sequence, Tuple

import numpy as np

from gendata._gendata import _index, dataset, strd
from gendata._lre import lre
from gendata._strd import StrdProblem, parse_strd

FIELDS = ("b1", "b2", "sd1", "sd2")
TABLE_DTYPE = np.dtype([("reading", "U11"), ("start", "i1"), ("b1", "f8"), ("b2", "f8"),
                        ("sd1", "f8"), ("sd2", "f8"), ("error", "O")])
# How far the certification runs ahead of the fits, in readings a thread.
AHEAD_PER_JOB = 4
# A run shorter than this shows no progress bar (seconds).
PROGRESS_DELAY = 1.0


class Worst(NamedTuple):
    """The lowest LRE of a field, and where: the reading and start (None where no fit gave one)."""
    lre: float
    reading: Optional[str]
    start: Optional[int]


class Problem(NamedTuple):
    reading: str
    x: np.ndarray
    y: np.ndarray
    problem: StrdProblem


def _problem(reading: Any) -> Problem:
    d = dataset(reading)
    return Problem(d.reading, d.x, d.y, parse_strd(strd(d.x, d.y), d.reading))


def _problems(readings: Sequence[Any], jobs: int) -> Iterator[Problem]:
    """The reference problems of `readings` in order, certified `jobs` at a time ahead."""
    if jobs == 1:
        yield from map(_problem, readings)
        return
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        items = iter(readings)
        pending: Deque["concurrent.futures.Future[Problem]"] = collections.deque(
            pool.submit(_problem, r) for r in itertools.islice(items, jobs * AHEAD_PER_JOB))
        while pending:
            done = pending.popleft().result()
            for reading in itertools.islice(items, 1):
                pending.append(pool.submit(_problem, reading))
            yield done


def _judged(fit: Callable[..., Any], p: Problem, start: int) -> Tuple[Any, ...]:
    """One row of the table: the LRE of each value the fit returned, or its error."""
    s = p.problem.start1 if start == 1 else p.problem.start2
    certified = (p.problem.certified[0], p.problem.certified[1], p.problem.sd[0], p.problem.sd[1])
    try:
        result = fit(p.x, p.y, (float(s[0]), float(s[1])))
        values = [float(v) if v is not None else float("nan") for v in result]
        if len(values) not in (2, 4):
            raise TypeError(f"expected the fit to return (b1, b2) or (b1, b2, sd1, sd2), got {len(values)} values")
    except Exception as e:  # the fitter's failure is a result; the run goes on
        return (p.reading, start, *([float("nan")] * 4), f"{type(e).__name__}: {e}")
    values += [float("nan")] * (4 - len(values))
    return (p.reading, start, *(lre(v, c) for v, c in zip(values, certified)), "")


def _progress(total: int, show: Optional[bool]) -> Any:
    """A tqdm bar on a terminal (none when tqdm is not installed, or on a pipe)."""
    if show is False:
        return None
    try:
        import tqdm
    except ImportError:
        return None
    return tqdm.tqdm(total=total, unit="fit", delay=PROGRESS_DELAY, file=sys.stderr,
                     disable=None if show is None else False)


class Assessment:
    """What assess() found.

    table   a NumPy structured array, one row a fit: reading ("HH:MM:SS.hh"), start
            (1 or 2), b1, b2, sd1, sd2 (the LRE of each; NaN where the fit gave none)
            and error (the exception's text where the fit raised, else "")
    worst   for each of b1, b2, sd1, sd2 the lowest LRE with its reading and start
            (a Worst; NaN and None where no fit gave that value)
    str()   a short summary
    """

    def __init__(self, table: np.ndarray, readings: int, starts: Tuple[int, ...]):
        self.table = table
        self._readings, self._starts = readings, starts
        self.worst: Dict[str, Worst] = {}
        for field in FIELDS:
            values = table[field]
            finite = ~np.isnan(values)
            if finite.any():
                i = int(np.flatnonzero(finite)[np.argmin(values[finite])])
                self.worst[field] = Worst(float(values[i]), str(table["reading"][i]), int(table["start"][i]))
            else:
                self.worst[field] = Worst(float("nan"), None, None)

    def __str__(self) -> str:
        t = self.table
        raised = [row for row in t if row["error"]]
        lines = [f"{len(t)} fits: {self._readings} readings from start {' and '.join(map(str, self._starts))}, "
                 f"{len(raised)} raised"]
        for i, (f, w) in enumerate(self.worst.items()):
            where = f"{w.lre:4.1f}  {w.reading} start {w.start}" if w.reading else " none"
            lines.append(f"{'lowest LRE' if i == 0 else '':10} {f:>3} {where}")
        if raised:
            first = raised[0]
            lines.append(f"first raised: {first['reading']} start {first['start']}: {first['error']}")
        return "\n".join(lines)

    def __repr__(self) -> str:
        return f"<gendata.Assessment of {len(self.table)} fits>"


def _readings(readings: Any) -> Sequence[int]:
    """The readings' indices, every one checked before the first fit."""
    if isinstance(readings, str) or not hasattr(readings, "__iter__"):
        return [_index(readings)]
    return [_index(r) for r in readings]


def assess(fit: Callable[..., Any], readings: Iterable[Any], starts: Sequence[int] = (1, 2),
           jobs: Optional[int] = None, progress: Optional[bool] = None) -> Assessment:
    """Runs a fitter over the reference problem of each reading and judges it by LRE.

    fit(x, y, start): x, y the data set's samples, start the pair (b1, b2) of the
    problem's Start 1 or Start 2; returns b1, b2 and optionally sd1, sd2 (a sequence
    of 2 or 4 numbers; None for one it has not). An exception it raises is recorded
    in the table and the run goes on.
    readings: indices, "HH:MM:SS.hh" texts, a range, or one reading.
    starts: which starting values, 1, 2 or both, in that order for each reading.
    jobs: threads certifying the problems ahead of the fits (None: one for each
    processor); fit itself is called from the calling thread, in order.
    progress: None shows a progress bar (tqdm, where installed) on a terminal for a
    run longer than a second, True always, False never.
    Returns an Assessment: .table, .worst, str() a summary.
    """
    chosen = tuple(starts)
    if not chosen or any(s not in (1, 2) or isinstance(s, bool) for s in chosen):
        raise ValueError(f"expected starts to be 1, 2 or both, got {starts!r}")
    if jobs is None:
        jobs = os.cpu_count() or 1
    if isinstance(jobs, bool) or not isinstance(jobs, int) or jobs < 1:
        raise ValueError(f"expected jobs to be a positive int or None, got {jobs!r}")
    listed = _readings(readings)
    rows = []
    bar = _progress(len(listed) * len(chosen), progress)
    try:
        for p in _problems(listed, jobs):
            for start in chosen:
                rows.append(_judged(fit, p, start))
                if bar is not None:
                    bar.update()
    finally:
        if bar is not None:
            bar.close()
    return Assessment(np.array(rows, dtype=TABLE_DTYPE), len(listed), chosen)
