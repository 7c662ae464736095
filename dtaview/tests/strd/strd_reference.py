"""An independent computation of the certified values of a --strd problem: mpmath at
50 significant digits, Newton's method on the normal equations of
y = b1 * arctan(x / b2), started from a SciPy fit, and rounded to 11 digits by mpmath's
own decimal conversion. Shares no code with dtaview."""
import mpmath
import numpy as np
from scipy.optimize import leastsq

mpmath.mp.dps = 50


def residuals(p, x, y):
    return y - p[0] * np.arctan(x / p[1])


def certified(x, y):
    """The six certified values (b1, b2, sd1, sd2, rss, rsd) as mpf, from (x, y) doubles:
    SciPy from starts with b2 over ten decades of the data's scale, the lowest sum of
    squares kept, then mpmath's Newton iteration to 45 digits."""
    x = np.asarray(x, dtype=float)
    y = np.asarray(y, dtype=float)
    scale = np.max(np.abs(x))
    best = None
    for w in scale * 10.0 ** np.arange(-5.0, 5.5, 0.5):
        b1 = np.dot(y, np.arctan(x / w)) / np.dot(np.arctan(x / w), np.arctan(x / w))
        p, _ = leastsq(residuals, [b1, w], args=(x, y), xtol=1e-15, ftol=1e-15, maxfev=10000)
        cost = np.sum(residuals(p, x, y) ** 2)
        if np.isfinite(cost) and (best is None or cost < best[0]):
            best = (cost, p)
    p = best[1]
    xs = [mpmath.mpf(float(v)) for v in x]
    ys = [mpmath.mpf(float(v)) for v in y]
    b1, b2 = mpmath.mpf(float(p[0])), mpmath.mpf(float(abs(p[1])))
    if p[1] < 0:
        b1 = -b1
    for _ in range(100):
        g1 = g2 = h11 = h12 = h22 = mpmath.mpf(0)
        for xi, yi in zip(xs, ys):
            a = mpmath.atan(xi / b2)
            q = b2 * b2 + xi * xi
            da = -xi / q
            r = yi - b1 * a
            j2 = b1 * da
            g1 -= r * a
            g2 -= r * j2
            h11 += a * a
            h12 += a * j2 - r * da
            h22 += j2 * j2 - r * 2 * b1 * xi * b2 / (q * q)
        det = h11 * h22 - h12 * h12
        d1 = -(h22 * g1 - h12 * g2) / det
        d2 = -(h11 * g2 - h12 * g1) / det
        b1 += d1
        b2 += d2
        if abs(d1) < abs(b1) * mpmath.mpf(10) ** -45 and abs(d2) < abs(b2) * mpmath.mpf(10) ** -45:
            break
    else:
        raise RuntimeError("mpmath Newton did not converge")
    n = len(xs)
    j11 = j12 = j22 = rss = mpmath.mpf(0)
    for xi, yi in zip(xs, ys):
        a = mpmath.atan(xi / b2)
        j2 = -b1 * xi / (b2 * b2 + xi * xi)
        j11 += a * a
        j12 += a * j2
        j22 += j2 * j2
        rss += (yi - b1 * a) ** 2
    det = j11 * j22 - j12 * j12
    var = rss / (n - 2)
    return [b1, b2, mpmath.sqrt(j22 / det * var), mpmath.sqrt(j11 / det * var), rss, mpmath.sqrt(var)]


def text11(v):
    """v correctly rounded to 11 significant digits, as d.ddddddddddE+XX."""
    s = mpmath.nstr(v, 11, min_fixed=1, max_fixed=0, strip_zeros=False)  # d.dddddddddde+XX
    mant, _, exp = s.partition("e")
    e = int(exp) if exp else 0
    return "%sE%s%02d" % (mant, "-" if e < 0 else "+", abs(e))


def read_strd(text):
    """The problem as the fitting libraries' harnesses read the reference files: by line
    number. Lines 31 to 39 the model (line 32: the number of parameters), from line 41 one
    line per parameter (start 1, start 2, certified value, standard deviation after the
    '='), then the labelled totals up to line 58, the data from line 61 on, y first."""
    lines = text.split("\n")
    assert lines[-1] == "", "the text ends with a line end"
    lines = lines[:-1]
    model_lines = lines[30:39]
    param_lines = lines[40:58]
    data_lines = lines[60:]
    nparams = int(model_lines[1].strip().split()[0])
    level = lines[27].split()
    assert level[1:] == ["Level", "of", "Difficulty"], lines[27]
    out = {"nparams": nparams, "level": level[0], "start1": [], "start2": [], "cert": [], "cert_text": [],
           "sd": [], "sd_text": []}
    for line in param_lines[:nparams]:
        words = line.split("=")[1].split()
        s1, s2, val, err = [float(w) for w in words]
        out["start1"].append(s1)
        out["start2"].append(s2)
        out["cert"].append(val)
        out["sd"].append(err)
        out["cert_text"].append(words[2])
        out["sd_text"].append(words[3])
    for t in param_lines[nparams:]:
        t = t.strip()
        if ":" not in t:
            continue
        label, _, value = t.partition(":")
        key = {"Residual Sum of Squares": "rss", "Residual Standard Deviation": "rsd",
               "Degrees of Freedom": "dof", "Number of Observations": "n"}[label]
        out[key] = value.strip()
    y, x = [], []
    for d in data_lines:
        vals = d.split()
        assert len(vals) == 2, d
        y.append(vals[0])
        x.append(vals[1])
    out["y_text"], out["x_text"] = y, x
    out["y"] = np.array([float(v) for v in y])
    out["x"] = np.array([float(v) for v in x])
    return out
