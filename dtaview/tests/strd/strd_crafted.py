"""dtaview --strd on crafted files of each kind that can defeat a search over b2, against
an independent search (independent_search.py: mpmath, no code shared with dtaview).

  strd_crafted.py DTAVIEW GENDATA [--sanitized]

--sanitized leaves out the files that run to the work limit (seconds each, ten times
that under the sanitizers).

Each file is certified with the independent search's global minimum (b2 and the sum of
squares to every printed digit), at the working precision the table expects where it
names one (line 20), or refused with the reason the table expects. Exits 1 naming every
disagreement."""
import os
import subprocess
import sys
import tempfile

import mpmath
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import independent_search as ind  # noqa: E402
from strd_check import write_records  # noqa: E402

TWO_MINIMA = [
    # 4.8x apart, the sums 3.9e-03 apart
    ([3.62, 1.2, -1.56, 0.95, -2.24, 2.27, 1.8, 0.16, 4.97, -3.3, -0.16, -1.63, -2.84, -0.98, -4.71, 2.28, 1.21, 0.19, 0.87, 4.81],
     [0.924, 0.055, -0.538, 0.56, -0.669, 1.083, 0.859, 0.23, 0.917, -0.675, -0.297, -0.555, -1.005, -0.472, -0.457, 0.08, 0.571, 0.709, 0.093, 0.627]),
    # 3.0x apart, the sums 4.6e-04 apart
    ([2.69, -1.78, -4.29, -0.98, -0.08, -0.1, -2.07, -0.4, 0.49, -0.97, -4.8, -2.04, -2.53, 4.37, -2.04, -3.82, 0.86, 3.89, 2.86, -2.23],
     [0.63, -0.326, -0.482, -0.801, 0.067, -0.148, -0.093, 0.3, 0.368, -0.953, -1.587, -0.999, -0.33, 1.676, -0.661, -0.87, 0.849, 0.908, 0.268, -1.046]),
    # 4.4x apart, the sums 6.3e-04 apart
    ([-0.72, -3.11, -0.13, -1.38, 3.44, -3.68, 2.54, 2.51, -1.67, -2.49, -4.96, -0.01, 4.92, -0.15, -1.63, 2.3, 4.02, -0.17, 3.14, -3.93],
     [-0.285, -0.073, -0.582, -0.339, 0.072, -0.625, 0.645, 0.407, -0.346, -0.189, -0.091, 0.18, 0.746, 0.173, 0.381, 0.558, 0.243, -0.087, 0.51, -0.411]),
    # 2.3x apart, the sums 3.7e-03 apart
    ([-3.48, 2.71, -3.65, -4.74, -1.02, -3.98, 3.53, 1.95, -2.36, 1.87, -3.5, -0.47, 0.03, -3.43, -2.21, 1.35, -4.2, 3.46, -4.13, -2.99],
     [-2.196, 2.139, -2.793, -2.827, -2.154, -3.087, 3.084, 2.612, -2.832, 2.667, -3.02, -1.883, 0.911, -2.958, -2.566, 2.661, -2.22, 2.977, -2.181, -2.792]),
    # 3.4x apart, the sums 6.2e-03 apart
    ([-4.4, -2.97, 3.23, 2.23, 1.47, 2.9, 0.04, 3.27, -2.19, 2.71, 3.91, 2.21, 3.94, 4.35, 4.76, 1.08, -1.49, -0.03, -3.86, -0.9],
     [-1.46, -1.195, 1.555, 1.237, 1.242, 1.134, 0.213, 1.291, -1.627, 1.428, 1.626, 1.312, 0.923, 1.411, 1.221, 0.707, -0.871, -0.463, -1.006, -1.189]),
    # 7.3x apart, the sums 1.8e-03 apart
    ([1.85, -0.06, 2.98, 3.88, 2.09, -0.88, -4.17, 3.53, -3.67, 4.64, 2.36, -0.94, -4.66, 0.5, -4.98, 2.19, 4.64, -1.9, 0.22, 4.8],
     [0.433, -0.034, 0.265, -0.015, 0.167, 0.151, -0.005, -0.204, -0.614, -0.408, 0.183, 0.315, -0.089, 0.332, -0.174, 0.217, 0.717, -0.273, 0.145, 0.087]),
    # 7.8x apart, the sums 7.2e-03 apart
    ([-1.56, -0.87, 2.96, 1.23, -2.99, -4.76, 1.07, 1.18, 0.01, -4.19, 4.22, -0.77, 3.76, 3.01, 1.74, -3.25, 3.12, -0.2, -2.2, -1.93],
     [-1.075, 0.01, 0.203, 0.347, -0.242, -0.335, -0.096, -0.025, -0.358, 0.134, 0.464, 0.1, -0.086, 0.119, 0.518, -0.537, 0.392, -0.419, 0.114, -0.031]),
]

