"""An independent global search for the least-squares fit of y = b1 * arctan(x / b2),
b2 > 0: mpmath at 50 digits, the sum of squares with b1 at its best for each b2 on a grid
of 16 points a decade from 12 decades below the smallest |x| to 12 above the largest,
each local minimum of the grid narrowed by golden section in log b2. Shares no code with
dtaview."""
import mpmath

mpmath.mp.dps = 50

PER_DECADE = 16
BEYOND = 12
GOLDEN_STEPS = 120


def reduced(xs, ys, yy, b2):
    """The sum of squares with b1 at its best for b2, and that b1."""
    a = [mpmath.atan(x / b2) for x in xs]
    aa = mpmath.fsum(v * v for v in a)
    ya = mpmath.fsum(y * v for y, v in zip(ys, a))
    if aa == 0:
        return yy, mpmath.mpf(0)
    return yy - ya * ya / aa, ya / aa


def minima(x, y):
    """(rss, b2, b1) of every local minimum found, least first; and whether the grid's
    least value lies at one of its ends (no minimum inside the range)."""
    xs = [mpmath.mpf(float(v)) for v in x]
    ys = [mpmath.mpf(float(v)) for v in y]
    yy = mpmath.fsum(v * v for v in ys)
    sizes = [abs(v) for v in xs if v != 0]
    lo = int(mpmath.floor(mpmath.log10(min(sizes)))) - BEYOND
    hi = int(mpmath.ceil(mpmath.log10(max(sizes)))) + BEYOND
    ts = [mpmath.mpf(lo) + mpmath.mpf(k) / PER_DECADE for k in range((hi - lo) * PER_DECADE + 1)]
    values = [reduced(xs, ys, yy, mpmath.power(10, t))[0] for t in ts]
    found = []
    for k in range(1, len(ts) - 1):
        if values[k] <= values[k - 1] and values[k] < values[k + 1]:
            a, b = ts[k - 1], ts[k + 1]
            g = (mpmath.sqrt(5) - 1) / 2
            p, q = b - g * (b - a), a + g * (b - a)
            fp = reduced(xs, ys, yy, mpmath.power(10, p))[0]
            fq = reduced(xs, ys, yy, mpmath.power(10, q))[0]
            for _ in range(GOLDEN_STEPS):
                if fp <= fq:
                    b, q, fq = q, p, fp
                    p = b - g * (b - a)
                    fp = reduced(xs, ys, yy, mpmath.power(10, p))[0]
                else:
                    a, p, fp = p, q, fq
                    q = a + g * (b - a)
                    fq = reduced(xs, ys, yy, mpmath.power(10, q))[0]
            t = p if fp <= fq else q
            rss, b1 = reduced(xs, ys, yy, mpmath.power(10, t))
            found.append((rss, mpmath.power(10, t), b1))
    found.sort(key=lambda m: m[0])
    least = min(range(len(values)), key=lambda k: values[k])
    at_end = least in (0, len(values) - 1) and (not found or values[least] < found[0][0])
    return found, at_end, (min(values), max(values))


def text11(v):
    """v correctly rounded to 11 significant digits, as d.ddddddddddE+XX."""
    s = mpmath.nstr(v, 11, min_fixed=1, max_fixed=0, strip_zeros=False)
    mant, _, exp = s.partition("e")
    e = int(exp) if exp else 0
    return "%sE%s%02d" % (mant, "-" if e < 0 else "+", abs(e))
