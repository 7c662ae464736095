// gendata._gendata: the library for Python (pybind11), re-exported by the package
// gendata (gendata/__init__.py). Every call into the library is made without the
// interpreter lock, so Python threads run on meanwhile, and compute in the core at once;
// datasets() spreads its readings over threads of its own.
#include <fcntl.h>
#include <unistd.h>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "gendata/gendata.h"

namespace py = pybind11;

namespace {

// The largest accepted index as text for the messages: 8,640,000 readings give "8639999". It
// stands before ReadingExpected, which is built from it when the module loads.
const std::string LastIndex = std::to_string(gendata::readings - 1);
const std::string ReadingExpected =
    "expected a clock reading \"HH:MM:SS.hh\" (str) or its index 0 ... " + LastIndex + " (int)";

// The bare name of the value's exact type, without its module: 1.5 gives "float", a NumPy double
// "float64". It is used only to word refusals.
std::string type_name(const py::handle& value) {
  return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

// ---- Readings --------------------------------------------------------------------

// The index of a reading: a str "HH:MM:SS.hh" or an integer (anything with __index__
// but a bool, Python's or NumPy's). ValueError for a malformed or out-of-range one,
// TypeError for any other type.
long index_of(const py::handle& reading) {
  // A str goes to the library's own parser, so the accepted spelling is decided in one place.
  // Everything after this branch deals with integers.
  if (py::isinstance<py::str>(reading)) {
    // Lone surrogates pass through as bytes, so that they are shown as refused.
    const py::bytes text = py::reinterpret_steal<py::bytes>(
        PyUnicode_AsEncodedString(reading.ptr(), "utf-8", "surrogatepass"));
    // An empty handle means the encoder failed and left a Python exception set; error_already_set
    // carries that one on unchanged.
    if (!text) throw py::error_already_set();
    return gendata::reading_index(std::string(text));
  }
  static const py::object numpy_bool = py::module_::import("numpy").attr("bool_");
  // Python's bool is a subclass of int and would pass PyIndex_Check, so without this test True
  // would name the reading of index 1.
  const bool is_bool = py::isinstance<py::bool_>(reading) || py::isinstance(reading, numpy_bool);
  if (is_bool || !PyIndex_Check(reading.ptr())) throw py::type_error(ReadingExpected + ", got " + type_name(reading));
  const py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(reading.ptr()));
  if (!index) throw py::error_already_set();
  int overflow = 0;
  // An integer too large for a long sets overflow to 1 or -1 and raises nothing, so 10**30 reaches
  // the range test below and gets the same ValueError as 8640000. The message shows the Python
  // integer itself, not the truncated C value.
  const long value = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
  if (overflow != 0 || value < 0 || value >= gendata::readings) {
    throw py::value_error("expected a reading index from 0 to " + LastIndex + ", got " +
                          py::repr(index).cast<std::string>());
  }
  return value;
}

// The indices of many readings: a range, a NumPy array of integers, or any iterable
// of readings (not a str: a reading is one).
std::vector<long> indices_of(const py::object& readings) {
  std::vector<long> indices;
  // A str is iterable too, and would otherwise be taken apart into single characters, each refused
  // with a message about a reading nobody gave.
  if (py::isinstance<py::str>(readings) || !py::hasattr(readings, "__iter__")) {
    throw py::type_error("expected an iterable of clock readings (str) or indices (int), got " +
                         type_name(readings));
  }
  if (py::isinstance<py::array>(readings)) {
    const py::array array = readings.cast<py::array>();
    const char kind = array.dtype().kind();
    // The dtype decides here, before any element is looked at. An empty list gives no indices, but
    // numpy.array([]) is float64 and is refused even though it holds nothing.
    if (kind != 'i' && kind != 'u') {
      throw py::type_error("expected an array of integer indices, got dtype " + py::str(array.dtype()).cast<std::string>());
    }
    // Iterating a two-dimensional array yields rows rather than numbers, and a zero-dimensional
    // one cannot be iterated at all, so both are refused here with the count of dimensions.
    if (array.ndim() != 1) {
      throw py::value_error("expected a one-dimensional array of indices, got " + std::to_string(array.ndim()) +
                            " dimensions");
    }
  }
  // The length only saves reallocations. A generator has none, and its vector simply grows as the
  // readings arrive.
  if (py::hasattr(readings, "__len__")) indices.reserve(py::len(readings));
  // Each element passes the same checks as a single reading, and the first bad one ends the loop
  // by its exception. Strings and integers may be mixed in one list.
  for (const py::handle reading : readings) indices.push_back(index_of(reading));
  return indices;
}

// ---- Data sets -------------------------------------------------------------------

// A data set with its samples as read-only arrays, made when first asked for.
struct PyDataSet {
  gendata::DataSet set;
  // Empty until the property is first read; afterwards it holds one reference to the array, and
  // later reads hand out that same object.
  std::optional<py::array_t<double>> x;
  std::optional<py::array_t<double>> y;
};

// The reading is turned into an index while the interpreter lock is held, since that step handles
// Python objects. Only then is the lock released for the synthesis. The two empty optionals touch
// no Python object, so building the result without the lock is allowed.
PyDataSet dataset_of(const py::object& reading) {
  const long index = index_of(reading);
  py::gil_scoped_release unlocked;
  return {gendata::dataset(index), {}, {}};
}

// With no owner given, the array constructor copies the values, so the array stays valid after its
// data set is gone. Clearing the write flag keeps a caller from changing the cached samples, which
// equality and pickling take to follow from the index alone.
py::array_t<double> read_only_array(const std::array<double, gendata::sample_count>& values) {
  py::array_t<double> array(static_cast<py::ssize_t>(values.size()), values.data());
  array.attr("setflags")(py::arg("write") = false);
  return array;
}

// The data sets of `indices` into rows of x and y, on `jobs` threads (at most one a
// row): each takes the next row not yet taken. The first exception of any ends the
// call once all have stopped.
void fill_rows(const std::vector<long>& indices, double* x, double* y, std::size_t jobs) {
  // The one place rows are handed out. Each increment gives a row to exactly one thread, so the
  // threads write to separate parts of x and y and need no lock. With 41 samples a row, row 2
  // fills elements 82 to 122.
  std::atomic<std::size_t> next{0};
  // Not atomic itself: only the thread that turns failed from false to true writes it, and it is
  // read after every join, when no writer is left.
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
  // Runs without the interpreter lock, on the new threads and on the calling one, so it must not
  // touch a Python object. It catches everything because an exception that leaves a thread's
  // function ends the process.
  const auto work = [&] {
    try {
      // A failure elsewhere is noticed between rows: the row in hand is finished, and no further
      // one is started. Counting past the end does no harm, as such a row number fails the first
      // test.
      for (std::size_t row = next++; row < indices.size() && !failed; row = next++) {
        const gendata::DataSet set = gendata::dataset(indices[row]);
        std::copy(set.x.begin(), set.x.end(), x + row * gendata::sample_count);
        std::copy(set.y.begin(), set.y.end(), y + row * gendata::sample_count);
      }
    } catch (...) {
      if (!failed.exchange(true)) failure = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  try {
    // Counting starts at 1 because the calling thread works as well: jobs = 4 makes three new
    // threads, and jobs = 1 makes none.
    for (std::size_t i = 1; i < jobs; ++i) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those made, and this one, take every row.
  }
  work();
  // The threads use this function's locals by reference, so all must have ended before it returns
  // or throws. The joins also make the read of failure below well ordered.
  for (std::thread& t : threads) t.join();
  if (failure) std::rethrow_exception(failure);
}

// The threads for `rows` rows: `jobs` (a positive int; None: one for each processor),
// at most one a row.
std::size_t jobs_of(const py::object& jobs, std::size_t rows) {
  // hardware_concurrency() may return 0 when the number is not known; that counts as one thread.
  std::size_t count = std::max(1u, std::thread::hardware_concurrency());
  if (!jobs.is_none()) {
    // True would pass as the integer 1, so a bool is refused by its type, as it is for a reading.
    if (py::isinstance<py::bool_>(jobs) || !PyIndex_Check(jobs.ptr())) {
      throw py::type_error("expected jobs to be a positive int or None, got " + type_name(jobs));
    }
    const py::int_ given = py::reinterpret_steal<py::int_>(PyNumber_Index(jobs.ptr()));
    if (!given) throw py::error_already_set();
    // The comparison is made between Python integers, so a number of any size is judged correctly
    // before anything is converted to a C type.
    if (given < py::int_(1)) throw py::value_error("expected jobs to be a positive int or None, got " + py::repr(given).cast<std::string>());
    // More threads than rows would have nothing to do, however many are asked for.
    const py::int_ most(std::max<std::size_t>(rows, 1));
    // The cast is reached only when the number is no larger than the rows (or 1), so it cannot
    // overflow. For 3 rows, jobs = 10**30 gives 3 and jobs = 2 gives 2.
    count = given > most ? rows : given.cast<std::size_t>();
  }
  // With no rows the minimum is 0, which is raised to 1: the calling thread then runs the loop
  // once and finds nothing to take.
  return std::max<std::size_t>(1, std::min(count, rows));
}

// All work on Python objects, the checks, the allocation and the fetching of the data pointers, is
// done before the lock is released. The threads then see only plain C++ values and raw memory.
py::tuple datasets_of(const py::object& readings, const py::object& jobs) {
  const std::vector<long> indices = indices_of(readings);
  const auto rows = static_cast<py::ssize_t>(indices.size());
  const auto columns = static_cast<py::ssize_t>(gendata::sample_count);
  // The new arrays hold no set values yet; fill_rows writes every row, or throws, in which case
  // both arrays are dropped and never reach the caller. No readings give arrays of shape (0, 41).
  py::array_t<double> x({rows, columns});
  py::array_t<double> y({rows, columns});
  const std::size_t threads = jobs_of(jobs, indices.size());
  double* xs = x.mutable_data();
  double* ys = y.mutable_data();
  {
    // The inner block ends the release before make_tuple, which needs the interpreter lock again.
    // An exception from fill_rows takes the lock back in the same way while it unwinds.
    py::gil_scoped_release unlocked;
    fill_rows(indices, xs, ys, threads);
  }
  return py::make_tuple(x, y);
}

// ---- Files -----------------------------------------------------------------------

// An os.PathLike, str or bytes path as the bytes the system takes (os.fsencode).
std::string path_bytes(const py::object& path) {
  // The cast copies the bytes as they are, a NUL included, which is what lets tofile() look for
  // one. strd_of() uses this for the name it shows.
  return py::module_::import("os").attr("fsencode")(path).cast<std::string>();
}

// The file bytes at `path` through the library's one safe write; its refusals as
// OSError (errno, what failed and why, the path as given), a NUL in the path as
// ValueError.
void tofile(const PyDataSet& d, const py::object& path) {
  // Resolves a path object once, to a str or bytes; anything else raises TypeError here. The
  // original object is kept for the error message.
  const py::object given = py::module_::import("os").attr("fspath")(path);
  const std::string target = path_bytes(given);
  // A system call reads a path only up to its first NUL, so "a\0b" would name the file "a"
  // instead.
  if (target.find('\0') != std::string::npos) throw py::value_error("embedded null byte in the path");
  try {
    // Declared inside the try block, so that unwinding has taken the lock back by the time the
    // handler below starts to make Python objects.
    py::gil_scoped_release unlocked;
    gendata::write_file(target, d.set.file);
  } catch (const gendata::FileError& e) {
    const std::string text = e.step() + " (" + e.code().message() + ")";
    // Called with an error number, OSError makes the fitting subclass: EACCES gives
    // PermissionError, EISDIR gives IsADirectoryError. The exception is therefore set below under
    // the type of the object made, not as plain OSError.
    const py::object error = py::handle(PyExc_OSError)(e.code().value(), text, path);
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
  }
}

// Gathers the bytes, from a file or a buffer, into a string of its own, then searches for the
// reading without the interpreter lock. A str is always taken as a path, never as contents; a
// bytes object is always contents.
std::string seed_of(const py::object& data) {
  std::string bytes;
  if (py::isinstance<py::str>(data) || py::hasattr(data, "__fspath__")) {
    const py::object file = py::module_::import("io").attr("open")(data, "rb");
    try {
      // Reads no more than the library's limit, so a very large file or an endless device cannot
      // fill the memory.
      bytes = file.attr("read")(gendata::find_reading_limit).cast<std::string>();
    } catch (...) {
      // Closes the file on the way out when the read or the conversion fails, then passes the
      // first exception on.
      file.attr("close")();
      throw;
    }
    file.attr("close")();
  } else if (PyObject_CheckBuffer(data.ptr())) {
    Py_buffer view;
    // PyBUF_SIMPLE asks for one unbroken run of bytes, so an exporter that cannot give that, such
    // as a memoryview with a step, raises its own error.
    if (PyObject_GetBuffer(data.ptr(), &view, PyBUF_SIMPLE) != 0) throw py::error_already_set();
    // Copied before the buffer is released: the search runs without the lock, when another thread
    // could change or free the owner's memory.
    bytes.assign(static_cast<const char*>(view.buf), static_cast<std::size_t>(view.len));
    PyBuffer_Release(&view);
  } else {
    throw py::type_error("expected a file's bytes (bytes-like) or its path (str or os.PathLike), got " +
                         type_name(data));
  }
  gendata::Finding found;
  {
    py::gil_scoped_release unlocked;
    found = gendata::find_reading(bytes);
  }
  // With no matching reading, the library's reason becomes the text of the ValueError; otherwise
  // the optional is known to be filled on the next line.
  if (!found.reading) throw py::value_error(found.reason);
  return *found.reading;
}

// ---- Values to fit -----------------------------------------------------------------

using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The name is that of the Python argument, "x" or "y", so that the message says which of the two
// was refused.
[[noreturn]] void refuse_values(const char* name, const std::string& got) {
  throw py::type_error(std::string("expected ") + name + " to be an array-like of real numbers, got " + got);
}

// An array-like of real numbers (bool, integers, floats; an object array of Python
// numbers) as one-dimensional float64 values. A masked array, complex numbers, text and
// other objects are refused: none has a value to fit that float64 keeps.
Values values_of(const py::object& values, const char* name) {
  const py::module_ numpy = py::module_::import("numpy");
  // This must come before asarray, which drops the mask and would turn the hidden entries into
  // ordinary values to fit.
  if (py::isinstance(values, numpy.attr("ma").attr("MaskedArray"))) refuse_values(name, "a masked array");
  const py::array array = numpy.attr("asarray")(values);
  const char kind = array.dtype().kind();
  if (kind == 'O') {
    const py::object real = py::module_::import("numbers").attr("Real");
    // An object array may hold anything, so each element is tested. A Fraction counts as Real and
    // passes; None, a complex number or a Decimal does not.
    for (const py::handle item : array.attr("flat")) {
      if (!py::isinstance(item, real)) refuse_values(name, "an element of type " + type_name(item));
    }
  } else if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f') {
    refuse_values(name, type_name(values) + " of dtype " + py::str(array.dtype()).cast<std::string>());
  }
  // Conversion follows the checks of kind because forcecast takes nearly anything: 1+2j would lose
  // its imaginary part. The result is contiguous float64, as span_of() needs.
  Values doubles = Values::ensure(array);
  if (!doubles) throw py::error_already_set();
  // A single number such as 5 becomes an array of zero dimensions and is refused here, as a matrix
  // is.
  if (doubles.ndim() != 1) {
    throw py::value_error(std::string("expected ") + name + " to be one-dimensional, got " +
                          std::to_string(doubles.ndim()) + " dimensions");
  }
  return doubles;
}

// A view, not a copy: the array must outlive the span. The callers keep theirs as locals for the
// whole library call.
std::span<const double> span_of(const Values& array) {
  return {array.data(), static_cast<std::size_t>(array.size())};
}

// The library's refusal of a value that is not finite says its record; Python's
// says its index, as y[22].
[[noreturn]] void refuse_fit(const std::invalid_argument& refused, const Values& xs, const Values& ys) {
  // Shared by certify_of() and strd_of(). It runs with the interpreter lock held again, and always
  // ends in a ValueError.
  const std::string reason = refused.what();
  // The wording of the library's message decides the path, so a change to that text must be
  // matched here. Any other refusal keeps its reason word for word.
  if (reason.rfind("record ", 0) == 0 && reason.find("not finite") != std::string::npos) {
    for (py::ssize_t i = 0; i < xs.size(); ++i) {
      // x is looked at before y at each index, and the lowest index wins: with y[2] and x[3] both
      // infinite, y[2] is named.
      for (const auto& [name, values] : {std::pair{"x", &xs}, std::pair{"y", &ys}}) {
        const double v = values->at(i);
        if (!std::isfinite(v)) {
          throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] holds a value that is not finite (" +
                                py::repr(py::float_(v)).cast<std::string>() + ")");
        }
      }
    }
  }
  throw py::value_error(reason);
}

// Both arrays are converted and checked first; the fit then runs without the lock on spans over
// them. Each of the two exceptions caught has its own way back to Python.
gendata::Certified certify_of(const py::object& x, const py::object& y) {
  const Values xs = values_of(x, "x");
  const Values ys = values_of(y, "y");
  // The signal handlers (Ctrl-C) run at each of certify's checks, about every tenth of a
  // second of work; one that raises (KeyboardInterrupt) stops it with that exception.
  const std::function<bool()> interrupted = [] {
    // certify() runs with the lock released, so the callback takes it for the length of the check
    // and gives it back on return.
    const py::gil_scoped_acquire held;
    // A nonzero result means a handler raised, and its exception stays set for this thread. Python
    // runs handlers in the main thread only; on another thread the check returns 0.
    return PyErr_CheckSignals() != 0;
  };
  try {
    const py::gil_scoped_release unlocked;
    return gendata::certify(span_of(xs), span_of(ys), interrupted);
  } catch (const gendata::Interrupted&) {
    // Interrupted itself carries nothing to Python: the exception to raise is the one that the
    // callback left set.
    throw py::error_already_set();
  } catch (const std::invalid_argument& refused) {
    refuse_fit(refused, xs, ys);
  }
}

// Takes x and y through the same checks as certify_of(), so both refuse the same types and shapes
// in the same words. The name may be a str, bytes or a path object.
std::string strd_of(const py::object& x, const py::object& y, const py::object& name) {
  const Values xs = values_of(x, "x");
  const Values ys = values_of(y, "y");
  const std::string shown = path_bytes(name);
  try {
    py::gil_scoped_release unlocked;
    return gendata::strd(span_of(xs), span_of(ys), shown);
  } catch (const std::invalid_argument& refused) {
    refuse_fit(refused, xs, ys);
  }
}

// ---- Definitions -------------------------------------------------------------------

constexpr const char* ModuleDoc = R"(gendata's data sets in process, byte for byte what the gendata program writes.

A clock reading "HH:MM:SS.hh" (hours 00-23, minutes 00-59, seconds 00-59,
hundredths 00-99), or its index ((h*60 + m)*60 + s)*100 + hh from 0 to
READINGS - 1, names one data set: what `GENDATA_CLOCK=HH:MM:SS.hh gendata` prints
and writes. Each is computed by the program's own synthesis, in memory: no
process, no file, no environment entry.

