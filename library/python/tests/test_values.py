"""DataSet and Certified as Python values: equality and hashing, pickling and copying
(also across processes), repr() that evaluates back, the full covariance against an
independent multiprecision solution, the version."""

import concurrent.futures
import copy
import pathlib
import pickle
import tomllib

import mpmath
import numpy as np
import pytest

import gendata

ROOT = pathlib.Path(__file__).resolve().parents[3]


def test_a_data_set_is_its_reading():
    d = gendata.dataset("12:34:56.78")
    same = [gendata.dataset(4529678), gendata.dataset(np.int64(4529678)), gendata.DataSet("12:34:56.78"),
            gendata.DataSet(4529678), copy.copy(d), copy.deepcopy(d), eval(repr(d), {"gendata": gendata})]
    same += [pickle.loads(pickle.dumps(d, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    for other in same:
        assert other == d and not other != d and hash(other) == hash(d)
        assert other.tobytes() == d.tobytes() and other.report == d.report and other.index == 4529678
    assert repr(d) == "gendata.DataSet('12:34:56.78')"
    assert d != gendata.dataset(4529679) and d != "12:34:56.78" and d != 4529678
    assert len({gendata.dataset(i) for i in (0, 1, 0, 8639999)}) == 3
    assert [gendata.dataset(i).index for i in (0, 99, 8639999)] == [0, 99, 8639999]


def test_a_certified_fit_is_its_fields():
    d = gendata.dataset("03:14:15.92")
    c = gendata.certify(d.x, d.y)
    fields = ("b1", "b2", "sd1", "sd2", "correlation", "cov12", "rss", "rsd", "dof", "n")
    text = repr(c)
    for name in fields:  # every field, each as Python writes it back
        assert f"{name}={getattr(c, name)!r}" in text, name
    copies = [gendata.certify(d.x, d.y), eval(text, {"gendata": gendata}), copy.deepcopy(c),
              gendata.Certified(**{name: getattr(c, name) for name in fields})]
    copies += [pickle.loads(pickle.dumps(c, protocol)) for protocol in range(pickle.HIGHEST_PROTOCOL + 1)]
    for other in copies:
        assert other == c and hash(other) == hash(c)
        assert [getattr(other, name) for name in fields] == [getattr(c, name) for name in fields]
    # One field changed is another value.
    for name in fields:
        changed = {f: getattr(c, f) for f in fields}
        changed[name] = changed[name] + 1
        assert gendata.Certified(**changed) != c, name
    assert c != gendata.certify(d.x, d.y * 2) and c != d and c != (c.b1, c.b2)
    with pytest.raises(TypeError):
        gendata.Certified(c.b1, c.b2)  # keywords only: no field taken for another


def _certify_in_worker(reading):
    d = gendata.dataset(reading)
    return d, gendata.certify(d.x, d.y)


def test_values_come_back_from_worker_processes():
    with concurrent.futures.ProcessPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(_certify_in_worker, ["00:00:00.00", "23:59:59.99"]))
    for (d, c), reading in zip(results, ["00:00:00.00", "23:59:59.99"]):
        assert d == gendata.dataset(reading) and c == gendata.certify(d.x, d.y)


# The reference sets' covariance (J^T J)^-1 * RSS / (N - 2) at the exact least-squares
# solution, solved with mpmath at 50 digits (Newton on the gradient), for gendata's data
# and for data whose estimates correlate negatively (b1 < 0).
def _exact_covariance(x, y, start):
    mpmath.mp.dps = 50
    xs, ys = [mpmath.mpf(float(v)) for v in x], [mpmath.mpf(float(v)) for v in y]

    def jacobian(b1, b2):
        return [(mpmath.atan(xi / b2), -b1 * xi / (b2 ** 2 + xi ** 2)) for xi in xs]

    def gradient(b1, b2):
        r = [yi - b1 * mpmath.atan(xi / b2) for xi, yi in zip(xs, ys)]
        j = jacobian(b1, b2)
        return [mpmath.fsum(ri * ji[k] for ri, ji in zip(r, j)) for k in (0, 1)]

    b1, b2 = mpmath.findroot(gradient, (mpmath.mpf(start[0]), mpmath.mpf(start[1])))
    j = mpmath.matrix(jacobian(b1, b2))
    rss = mpmath.fsum((yi - b1 * mpmath.atan(xi / b2)) ** 2 for xi, yi in zip(xs, ys))
    return (j.T * j) ** -1 * (rss / (len(xs) - 2))


def _noisy(n, b1, b2):
    x = np.linspace(0.25, 6.0, n)
    return x, b1 * np.arctan(x / b2) * (1 + 0.05 * np.sin(np.arange(n) * 1.7))


CASES = [gendata.dataset(r) for r in ("00:00:00.00", "12:34:56.78", "23:59:59.99")]


@pytest.mark.parametrize("x, y", [(d.x, d.y) for d in CASES] + [_noisy(23, -2.0, 0.7)])
def test_the_covariance_is_the_exact_one(x, y):
    c = gendata.certify(x, y)
    exact = _exact_covariance(x, y, (c.b1, c.b2))
    cov, corr = c.cov, c.corr
    assert cov.shape == corr.shape == (2, 2) and cov.dtype == corr.dtype == np.float64
    assert cov[0, 0] == c.sd1 ** 2 and cov[1, 1] == c.sd2 ** 2 and cov[0, 1] == cov[1, 0] == c.cov12
    assert corr[0, 0] == corr[1, 1] == 1 and corr[0, 1] == corr[1, 0] == c.correlation
    exact_corr = exact[0, 1] / mpmath.sqrt(exact[0, 0] * exact[1, 1])
    assert abs(c.correlation - exact_corr) <= 2 * np.spacing(abs(c.correlation))
    # sd1 and sd2 the doubles nearest the exact ones; each entry within the roundings
    # of its product (measured: below 2.2e-16).
    for i, j in ((0, 0), (1, 1), (0, 1)):
        assert abs(mpmath.mpf(cov[i, j]) / exact[i, j] - 1) < 1e-15, (i, j)
    for sd, variance in ((c.sd1, exact[0, 0]), (c.sd2, exact[1, 1])):
        assert abs(mpmath.mpf(sd) - mpmath.sqrt(variance)) <= np.spacing(sd) / 2
    # Each call a new array: changing one changes nothing of the fit.
    cov[0, 0] = 0
    assert c.cov[0, 0] == c.sd1 ** 2


def test_the_negative_case_is_negative():
    x, y = _noisy(23, -2.0, 0.7)
    assert gendata.certify(x, y).correlation < 0 < gendata.certify(CASES[0].x, CASES[0].y).correlation


def test_the_version_is_the_distributions():
    project = tomllib.loads((ROOT / "pyproject.toml").read_text())["project"]
    assert gendata.__version__ == project["version"]
    cmake = (ROOT / "CMakeLists.txt").read_text()
    assert f"project(gendata VERSION {gendata.__version__} " in cmake
