"""Every documented way to call the module, for mypy to check against the stubs
(test_typing.py); run it too, so that each call is also one the module takes."""

import array
import io
import mmap
import pathlib
import pickle
import tempfile

import numpy as np

import gendata

d = gendata.dataset(np.int64(4529678))
d = gendata.dataset(np.uint16(100))
d = gendata.dataset(4529678)
d = gendata.dataset("12:34:56.78")
d = gendata.DataSet(np.int32(7))
index: int = d.index
file: bytes = d.tobytes()
reading: str = gendata.seed(file)
reading = gendata.seed(bytearray(file))
reading = gendata.seed(memoryview(file))
reading = gendata.seed(np.frombuffer(file, dtype="<f8"))
reading = gendata.seed(array.array("d", np.frombuffer(file, dtype="<f8")))
with tempfile.TemporaryDirectory() as work:
    path = pathlib.Path(work) / "TEST.DTA"
    d.tofile(path)
    d.tofile(str(path))
    d.tofile(bytes(path))
    reading = gendata.seed(path)
    reading = gendata.seed(str(path))
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        reading = gendata.seed(mapped)
    (pathlib.Path(work) / "gendata.dat").write_text(gendata.strd(d.x, d.y))
    problem: gendata.StrdProblem = gendata.read_strd(pathlib.Path(work) / "gendata.dat")
    problem = gendata.read_strd(str(pathlib.Path(work) / "gendata.dat"))
    with open(pathlib.Path(work) / "gendata.dat") as text:
        problem = gendata.read_strd(text)
problem = gendata.read_strd(io.StringIO(gendata.strd(d.x, d.y, name="my data.dta")))
names: tuple = problem.parameters
c: gendata.Certified = gendata.certify(d.x, d.y)
c = gendata.certify(list(d.x), tuple(d.y))
c = gendata.certify(range(-10, 11), np.arctan(np.arange(-10, 11) / 0.1))
cov: np.ndarray = c.cov
corr: np.ndarray = c.corr
values: float = c.b1 + c.sd1 + c.cov12 + c.correlation + c.rss + c.rsd
counts: int = c.dof + c.n
again = pickle.loads(pickle.dumps(c)) == c and hash(d) == hash(gendata.dataset(d.index))
x, y = gendata.datasets(range(10))
x, y = gendata.datasets(["12:34:56.78", 5, np.int64(6)], jobs=2)
x, y = gendata.datasets(np.arange(5))
digits: float = gendata.lre(c.b1, 0.98794023690)
digits = gendata.lre(np.float64(c.b1), 1)
per_value = gendata.lre(np.array([1.0, 2.0]), [1.0, 2.0], digits=15)


def fit(x: np.ndarray, y: np.ndarray, start: tuple) -> tuple:
    return start


result: gendata.Assessment = gendata.assess(fit, range(3), starts=(1,), jobs=1)
result = gendata.assess(lambda x, y, s: (1.0, 0.1, None, None), ["00:00:00.01", 2], progress=False)
lowest: float = result.worst["b1"].lre
table: np.ndarray = result.table
text_version: str = gendata.__version__ + str(gendata.READINGS)
