// gendata._gendata: the library for Python (pybind11), re-exported by the package
// gendata (gendata/__init__.py). The core is entered without the interpreter lock, so
// Python threads run on while one of them waits for its turn there.
#include <fcntl.h>
#include <unistd.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "gendata/gendata.h"

namespace py = pybind11;

namespace {

// From `--seed FILE`: one byte more than gendata writes tells a longer file.
constexpr std::size_t SeedReadLimit = gendata::file_size + 1;

const std::string LastIndex = std::to_string(gendata::readings - 1);
const std::string ReadingExpected =
    "expected a clock reading \"HH:MM:SS.hh\" (str) or its index 0 ... " + LastIndex + " (int)";

// A data set with its samples as read-only arrays, made when first asked for.
struct PyDataSet {
  gendata::DataSet set;
  std::optional<py::array_t<double>> x;
  std::optional<py::array_t<double>> y;
};

py::array_t<double> read_only_array(const std::array<double, gendata::sample_count>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()), values.data());
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

[[noreturn]] void raise_os_error(const py::object& path) {
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, path.ptr());
  throw py::error_already_set();
}

// The file bytes at `path`, put in place only whole: written to a new file beside it
// (created exclusively, so never through a planted link), made durable, then renamed
// over it, so that a crash leaves the old file or the new one, never an empty one.
void write_file(const py::object& path_like, const std::string& bytes) {
  const py::object path = py::module_::import("os").attr("fsdecode")(path_like);
  const std::string target = path.cast<std::string>();
  std::random_device entropy;
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temporary = target + ".tmp" + std::to_string(entropy());
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) raise_os_error(path);
  }
  if (fd < 0) raise_os_error(path);
  // Ends the call with `reason`, the temporary file removed (closed first when `open`).
  const auto abandon = [&](int reason, bool open) {
    if (open) ::close(fd);
    ::unlink(temporary.c_str());
    errno = reason;
    raise_os_error(path);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) abandon(n == 0 ? EIO : errno, true);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) abandon(errno, true);
  if (::close(fd) != 0 || ::rename(temporary.c_str(), target.c_str()) != 0) abandon(errno, false);
}

PyDataSet dataset_of(const py::object& reading) {
  if (py::isinstance<py::str>(reading)) {
    const std::string text = reading.cast<std::string>();
    py::gil_scoped_release unlocked;
    return {gendata::dataset(text), {}, {}};
  }
  if (!py::isinstance<py::bool_>(reading) && PyIndex_Check(reading.ptr())) {
    const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(reading.ptr()));
    if (!index) throw py::error_already_set();
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0) {
      throw py::value_error("expected a reading index from 0 to " + LastIndex + ", got " +
                            py::repr(index).cast<std::string>());
    }
    py::gil_scoped_release unlocked;
    return {gendata::dataset(value), {}, {}};
  }
  throw py::type_error(ReadingExpected + ", got " +
                       py::str(reading.get_type().attr("__name__")).cast<std::string>());
}

