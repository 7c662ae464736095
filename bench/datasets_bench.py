"""gendata.datasets() against a Python loop of gendata.dataset(i).y: 10^5 data sets.

    PYTHONPATH=build/bench/library/python /usr/bin/python3 bench/datasets_bench.py

Target: datasets(range(10**5)) at least 3x faster than the loop. Its threads (one a
processor unless jobs= says) stand on the library's calls running concurrently; with
calls that take turns inside the library, they gain nothing, so the jobs=1 line shows
what one thread does.
"""

import os
import time

import numpy as np

import gendata

COUNT = 100_000


def best_of(function, runs=3):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    readings = range(COUNT)
    loop = best_of(lambda: [gendata.dataset(i).y for i in readings])
    batch = best_of(lambda: gendata.datasets(readings))
    single = best_of(lambda: gendata.datasets(readings, jobs=1))
    x, y = gendata.datasets(range(0, gendata.READINGS, 86_400))
    assert np.array_equal(y, np.array([gendata.dataset(i).y for i in range(0, gendata.READINGS, 86_400)]))
    print(f"loop of dataset(i).y:      {loop:7.3f} s   ({loop / COUNT * 1e6:.2f} us a data set)")
    print(f"datasets(), {os.cpu_count():2d} processors: {batch:7.3f} s   ({loop / batch:.1f}x the loop; target 3x)")
    print(f"datasets(jobs=1):          {single:7.3f} s   ({loop / single:.1f}x the loop)")


if __name__ == "__main__":
    main()