    dataset(reading)   the data set: .reading, .index, .x, .y, .variance,
                       .expectation, .report, .tobytes(), .tofile(path)
    datasets(readings) the samples of many readings: (x, y), each (N, 41)
    seed(data)         the reading that wrote a file (its bytes or its path)
    certify(x, y)      the certified least-squares answer for any x, y
    strd(x, y, name)   the reference-problem text of dtaview --strd
    read_strd(file)    a file of the reference layout, read
    lre(estimate, certified, digits=11)
                       the log relative error: the digits that agree
    assess(fit, readings, starts=(1, 2), jobs=None)
                       a fitter run over many readings, judged by LRE
    READINGS           8_640_000, the number of clock readings

`python -m gendata` does the same from the command line. Safe from several
threads at once; a call leaves the floating-point environment, the signal
handlers and the standard streams as it found them.)";

void define_dataset(py::module_& m) {
  py::class_<PyDataSet>(m, "DataSet", R"(The data set of one clock reading: DataSet(reading) is dataset(reading).

reading      the reading, "HH:MM:SS.hh"
index        its index, 0 ... READINGS - 1
x, y         the 41 samples, read-only numpy float64 arrays of shape (41,)
variance     the variance of the 41 relative errors (float)
expectation  their mean (float)
report       the two lines gendata prints, CR LF ended (bytes)
tobytes()    the 656 bytes of TEST.DTA
tofile(path) writes those bytes to path

Two data sets are equal when their readings are (and hash alike); a data set
pickles and copies as its reading, and repr() gives the call that makes it.)")
      .def(py::init(&dataset_of), py::arg("reading"))
      .def_property_readonly("reading", [](const PyDataSet& d) { return d.set.reading; },
                             "The clock reading, \"HH:MM:SS.hh\".")
      .def_property_readonly("index", [](const PyDataSet& d) { return d.set.index; },
                             "The reading's index, 0 ... READINGS - 1.")
      .def_property_readonly(
          "x",
          [](PyDataSet& d) {
            // The getter takes the data set as non-const because the first read fills the cache.
            // From then on d.x is d.x holds in Python.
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
      .def("tofile", &tofile, py::arg("path"),
           R"(Writes the 656 bytes of TEST.DTA to path (str, bytes or os.PathLike).

Through a new file beside it, created exclusively and renamed over path once
all of it is written and synced, with the mode of the file it replaces. Only a
regular file is replaced: OSError for a directory, symbolic link, device, FIFO
or socket at path, and as the system says for a step it refuses (the new file
removed); ValueError for a NUL in the path.)")
      .def("__eq__", [](const PyDataSet& a, const py::object& b) -> py::object {
        // NotImplemented lets Python try the other operand and then fall back to identity, so
        // comparing with an int gives False and not an exception.
        if (!py::isinstance<PyDataSet>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        // The index settles the whole content, so the samples need no comparing. __hash__ is built
        // from the same index, as equal objects must hash alike.
        return py::bool_(a.set.index == b.cast<const PyDataSet&>().set.index);
      })
      .def("__hash__", [](const PyDataSet& d) { return py::hash(py::make_tuple("gendata.DataSet", d.set.index)); })
      .def("__repr__", [](const PyDataSet& d) { return "gendata.DataSet('" + d.set.reading + "')"; })
      // Pickled, at every protocol, as the call that makes it again.
      .def("__reduce__", [](const py::object& self) {
        // Only the index is stored, so index 0 pickles as DataSet and (0,), and unpickling
        // computes the samples again. Taking the type from the object avoids naming the class
        // here.
        return py::make_tuple(py::type::of(self), py::make_tuple(self.cast<const PyDataSet&>().set.index));
      });
}

// A Certified's fields, in the order its constructor and repr() take them.
constexpr const char* CertifiedFields[] = {"b1", "b2", "sd1", "sd2", "correlation", "cov12",
                                           "rss", "rsd", "dof", "n"};

// The single list behind equality, hash, repr() and pickling. Its order must stay that of
// CertifiedFields and of certified_of's parameters; a new field has to be added to all three.
py::tuple fields_of(const gendata::Certified& c) {
  return py::make_tuple(c.b1, c.b2, c.sd1, c.sd2, c.correlation, c.cov12, c.rss, c.rsd, c.dof, c.n);
}

// The parameters follow CertifiedFields, while the braces follow the order in which Certified
// takes its values: rss to n come before correlation and cov12. Most are doubles, so a swapped
// pair would compile without complaint.
gendata::Certified certified_of(double b1, double b2, double sd1, double sd2, double correlation, double cov12,
                                double rss, double rsd, long dof, long n) {
  return {b1, b2, sd1, sd2, rss, rsd, dof, n, correlation, cov12};
}

std::string certified_repr(const gendata::Certified& c) {
  const py::tuple fields = fields_of(c);
  std::string text = "gendata.Certified(";
  // Pairs names and values by position, so fields_of() must return as many entries as there are
  // names. Python's repr of a float reads back as the same double, so the text loses no digit.
  for (std::size_t i = 0; i < std::size(CertifiedFields); ++i) {
    text += std::string(i ? ", " : "") + CertifiedFields[i] + "=" + py::repr(fields[i]).cast<std::string>();
  }
  return text + ")";
}

// A symmetric 2x2 matrix from its diagonal a, d and the shared entry b: matrix(1, 0.5, 1) is [[1,
// 0.5], [0.5, 1]]. Each call makes a new array, so a caller may change it freely.
py::array_t<double> matrix(double a, double b, double d) {
  py::array_t<double> m({2, 2});
  auto v = m.mutable_unchecked<2>();
  v(0, 0) = a;
  v(0, 1) = v(1, 0) = b;
  v(1, 1) = d;
  return m;
}

// The constructor takes keywords only, which keeps ten numbers from being mixed up by position. A
// pickle passes its arguments by position, so __reduce__ names a helper function in the package
// instead of the class.
void define_certified(py::module_& m) {
  py::class_<gendata::Certified>(m, "Certified", R"(The certified least-squares fit of y = b1 * arctan(x / b2), b2 > 0 (made by certify()).

b1, b2       the estimates
sd1, sd2     their standard deviations
correlation  the correlation of the estimates
cov12        their covariance, correlation * sd1 * sd2
cov, corr    the 2x2 covariance matrix (J^T J)^-1 * rss / dof (its diagonal
             sd1**2, sd2**2) and correlation matrix, as numpy arrays
rss          the residual sum of squares
rsd          the residual standard deviation, sqrt(rss / dof)
dof, n       the degrees of freedom (n - 2) and the number of records

b1 ... rsd are the doubles nearest the values certified to 11 significant
digits, the correlation the double nearest it, cov12 and the entries of cov
within a relative 1e-15 of the exact ones.
Equal (and hashed alike) when every field is; pickles and copies; repr() gives
the call that makes it again.)")
      .def(py::init(&certified_of), py::kw_only(), py::arg("b1"), py::arg("b2"), py::arg("sd1"), py::arg("sd2"),
           py::arg("correlation"), py::arg("cov12"), py::arg("rss"), py::arg("rsd"), py::arg("dof"), py::arg("n"))
      .def_readonly("b1", &gendata::Certified::b1, "The certified amplitude b1.")
      .def_readonly("b2", &gendata::Certified::b2, "The certified width b2 (> 0).")
      .def_readonly("sd1", &gendata::Certified::sd1, "The standard deviation of b1.")
      .def_readonly("sd2", &gendata::Certified::sd2, "The standard deviation of b2.")
      .def_readonly("correlation", &gendata::Certified::correlation, "The correlation of the estimates of b1 and b2.")
      .def_readonly("cov12", &gendata::Certified::cov12, "The covariance of b1 and b2, correlation * sd1 * sd2.")
      .def_readonly("rss", &gendata::Certified::rss, "The residual sum of squares.")
      .def_readonly("rsd", &gendata::Certified::rsd, "The residual standard deviation, sqrt(rss / dof).")
      .def_readonly("dof", &gendata::Certified::dof, "The degrees of freedom, n - 2.")
      .def_readonly("n", &gendata::Certified::n, "The number of records.")
      .def_property_readonly(
          "cov", [](const gendata::Certified& c) { return matrix(c.sd1 * c.sd1, c.cov12, c.sd2 * c.sd2); },
          "The covariance matrix of (b1, b2), [[sd1**2, cov12], [cov12, sd2**2]] (a new float64 array).")
      .def_property_readonly(
          "corr", [](const gendata::Certified& c) { return matrix(1, c.correlation, 1); },
          "The correlation matrix of (b1, b2), [[1, correlation], [correlation, 1]] (a new float64 array).")
      .def("__eq__", [](const gendata::Certified& a, const py::object& b) -> py::object {
        if (!py::isinstance<gendata::Certified>(b)) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        // The tuples are compared by Python, field by field. The hash is taken from the same
        // tuple, so equal objects hash alike.
        return py::bool_(fields_of(a).equal(fields_of(b.cast<const gendata::Certified&>())));
      })
      .def("__hash__", [](const gendata::Certified& c) { return py::hash(fields_of(c)); })
      .def("__repr__", &certified_repr)
      .def("__reduce__", [](const gendata::Certified& c) {
        // gendata._certified (Python's own function: pickle names it) makes it again.
        return py::make_tuple(py::module_::import("gendata").attr("_certified"), fields_of(c));
      });
}

void define_calls(py::module_& m) {
  m.def("dataset", &dataset_of, py::arg("reading"),
        R"(The data set of a clock reading.

reading: "HH:MM:SS.hh" (str) or its index 0 ... READINGS - 1 (int, or anything
with __index__ such as NumPy integers; not a bool). Returns a DataSet.
ValueError for a malformed or out-of-range reading, TypeError for any other type.)");
  // Gives the package's Python code the check and the conversion without computing a data set.
  m.def("_index", [](const py::object& reading) { return index_of(reading); }, py::arg("reading"),
        "The index of a reading as dataset() takes it; refuses as dataset() does.");
  m.def("datasets", &datasets_of, py::arg("readings"), py::arg("jobs") = py::none(),
        R"(The samples of many readings at once: (x, y), float64 arrays of shape (N, 41).

readings: an iterable of readings as dataset() takes them (a range, a list, a
NumPy integer array, ...); row i is dataset(readings[i]).x and .y. jobs: the
number of threads that compute them (None: one for each processor). Refuses as
dataset() does, for the first bad reading, before any is computed.)");
  m.def("certify", &certify_of, py::arg("x"), py::arg("y"),
        R"(The certified least-squares fit of y = b1 * arctan(x / b2), b2 > 0.

x, y: array-likes of real numbers of equal length (3 ... 100 000, all finite).
Returns a Certified: .b1, .b2, .sd1, .sd2, .rss, .rsd (the doubles nearest
the certified values), .correlation, .cov12, .cov, .corr, .dof, .n.
ValueError, saying why, in each case `dtaview --strd` refuses: lengths that
differ, too few or too many records, a value that is not finite (named by its
index, as y[22]), every x or every y 0, one size of x only, no minimum with
b2 > 0, no minimum certified within the work limit; where a certified value lies
beyond what a double holds; and for arrays that are not one-dimensional. TypeError
when x or y is not an array-like of real numbers: text, complex numbers, None,
other objects, and masked arrays (fill or compress them first). The signal
handlers run about every tenth of a second of work: Ctrl-C stops the call with
KeyboardInterrupt.)");
  m.def("strd", &strd_of, py::arg("x"), py::arg("y"), py::arg("name") = "TEST.DTA",
        R"(The reference-problem text of `dtaview --strd` for x, y: the same layout and digits.

name: shown in the header as dtaview shows a file's name (str or bytes). When
x, y are the records of a gendata run, the text names its clock reading.
Refuses as certify() does (ValueError, TypeError).)");
  m.def("seed", &seed_of, py::arg("data"),
        R"(The clock reading that wrote a data file, as "HH:MM:SS.hh".

data: the file's bytes (any bytes-like object) or its path (str or os.PathLike).
ValueError, saying which record differs, is missing or should not be there,
when no reading gives exactly these bytes.)");
}

}  // namespace

// Runs when Python imports _gendata; the name given here must be that of the extension module. The
// classes are registered before the functions that return them, so that the generated signatures
// can show their Python names.
PYBIND11_MODULE(_gendata, m) {
  m.doc() = ModuleDoc;
  m.attr("READINGS") = gendata::readings;
  m.attr("__version__") = GENDATA_VERSION;
  define_dataset(m);
  define_certified(m);
  define_calls(m);
}