std::string seed_of(const py::object& data) {
  std::string bytes;
  if (py::isinstance<py::str>(data) || py::hasattr(data, "__fspath__")) {
    const py::object file = py::module_::import("io").attr("open")(data, "rb");
    try {
      bytes = file.attr("read")(SeedReadLimit).cast<std::string>();
    } catch (...) {
      file.attr("close")();
      throw;
    }
    file.attr("close")();
  } else if (PyObject_CheckBuffer(data.ptr())) {
    Py_buffer view;
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    bytes.assign(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
    PyBuffer_Release(&view);
  } else {
    throw py::type_error("expected a file's bytes (bytes-like) or its path (str or os.PathLike), got " +
                         py::str(data.get_type().attr("__name__")).cast<std::string>());
  }
  gendata::Finding found;
  {
    py::gil_scoped_release unlocked;
    found = gendata::find_reading(bytes);
  }
  if (!found.reading) throw py::value_error(found.reason);
  return *found.reading;
}

using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;

// An array-like of numbers as one-dimensional float64 values.
Values values_of(const py::object& values, const char* name) {
  Values array = Values::ensure(values);
  if (!array) {
    throw py::type_error(std::string("expected ") + name + " to be an array-like of numbers, got " +
                         py::str(values.get_type().attr("__name__")).cast<std::string>());
  }
  if (array.ndim() != 1) {
    throw py::value_error(std::string("expected ") + name + " to be one-dimensional, got " +
                          std::to_string(array.ndim()) + " dimensions");
  }
  return array;
}

std::span<const double> span_of(const Values& array) {
  return {array.data(), static_cast<std::size_t>(array.size())};
}

gendata::Certified certify_of(const py::object& x, const py::object& y) {
  const Values xs = values_of(x, "x");
  const Values ys = values_of(y, "y");
  // The signal handlers (Ctrl-C) run at each of certify's checks, about every tenth of a
  // second of work; one that raises (KeyboardInterrupt) stops it with that exception.
  const std::function<bool()> interrupted = [] {
    const py::gil_scoped_acquire held;
    return PyErr_CheckSignals() != 0;
  };
  try {
    const py::gil_scoped_release unlocked;
    return gendata::certify(span_of(xs), span_of(ys), interrupted);
  } catch (const gendata::Interrupted&) {
    throw py::error_already_set();
  }
}

std::string strd_of(const py::object& x, const py::object& y, const std::string& name) {
  const Values xs = values_of(x, "x");
  const Values ys = values_of(y, "y");
  py::gil_scoped_release unlocked;
  return gendata::strd(span_of(xs), span_of(ys), name);
}

}  // namespace

