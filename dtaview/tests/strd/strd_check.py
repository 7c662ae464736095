"""dtaview --strd against an independent computation and a real client.

  strd_check.py mpmath DTAVIEW GENDATA SHARD SHARDS [DIVISOR]
      the certified digits of every SHARDS-th reading of 2000 across the day (from
      SHARD; of every DIVISOR-th of those, for sanitized builds), of the edge readings
      and of crafted files (shard 0) against mpmath
  strd_check.py client DTAVIEW GENDATA SHARD SHARDS [DIVISOR]
      the same readings and files: SciPy's leastsq and lmfit (MINPACK's
      Levenberg-Marquardt) read each problem by line numbers and fit it from both starts:
      NIST's criterion at default settings (log relative error >= 4 for every parameter)
      and the printed digits with tightened tolerances

Runs in a temporary directory of its own; exits 1 naming every disagreement."""
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import strd_reference as ref  # noqa: E402

READINGS = 2000
EDGES = ["00:00:00.00", "00:00:00.01", "00:00:59.99", "00:59:59.99", "12:00:00.00",
         "12:34:56.78", "23:59:59.00", "23:59:59.99"]


def clock(k):
    h = k * (8640000 // READINGS) + 3 * k % 97  # spread, and not always on a whole second
    return "%02d:%02d:%02d.%02d" % (h // 360000, h // 6000 % 60, h // 100 % 60, h % 100)


NEAR_UNDERFLOW = ("two tiny y", "three tiny x")


def crafted():
    """(name, x, y): other amplitudes and widths, few records, x off the grid, values near
    the refusals and near a rounding boundary."""
    rng = np.random.default_rng(20261225)
    grid = np.arange(-10, 10.5, 0.5)
    noise = lambda n: 1 + rng.uniform(-0.05, 0.05, n)  # noqa: E731
    cases = []
    for a, w in [(5, 0.1), (1e-3, 2), (-2, 0.5), (100, 5), (1, 0.01), (3e7, 1e-4), (0.5, 3)]:
        cases.append(("amplitude %g width %g" % (a, w), grid, a * np.arctan(grid / w) * noise(grid.size)))
    x3 = np.array([-1.0, 0.5, 2.0])
    cases.append(("3 records", x3, np.array([-0.9, 0.8, 1.4])))
    x4 = np.array([0.25, 1.0, 3.0, 9.0])
    cases.append(("4 records", x4, 2 * np.arctan(x4 / 0.7) * noise(4)))
    xr = np.sort(rng.uniform(-7, 13, 57))
    cases.append(("x off the grid", xr, 1.5 * np.arctan(xr / 0.3) * noise(57)))
    xs = rng.uniform(1e-3, 1e3, 30) * rng.choice([-1, 1], 30)
    cases.append(("x over six decades", xs, np.arctan(xs / 2.0) * noise(30)))
    # Near the refusals: almost every y 0; almost every x 0; nearly a step; nearly a line.
    y0 = np.zeros(grid.size)
    y0[30] = 1e-300
    y0[5] = -2e-300
    cases.append(("two tiny y", grid, y0))
    x0 = np.zeros(12)
    x0[3], x0[7], x0[9] = 1e-200, 3e-200, -2e-200
    cases.append(("three tiny x", x0, np.array([0, 0, 0, 1, 0, 0, 0, 1.2, 0, -1.1, 0, 0.0])))
    cases.append(("nearly a step", grid, 1.2 * np.arctan(grid / 0.02)))
    cases.append(("nearly a line", grid, 1.2 * np.arctan(grid / 100)))
    # Two local minima in b2, each in turn the lower: the global one is certified.
    xl = np.concatenate([-np.logspace(-3, 3, 30), np.logspace(-3, 3, 30)])
    for amp in (2.2, 2.3):
        cases.append(("two minima %g" % amp, xl, np.arctan(xl / 0.01) + amp * np.arctan(xl / 100)))
    # b1 within 10^-16 of half a unit of its 11th digit: decided at a higher precision.
    cases.append(("b1 near a rounding boundary", grid, 1.23456789015 * np.arctan(grid / 0.1)))
    return cases


def write_records(path, x, y):
    data = np.empty(2 * len(x), dtype="<f8")
    data[0::2], data[1::2] = x, y
    with open(path, "wb") as f:
        f.write(data.tobytes())


def strd(dtaview, path):
    r = subprocess.run([dtaview, "--strd", path], capture_output=True)
    if r.returncode != 0:
        raise RuntimeError("%s: status %d: %s" % (path, r.returncode, r.stderr.decode()))
    return r.stdout.decode("ascii")


def gendata_file(gendata, reading, directory):
    subprocess.run([gendata], env=dict(os.environ, GENDATA_CLOCK=reading), cwd=directory,
                   stdout=subprocess.DEVNULL, check=True)
    return os.path.join(directory, "TEST.DTA")


def read_doubles(path):
    v = np.frombuffer(open(path, "rb").read(), dtype="<f8")
    return v[0::2].copy(), v[1::2].copy()


def check_against_mpmath(name, path, text, problems):
    x, y = read_doubles(path)
    p = ref.read_strd(text)
    got = p["cert_text"] + p["sd_text"] + [p["rss"], p["rsd"]]
    want = [ref.text11(v) for v in ref.certified(x, y)]
    order = [0, 1, 2, 3, 4, 5]  # b1, b2, sd1, sd2, rss, rsd
    printed = [got[0], got[1], got[2], got[3], got[4], got[5]]
    for i in order:
        if printed[i] != want[i]:
            problems.append("%s: %s is %s, mpmath gives %s" % (
                name, ["b1", "b2", "sd1", "sd2", "rss", "rsd"][i], printed[i], want[i]))
    if p["n"] != str(len(x)) or p["dof"] != str(len(x) - 2):
        problems.append("%s: N %s, dof %s for %d records" % (name, p["n"], p["dof"], len(x)))
    if not (np.array_equal(p["x"], x) and np.array_equal(p["y"], y)):
        problems.append("%s: the data lines do not read back as the file's doubles" % name)
    if text.count("\n") != 60 + len(x):
        problems.append("%s: %d lines for %d records" % (name, text.count("\n"), len(x)))


def run_mpmath(dtaview, gendata, shard, shards, divisor, work):
    problems = []
    checked = 0
    readings = [clock(k) for k in range(shard, READINGS, shards * divisor)]
    if shard == 0:
        readings += EDGES
    for reading in readings:
        path = gendata_file(gendata, reading, work)
        check_against_mpmath(reading, path, strd(dtaview, path), problems)
        checked += 1
    if shard == 0:
        for name, x, y in crafted():
            path = os.path.join(work, "crafted.dta")
            write_records(path, x, y)
            check_against_mpmath(name, path, strd(dtaview, path), problems)
            checked += 1
    return checked, problems


def lre(value, certified):
    """NIST's log relative error: the number of digits that agree."""
    if value == certified:
        return 15.0
    return -math.log10(abs(value - certified) / abs(certified))


def run_client(dtaview, gendata, shard, shards, divisor, work):
    import lmfit
    from scipy.optimize import leastsq, root

    def residual(p, x, y):
        return y - p[0] * np.arctan(x / p[1])

    def jacobian(p, x, y):
        return np.column_stack([-np.arctan(x / p[1]), p[0] * x / (p[1] ** 2 + x ** 2)])

    def gradient(p, x, y):
        return jacobian(p, x, y).T @ residual(p, x, y)

    def hessian(p, x, y):
        r, j = residual(p, x, y), jacobian(p, x, y)
        d = p[1] ** 2 + x ** 2
        h = j.T @ j
        h[0, 1] += np.sum(r * x / d)
        h[1, 0] = h[0, 1]
        h[1, 1] -= np.sum(r * 2 * p[0] * x * p[1] / d ** 2)
        return h

    def lm_residual(params, x, y):
        return residual([params["b1"].value, params["b2"].value], x, y)

    def lm_jacobian(params, x, y):
        return jacobian([params["b1"].value, params["b2"].value], x, y)

    problems = []
    files = [(clock(k), None) for k in range(shard, READINGS, shards * divisor)]
    if shard == 0:
        # Not the files whose values lie near the doubles' underflow: MINPACK's own
        # double arithmetic fails there (its squares underflow), whatever the start.
        files += [(e, None) for e in EDGES]
        files += [(name, (x, y)) for name, x, y in crafted() if not name.startswith(NEAR_UNDERFLOW)]
    worst = 15.0
    for name, xy in files:
        if xy is None:
            path = gendata_file(gendata, name, work)
        else:
            path = os.path.join(work, "crafted.dta")
            write_records(path, *xy)
        p = ref.read_strd(strd(dtaview, path))
        x, y, cert = p["x"], p["y"], p["cert"]
        # Every gendata file is of the lower level. At the higher level (Gauss-Newton's
        # error shrinking by more than half a step) MINPACK's default tests stop it
        # early, in the right minimum: 2 digits there, 4 at the other levels.
        if xy is None and p["level"] != "Lower":
            problems.append("%s: %s level of difficulty" % (name, p["level"]))
        required = 2 if p["level"] == "Higher" else 4
        digits = [len(t.split("E")[0].replace("-", "").replace(".", "")) for t in p["cert_text"]]
        # Start 1 farther, Start 2 nearer, as in the reference files.
        far = [abs(s - c) / abs(c) for s, c in zip(p["start1"], cert)]
        near = [abs(s - c) / abs(c) for s, c in zip(p["start2"], cert)]
        if not all(f > n for f, n in zip(far, near)):
            problems.append("%s: Start 1 %s is not farther than Start 2 %s" % (name, p["start1"], p["start2"]))
        for start_name in ("start1", "start2"):
            start = p[start_name]
            fits = {}
            fits["leastsq"] = leastsq(residual, start, args=(x, y))[0]
            params = lmfit.Parameters()
            params.add("b1", value=start[0])
            params.add("b2", value=start[1])
            out = lmfit.minimize(lm_residual, params, args=(x, y), method="leastsq")
            fits["lmfit"] = [out.params["b1"].value, out.params["b2"].value]
            # Tightened: the Jacobian exact rather than by differences, the tolerances at
            # the doubles' resolution.
            tight = {"leastsq": leastsq(residual, start, args=(x, y), Dfun=jacobian, xtol=1e-15, ftol=0, full_output=True,
                                        gtol=0, maxfev=20000)[0]}
            out = lmfit.minimize(lm_residual, params, args=(x, y), method="leastsq", Dfun=lm_jacobian,
                                 xtol=1e-15, ftol=0, gtol=0, max_nfev=20000)
            tight["lmfit"] = [out.params["b1"].value, out.params["b2"].value]
            # A sum of squares in doubles is flat to its last bit over about 10^-8 of each
            # parameter around the minimum, so a fitter that judges by it stops there; the
            # stationary point itself is found by solving the normal equations J^T r = 0
            # (MINPACK's hybrid method, SciPy's root) from where each fit stopped.
            for fitter in tight:
                tight[fitter] = root(gradient, tight[fitter], args=(x, y), jac=hessian, method="hybr",
                                     options={"xtol": 1e-15}).x
            for fitter, values in fits.items():
                for i, v in enumerate(values):
                    e = lre(v, cert[i])
                    worst = min(worst, e)
                    if not e >= required:
                        problems.append("%s, %s, %s: b%d = %.17g, LRE %.2f < %d (certified %s, %s level)" % (
                            name, fitter, start_name, i + 1, v, e, required, p["cert_text"][i], p["level"]))
            for fitter, values in tight.items():
                for i, v in enumerate(values):
                    # Agreement to the printed digits: within half a unit of the last printed
                    # digit of the certified value, but for the double fit's own error.
                    unit = 10.0 ** (math.floor(math.log10(abs(cert[i]))) - digits[i] + 1)
                    if not abs(v - cert[i]) <= 0.5 * unit + 1e-13 * abs(cert[i]):
                        problems.append("%s, %s tightened from %s: b%d = %.17g, certified %s" % (
                            name, fitter, start_name, i + 1, v, p["cert_text"][i]))
    print("worst LRE at default settings: %.2f over %d files" % (worst, len(files)))
    return len(files), problems


def main():
    mode, dtaview, gendata = sys.argv[1:4]
    shard, shards = int(sys.argv[4]), int(sys.argv[5])
    divisor = int(sys.argv[6]) if len(sys.argv) > 6 else 1
    with tempfile.TemporaryDirectory() as work:
        run = run_mpmath if mode == "mpmath" else run_client
        checked, problems = run(dtaview, gendata, shard, shards, divisor, work)
    for p in problems:
        print(p)
    print("%d files checked, %d disagreements" % (checked, len(problems)))
    return 1 if problems or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
