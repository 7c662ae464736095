"""read_strd: the reference layout read back, ours and the reference sets' own (CR LF,
any number of parameters), from paths and open files, and a clear error naming the
line for each way a file can leave the layout."""

import io
import pathlib
import re

import numpy as np
import pytest

import gendata

DATA = pathlib.Path(__file__).parent / "data"


@pytest.mark.parametrize("reading", ["00:00:00.00", "12:34:56.78", "23:59:59.99"])
def test_our_text_reads_back_as_certify_and_the_data_set(reading, tmp_path):
    d = gendata.dataset(reading)
    c = gendata.certify(d.x, d.y)
    text = gendata.strd(d.x, d.y)
    path = tmp_path / "gendata.dat"
    path.write_text(text)
    lines = text.split("\n")
    words = [lines[i].split("=")[1].split() for i in (40, 41)]
    stats = [lines[i].split()[-1] for i in (43, 44)]
    sources = [path, str(path), bytes(path), io.StringIO(text), io.BytesIO(text.encode()), open(path, "rb")]
    for source in sources:
        p = gendata.read_strd(source)
        assert p.name == f"gendata-{reading}" and p.parameters == ("b1", "b2")
        assert p.certified_text == (words[0][2], words[1][2]) and p.sd_text == (words[0][3], words[1][3])
        assert (p.rss_text, p.rsd_text) == tuple(stats)
        assert p.certified.tolist() == [float(words[0][2]), float(words[1][2])]
        assert p.sd.tolist() == [float(words[0][3]), float(words[1][3])]
        assert (p.rss, p.rsd, p.dof, p.n) == (float(stats[0]), float(stats[1]), 39, 41)
        assert p.start1.tolist() == [float(words[0][0]), float(words[1][0])]
        assert p.start2.tolist() == [float(words[0][1]), float(words[1][1])]
        # The printed values are certify's to 11 digits.
        assert np.allclose(p.certified, [c.b1, c.b2], rtol=5.1e-11, atol=0)
        assert np.allclose([p.rss, p.rsd], [c.rss, c.rsd], rtol=5.1e-11, atol=0)
        # The data lines give every double exactly.
        assert np.array_equal(p.x, d.x) and np.array_equal(p.y, d.y)
        for a in (p.start1, p.start2, p.certified, p.sd, p.x, p.y):
            assert isinstance(a, np.ndarray) and a.dtype == np.float64
    sources[-1].close()


def test_a_reference_sets_own_file():
    p = gendata.read_strd(DATA / "misra1a.dat")  # CR LF line ends, its own header
    assert p.name == "Misra1a" and p.parameters == ("b1", "b2")
    assert p.start1.tolist() == [500, 1e-4] and p.start2.tolist() == [250, 5e-4]
    assert p.certified.tolist() == [2.3894212918E+02, 5.5015643181E-04]
    assert p.sd.tolist() == [2.7070075241E+00, 7.2668688436E-06]
    assert (p.rss, p.rsd, p.dof, p.n) == (1.2455138894E-01, 1.0187876330E-01, 12, 14)
    assert p.y[[0, -1]].tolist() == [10.07, 81.78] and p.x[[0, -1]].tolist() == [77.6, 760.0]


def layout(parameters, statistics=("1.5E-01", "2.5E-01", "7", "10"), records=10, first=None):
    """A file in the reference sets' layout with these parameter lines."""
    count = len(parameters)
    first = first or 61 + max(0, count - 6)
    last = first + records - 1
    lines = ["NIST/ITL StRD", "Dataset Name:  Three        (Three.dat)", "",
             "File Format:   ASCII", f"               Starting Values   (lines 41 to {40 + count})",
             f"               Certified Values  (lines 41 to {45 + count})",
             f"               Data              (lines {first} to {last})", "",
             "Model:         Exponential Class", f"               {count} Parameters (b1 to b{count})"]
    lines += [""] * (40 - len(lines))
    lines += parameters + [""]
    labels = ("Residual Sum of Squares", "Residual Standard Deviation", "Degrees of Freedom",
              "Number of Observations")
    lines += [f"{label}:   {value}" for label, value in zip(labels, statistics)]
    lines += [""] * (first - 2 - len(lines)) + ["Data:   y   x"]
    lines += [f"  {i * 0.5:g}  {i}" for i in range(records)]
    return "\r\n".join(lines) + "\r\n"


