"""gendata.certify against SciPy's curve_fit of the same model, in one interpreter.

    PYTHONPATH=build/bench/library/python /usr/bin/python3 bench/certify_bench.py [READINGS]

For each of READINGS data sets (200 unless given, spread over the day's readings): the
best of five calls of `gendata.certify(d.x, d.y)` and of
`scipy.optimize.curve_fit(lambda x, b1, b2: b1 * np.arctan(x / b2), d.x, d.y, p0=(1, 0.1))`,
the two taken in alternation. Prints the medians over the readings of each time and of
their ratio; the target is a ratio of 1.0 or less. Exits 1 when it is missed, 2 without
SciPy (Debian's python3-scipy).
"""

import statistics
import sys

import numpy as np

import gendata
from datasets_bench import best_of

try:
    from scipy.optimize import curve_fit
except ImportError:
    print("certify_bench.py needs SciPy (Debian's python3-scipy)", file=sys.stderr)
    sys.exit(2)

TARGET = 1.0
REPEATS = 5


def model(x, b1, b2):
    return b1 * np.arctan(x / b2)


def main():
    readings = int(sys.argv[1]) if len(sys.argv) > 1 else 200
    step = gendata.READINGS // readings
    certify_times, fit_times, ratios = [], [], []
    for k in range(readings):
        d = gendata.dataset(k * step)
        c = gendata.certify(d.x, d.y)
        (b1, b2), _ = curve_fit(model, d.x, d.y, p0=(1, 0.1))
        # The same minimum (curve_fit stops within about 1e-6 of it).
        assert abs(b1 - c.b1) <= 1e-4 * abs(c.b1) and abs(b2 - c.b2) <= 1e-4 * abs(c.b2), d.reading
        t_certify = best_of(lambda: gendata.certify(d.x, d.y), REPEATS)
        t_fit = best_of(lambda: curve_fit(model, d.x, d.y, p0=(1, 0.1)), REPEATS)
        certify_times.append(t_certify)
        fit_times.append(t_fit)
        ratios.append(t_certify / t_fit)
    ratio = statistics.median(ratios)
    print(f"readings:          {readings}")
    print(f"gendata.certify:   {statistics.median(certify_times) * 1e3:8.3f} ms (median)")
    print(f"curve_fit:         {statistics.median(fit_times) * 1e3:8.3f} ms (median)")
    print(f"ratio (median):    {ratio:8.2f}   target {TARGET:.1f}: {'PASS' if ratio <= TARGET else 'FAIL'}")
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