GRID = np.arange(-10, 10.5, 0.5)
# The first file of two minima with its first y moved to where the two sums of squares
# are equal to within a double: the minimum at the larger b2 is the lower by 1.7e-18,
# and one double up the one at the smaller b2 by 1.5e-17.
NEAR_EQUAL = [float.fromhex("0x1.4bcf1aac66c3cp-1"), float.fromhex("0x1.4bcf1aac66c3ep-1")]

CERTIFY = "certified"
EITHER = "certified, or refused as two minima too near to tell apart"
# Nearly straight lines with b2 in the thousands of max|x|: the doubles of the search may
# not prove the basin's curvature within the work limit, and the file is refused so.
FLAT = "certified, or refused as too flat for the search's precision or its work limit"
FLAT_REASONS = ("no certified minimum: the sum of squares near", "not certified within the time/precision limit",
                "no certified minimum: Newton's method left the basin the search found",
                "no certified minimum: as b2 -> ")


# Two minima whose sums of squares lie within 2^-472 of each other's, too near for the
# widest precision: the refusal names both, b2 as the independent search finds them.
TWO_MINIMA_WITHIN = "two minima within 2^-472 of each other's sum of squares"


def noise(n, seed, size=0.05):
    return 1 + np.random.default_rng(seed).uniform(-size, size, n)