PYBIND11_MODULE(_gendata, m) {
  m.doc() = R"(gendata's data sets in process, byte for byte what the gendata program writes.

A clock reading "HH:MM:SS.hh" (hours 00-23, minutes 00-59, seconds 00-59,
hundredths 00-99), or its index ((h*60 + m)*60 + s)*100 + hh from 0 to
READINGS - 1, names one data set: what `GENDATA_CLOCK=HH:MM:SS.hh gendata` prints
and writes. Each is computed by the program's own synthesis, in memory: no
process, no file, no environment entry.

    dataset(reading)   the data set: .reading, .x, .y, .variance, .expectation,
                       .report, .tobytes(), .tofile(path)
    seed(data)         the reading that wrote a file (its bytes or its path)
    certify(x, y)      the certified least-squares answer for any x, y
    strd(x, y, name)   the reference-problem text of dtaview --strd
    READINGS           8_640_000, the number of clock readings

Safe from several threads at once; a call leaves the floating-point
environment, the signal handlers and the standard streams as it found them.)";

  m.attr("READINGS") = gendata::readings;

  py::class_<PyDataSet>(m, "DataSet", R"(The data set of one clock reading (made by dataset()).

reading      the reading, "HH:MM:SS.hh"
x, y         the 41 samples, read-only numpy float64 arrays of shape (41,)
variance     the variance of the 41 relative errors (float)
expectation  their mean (float)
report       the two lines gendata prints, CR LF ended (bytes)
tobytes()    the 656 bytes of TEST.DTA
tofile(path) writes those bytes to path)")
      .def_property_readonly("reading", [](const PyDataSet& d) { return d.set.reading; },
                             "The clock reading, \"HH:MM:SS.hh\".")
      .def_property_readonly(
          "x",
          [](PyDataSet& d) {
            if (!d.x) d.x = read_only_array(d.set.x);
            return *d.x;
          },
          "The 41 abscissae, -10 to 10 in steps of 0.5 (read-only float64 array).")
      .def_property_readonly(
          "y",
          [](PyDataSet& d) {
            if (!d.y) d.y = read_only_array(d.set.y);
            return *d.y;
          },
          "The 41 noisy ordinates (read-only float64 array).")
      .def_property_readonly("variance", [](const PyDataSet& d) { return d.set.variance; },
                             "The variance of the 41 relative errors, as gendata reports it.")
      .def_property_readonly("expectation", [](const PyDataSet& d) { return d.set.expectation; },
                             "The mean of the 41 relative errors, as gendata reports it.")
      .def_property_readonly("report", [](const PyDataSet& d) { return py::bytes(d.set.report); },
                             "The two report lines exactly as gendata prints them, CR LF ended.")
      .def("tobytes", [](const PyDataSet& d) { return py::bytes(d.set.file); },
           "The 656 bytes of TEST.DTA: 41 records of two little-endian doubles (x, y).")
      .def("tofile", [](const PyDataSet& d, const py::object& path) { write_file(path, d.set.file); },
           py::arg("path"),
           "Writes the 656 bytes of TEST.DTA to path (str or os.PathLike), replacing the file\n"
           "there only once all of them are written.")
      .def("__repr__", [](const PyDataSet& d) { return "gendata.DataSet('" + d.set.reading + "')"; });

  m.def("dataset", &dataset_of, py::arg("reading"),
        R"(The data set of a clock reading.

reading: "HH:MM:SS.hh" (str) or its index 0 ... READINGS - 1 (int).
Returns a DataSet. ValueError for a malformed or out-of-range reading,
TypeError for any other type.)");

  py::class_<gendata::Certified>(m, "Certified", R"(The certified least-squares fit of y = b1 * arctan(x / b2), b2 > 0 (made by certify()).

b1, b2     the estimates
sd1, sd2   their standard deviations
rss        the residual sum of squares
rsd        the residual standard deviation, sqrt(rss / dof)
dof, n     the degrees of freedom (n - 2) and the number of records

Each float is the double nearest the value certified to 11 significant digits.)")
      .def_readonly("b1", &gendata::Certified::b1, "The certified amplitude b1.")
      .def_readonly("b2", &gendata::Certified::b2, "The certified width b2 (> 0).")
      .def_readonly("sd1", &gendata::Certified::sd1, "The standard deviation of b1.")
      .def_readonly("sd2", &gendata::Certified::sd2, "The standard deviation of b2.")
      .def_readonly("rss", &gendata::Certified::rss, "The residual sum of squares.")
      .def_readonly("rsd", &gendata::Certified::rsd, "The residual standard deviation, sqrt(rss / dof).")
      .def_readonly("dof", &gendata::Certified::dof, "The degrees of freedom, n - 2.")
      .def_readonly("n", &gendata::Certified::n, "The number of records.")
      .def("__repr__", [](const gendata::Certified& c) {
        return "gendata.Certified(b1=" + py::repr(py::float_(c.b1)).cast<std::string>() +
               ", b2=" + py::repr(py::float_(c.b2)).cast<std::string>() + ", n=" + std::to_string(c.n) + ")";
      });

  m.def("certify", &certify_of, py::arg("x"), py::arg("y"),
        R"(The certified least-squares fit of y = b1 * arctan(x / b2), b2 > 0.

x, y: array-likes of numbers of equal length (3 ... 100 000, all finite).
Returns a Certified: .b1, .b2, .sd1, .sd2, .rss, .rsd (the doubles nearest
the certified values), .dof, .n. ValueError, saying why, in each case
`dtaview --strd` refuses: lengths that differ, too few or too many records,
a value that is not finite, every x or every y 0, one size of x only, no
minimum with b2 > 0. TypeError when x or y is not an array-like of numbers.)");

  m.def("strd", &strd_of, py::arg("x"), py::arg("y"), py::arg("name") = "TEST.DTA",
        R"(The reference-problem text of `dtaview --strd` for x, y: the same layout and digits.

name: shown in the header as dtaview shows a file's name. When x, y are the
records of a gendata run, the text names its clock reading. Refuses as
certify() does (ValueError, TypeError).)");

  m.def("seed", &seed_of, py::arg("data"),
        R"(The clock reading that wrote a data file, as "HH:MM:SS.hh".

data: the file's bytes (any bytes-like object) or its path (str or os.PathLike).
ValueError, saying which record differs, is missing or should not be there,
when no reading gives exactly these bytes.)");
}
