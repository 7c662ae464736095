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


def certified(x, y, start):
    """The six certified values (b1, b2, sd1, sd2, rss, rsd) as mpf, from (x, y) doubles."""
    p, _ = leastsq(residuals, start, args=(x, y), xtol=1e-15, ftol=1e-15, maxfev=10000)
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