THREE = ["  b1 =   1.0   2.0   1.2345678901E+00   1.0E-03",
         "  b2 =   -5    -6    -6.5000000000E+00   2.0E-02",
         "  b3 =   .5    0.25  1.0000000000E-10   3.0E-12"]


def test_any_number_of_parameters():
    p = gendata.read_strd(io.StringIO(layout(THREE)))
    assert p.name == "Three" and p.parameters == ("b1", "b2", "b3")
    assert p.start1.tolist() == [1.0, -5, 0.5] and p.start2.tolist() == [2.0, -6, 0.25]
    assert p.certified.tolist() == [1.2345678901, -6.5, 1e-10] and p.sd.tolist() == [1e-3, 2e-2, 3e-12]
    assert (p.rss, p.rsd, p.dof, p.n) == (0.15, 0.25, 7, 10)
    assert p.x.tolist() == list(range(10)) and p.y.tolist() == [i * 0.5 for i in range(10)]
    nine = [f"  b{i} =  1  2  3.0E+00  4.0E-01" for i in range(1, 10)]
    assert gendata.read_strd(io.StringIO(layout(nine))).parameters == tuple(f"b{i}" for i in range(1, 10))


def edit(text, number, line):
    lines = text.split("\r\n")
    lines[number - 1] = line
    return "\r\n".join(lines)


@pytest.mark.parametrize("text, message", [
    (edit(layout(THREE), 42, "  b2 =   -5    -6    -6.5E+00"),
     r"<file>, line 42: expected a parameter line \"NAME = START1 START2 CERTIFIED SD\", got '  b2 =   -5    -6    -6.5E\+00'".replace("'  ", "'")),
    (edit(layout(THREE), 41, "  b1 =   1.0   2.0   x   1.0E-03"), r"<file>, line 41: expected a parameter line"),
    (edit(layout(THREE), 64, "  1.5  three"), r"<file>, line 64: expected a data line \"Y X\", got '1.5  three'"),
    (edit(layout(THREE), 10, "               Parameters (b1 to b3)"), r"no \"N Parameters\" line in lines 1 to 40"),
    (edit(layout(THREE), 7, ""), r"no \"Data \(lines FIRST to LAST\)\" line in lines 1 to 40"),
    (edit(layout(THREE), 2, "Name: Three"), r"no \"Dataset Name:\" line"),
    (edit(layout(THREE), 45, "Residual Sum:   1.5E-01"), r"expected a line \"Residual Sum of Squares: VALUE\" in lines 44 to 60"),
    (layout(THREE, statistics=("1", "2", "7.5", "10")), r"expected whole numbers of degrees of freedom"),
    (layout(THREE, statistics=("1", "2", "7", "11")), r"the file says 11 observations, its data lines 61 to 70 hold 10"),
    (layout(THREE)[:layout(THREE).index("  4.5  9")], r"<file>, line 70: expected data line 10 of 10, but the file ends at line 69"),
    (layout(THREE)[:600], r"line 4[0-9]: expected"),
    (layout(THREE, first=44), r"3 parameters from line 41 and data on lines 44 to 53 do not fit the layout"),
    ("", r"no \"Dataset Name:\" line"),
])
def test_a_file_not_in_the_layout_says_where(text, message):
    with pytest.raises(ValueError, match=message):
        gendata.read_strd(io.StringIO(text))


def test_errors_name_the_file_and_its_bytes(tmp_path):
    path = tmp_path / "bad.dat"
    path.write_bytes(layout(THREE).encode().replace(b"Exponential", b"Exponenti\xe9l"))
    with pytest.raises(ValueError, match=re.escape(f"{path}, line 9: not in the reference layout: a byte that is not ASCII")):
        gendata.read_strd(path)
    with pytest.raises(FileNotFoundError):
        gendata.read_strd(tmp_path / "missing.dat")