def crafted(gendata, work):
    """(name, x, y, expected[, options]): expected is CERTIFY, EITHER, TWO_MINIMA_WITHIN or
    the refusal's text; options, a dict: "bits", the working precision that must have
    decided the file, and "digits", the independent search's (where the sums of squares
    that tell the file's minima apart lie below 50 digits of the whole)."""
    cases = []
    for k, (x, y) in enumerate(TWO_MINIMA):
        cases.append(("two minima %d" % k, np.array(x), np.array(y), CERTIFY))
    x, y = TWO_MINIMA[1]
    for k, y0 in enumerate(NEAR_EQUAL):
        cases.append(("near-equal sums %d" % k, np.array(x), np.array([y0] + y[1:]), EITHER))
        # The same with a record at x = 0 whose y^2 (the same in every sum of squares)
        # dwarfs the two minima's difference: 2^-125 of the sum (told apart at 256 bits,
        # not at 128), 2^-258 (at 512) and 2^-524 (at none).
        for y_at_0, expected, bits, digits in ((1e10, CERTIFY, 256, 80), (1e30, CERTIFY, 512, 120),
                                                (1e70, TWO_MINIMA_WITHIN, None, 200)):
            cases.append(("near-equal sums %d, y = %g at x = 0" % (k, y_at_0), np.array(x + [0.0]),
                          np.array([y0] + y[1:] + [y_at_0]), expected, {"bits": bits, "digits": digits}))
    # A third minimum beside the near-equal pair: 10 records of a curve of width 1e-41
    # among them, its amplitude such that the three sums of squares lie within 5.3e-15
    # (the lowest at b2 = 3.81, the pair's upper one 1.7e-18 above it), and a record at
    # x = 0 whose y^2 of 1e30 puts them all within the 128-bit rounding of each other. At
    # y = 1e15 and 5e15 the lowest rounds above the pair at 128 bits while the other two
    # are told apart at higher precision: the least must be told apart from every other,
    # not only from the next. y of the curve as the nearest doubles of the exact values.
    x3, y3 = list(x), [NEAR_EQUAL[0]] + y[1:]
    for k, m in ((-1, "1.03"), (-0.5, "0.97"), (-0.2, "1.02"), (-0.1, "0.99"), (-0.05, "1.01"),
                 (0.05, "0.98"), (0.1, "1.02"), (0.2, "0.97"), (0.5, "1.03"), (1, "1")):
        with mpmath.workdps(40):
            x3.append(float(mpmath.mpf("1e-40") * k))
            y3.append(float(mpmath.mpf("0.367787836475466") * mpmath.atan(mpmath.mpf(x3[-1]) / mpmath.mpf("1e-41"))
                            * mpmath.mpf(m)))
    for y_at_0 in (1e15, 3e15, 5e15):
        cases.append(("three minima, y = %g at x = 0" % y_at_0, np.array(x3 + [0.0]), np.array(y3 + [y_at_0]),
                      CERTIFY, {"digits": 90}))
    # Superposed arctangents 2 to 8 times apart in width, at several amplitudes, on 80
    # records over four decades; and two widths 70 times apart, the narrower the lower.
    xl = np.concatenate([-np.logspace(-2, 2, 40), np.logspace(-2, 2, 40)])
    for ratio in (2, 4, 8):
        for amplitude in (0.3, 1, 3):
            y = (np.arctan(xl / 0.1) + amplitude * np.arctan(xl / (0.1 * ratio))) * noise(80, ratio)
            cases.append(("two widths %gx, amplitude %g" % (ratio, amplitude), xl, y, CERTIFY))
    y = (1.3 * np.arctan(xl / 0.1118) + 0.9 * np.arctan(xl / 8.2)) * noise(80, 70)
    cases.append(("two widths 70x", xl, y, CERTIFY))
    # Minima at tiny b2: the records of a curve of width w among records of ordinary x,
    # which see a step.
    for scale in (1e-80, 1e-64, 1e-40, 1e-20):
        x = np.concatenate([GRID * scale, GRID[GRID != 0]])
        y = 1.1 * np.arctan(x / (0.1 * scale)) * noise(x.size, 64)
        cases.append(("tiny b2 %g" % scale, x, y, CERTIFY))
    # gendata's own file with 10000 added to every y: the same minimiser.
    subprocess.run([gendata], env=dict(os.environ, GENDATA_CLOCK="12:34:56.78"), cwd=work,
                   stdout=subprocess.DEVNULL, check=True)
    v = np.frombuffer(open(os.path.join(work, "TEST.DTA"), "rb").read(), dtype="<f8")
    cases.append(("gendata + 10000", v[0::2].copy(), v[1::2] + 10000, CERTIFY))
    # A nearly straight line (b2 70 times max|x|) with 2e10 added to every y: the 128-bit
    # rounding of the residuals, 2^-128 of the constant, moves each Newton step by more
    # than 2^-60 of b2 in that ill-conditioned basin, so that 128 bits never prove it and
    # 256 bits do. y as the nearest doubles of the exact values (mpmath), the same on every
    # host.
    x = np.array([k / 10 for k in range(-100, 101)])
    with mpmath.workdps(40):
        y = np.array([float(mpmath.mpf(2e10) + mpmath.mpf("1.2") * mpmath.atan(mpmath.mpf(v) / 700)) for v in x])
    cases.append(("near-linear + 2e10", x, y, CERTIFY, {"bits": 256, "digits": 90}))
    # Nearly straight lines: b2 in the hundreds and thousands, certified. At b2 2500 and
    # 3000 with little noise the search's doubles cannot prove the basin's curvature: the
    # flat stretch is proved in double-double. (At 2500 with a noise of 1e-4 the sum of
    # squares falls all the way.)
    for width, sizes in ((300, (1e-4, 1e-6, 1e-9)), (1000, (1e-4, 1e-6, 1e-9)), (2500, (1e-6, 1e-9)),
                         (3000, (1e-4, 1e-6, 1e-9))):
        for size in sizes:
            cases.append(("near-linear, b2 %d, noise %g" % (width, size), GRID,
                          1.2 * np.arctan(GRID / width) * noise(41, width, size), CERTIFY))
    # b2 a thousand times max|x|: with little noise a minimum short of the line, which the
    # search's doubles cannot tell from the line's (never "no minimum"); with more noise
    # the sum of squares falls all the way (the independent search agrees).
    for size in (1e-6, 1e-9):
        cases.append(("near-linear, b2 10000, noise %g" % size, GRID,
                      1.2 * np.arctan(GRID / 10000) * noise(41, 10000, size), FLAT))
    # The same towards a step: b2 a thousandth of min|x|.
    for size in (1e-6, 1e-9):
        cases.append(("near-step, b2 5e-4, noise %g" % size, GRID,
                      1.2 * np.arctan(GRID / 5e-4) * noise(41, 5, size), FLAT))
    cases.append(("near-linear, b2 10000, noise 1e-3", GRID, 1.2 * np.arctan(GRID / 10000) * noise(41, 10000, 1e-3),
                  "no minimum with b2 > 0: the sum of squares falls as b2 -> infinity (a straight line fits best)"))
    # Sums of squares that fall all the way to one end, or do not change.
    cases.append(("monotone towards a line", GRID, 0.01 * GRID ** 3,
                  "no minimum with b2 > 0: the sum of squares falls as b2 -> infinity (a straight line fits best)"))
    cases.append(("monotone towards a step", GRID, 1.5 * np.sign(GRID),
                  "no minimum with b2 > 0: the sum of squares falls as b2 -> 0 (a step fits best)"))
    cases.append(("constant", GRID, GRID ** 2,
                  "no minimum with b2 > 0: the sum of squares is the same for every b2 (b1 = 0 fits best)"))
    # Subnormal and huge values: x from 1e-300 to 3e300; y and b1 subnormal; x and b2
    # near the largest double; b2 subnormal.
    x6 = np.array([1e-300, 1e-100, 1.0, 1e100, 1e200, 3e300])
    cases.append(("x from 1e-300 to 3e300", x6, np.array([0.1, 0.5, 0.9, 1.2, 1.4, 1.5]), CERTIFY))
    cases.append(("y subnormal", GRID, 5e-318 * np.arctan(GRID / 0.3) * noise(41, 1), CERTIFY))
    cases.append(("y huge", GRID, 1e300 * np.arctan(GRID / 0.3) * noise(41, 2), CERTIFY))
    cases.append(("x huge", GRID * 1.5e307, np.arctan(GRID / 0.3) * noise(41, 3), CERTIFY))
    cases.append(("x subnormal", GRID * 1e-310, np.arctan(GRID / 0.3) * noise(41, 4), CERTIFY))
    return cases


def printed(text):
    """b2 and the sum of squares as printed (lines 42 and 44)."""
    lines = text.split("\n")
    return lines[41].split()[-2], lines[43].split()[-1]


def check(name, x, y, expected, dtaview, path, problems, bits=None, digits=None):
    write_records(path, x, y)
    r = subprocess.run([dtaview, "--strd", path], capture_output=True)
    with mpmath.workdps(digits or mpmath.mp.dps):
        found, at_end, (least, most) = ind.minima(x, y)
    message = r.stderr.decode().strip().partition(path + ": ")[2]
    if expected == TWO_MINIMA_WITHIN:
        # The independent search's two least minima, as near as the refusal says.
        if len(found) < 2 or not found[1][0] - found[0][0] < mpmath.ldexp(found[1][0], -472):
            problems.append("%s: the independent search finds no two minima within 2^-472" % name)
            return
        # Both, in either order.
        b2s = [ind.text11(m[1]) for m in found[:2]]
        wants = ["%s, at b2 = %s and %s" % (expected, b2s[i], b2s[1 - i]) for i in (0, 1)]
        if r.returncode != 1 or message not in wants:
            problems.append("%s: status %d, %r; expected %r" % (name, r.returncode, message, wants[0]))
        return
    if expected not in (CERTIFY, EITHER, FLAT):
        # The independent search agrees that there is no minimum inside the range.
        if "constant" in name:
            if not most - least <= 1e-30 * most:
                problems.append("%s: the sum of squares varies by %s" % (name, most - least))
        elif not at_end:
            problems.append("%s: the independent search finds a minimum inside the range" % name)
        if r.returncode != 1 or message != expected:
            problems.append("%s: status %d, %r; expected %r" % (name, r.returncode, message, expected))
        return
    if not found or at_end:
        problems.append("%s: the independent search finds no minimum inside the range" % name)
        return
    if r.returncode != 0:
        if expected == EITHER and message.startswith("two minima within"):
            return
        if expected == FLAT and message.startswith(FLAT_REASONS):
            return
        problems.append("%s: refused: %s" % (name, message))
        return
    text = r.stdout.decode("ascii")
    b2, rss = printed(text)
    if bits is not None and " in %d-bit binary floating point" % bits not in text.split("\n")[19]:
        problems.append("%s: not decided at %d bits: %s" % (name, bits, text.split("\n")[19].strip()))
    want = (ind.text11(found[0][1]), ind.text11(found[0][0]))
    if (b2, rss) != want:
        others = ", ".join("b2 %s rss %s" % (ind.text11(m[1]), ind.text11(m[0])) for m in found[1:4])
        problems.append("%s: printed b2 %s rss %s; the least is b2 %s rss %s (others: %s)" % (
            name, b2, rss, want[0], want[1], others))


def main():
    dtaview, gendata = sys.argv[1:3]
    options = sys.argv[3:]
    sanitized = "--sanitized" in options
    # --part=K/N: every Nth file from the Kth, so that N parts run at once.
    part, parts = 0, 1
    for option in options:
        if option.startswith("--part="):
            part, parts = (int(v) for v in option[len("--part="):].split("/"))
    problems = []
    with tempfile.TemporaryDirectory() as work:
        cases = [c for c in crafted(gendata, work) if not (sanitized and c[3] == FLAT)][part::parts]
        for name, x, y, expected, *options in cases:
            check(name, np.asarray(x, dtype=float), np.asarray(y, dtype=float), expected, dtaview,
                  os.path.join(work, "crafted.dta"), problems, **(options[0] if options else {}))
    for p in problems:
        print(p)
    print("%d files checked, %d disagreements" % (len(cases), len(problems)))
    # A part with no file would pass checking nothing.
    return 1 if problems or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
