// gendata in process: the data set of any clock reading, byte for byte what the gendata
// program prints and writes for it, the clock reading that made a data file, and the
// certified least-squares answer of `dtaview --strd` for any x, y.
//
// Every data set is computed by the program's own synthesis and number text, replayed
// in memory: no process, no file, no environment entry. The calls run on any number of
// threads at once, none waiting for another (each thread replays in state of its own),
// and each leaves the calling thread's floating-point environment (control words and
// exception flags), the signal dispositions and the standard handles as it found them.
//
// Bad arguments throw std::invalid_argument, whose message says what was expected. A
// replayed run that did not end as gendata's always does would throw std::runtime_error
// (it has no input that could make it fail); std::bad_alloc as any allocation may.
#pragma once

// The interface takes std::span and C++20's library: a compile under an older standard
// stops here, not deep in the declarations below. (The pkg-config module leaves the
// standard to the compile; the CMake package asks for C++20 or later.)
#if !defined(__cplusplus) || __cplusplus < 202002L
#error "<gendata/gendata.h> needs C++20 or later: compile with -std=c++20 (or a later standard)"
#endif

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// The library's interface is all a program linking it sees.
#if defined(__GNUC__)
#define GENDATA_API __attribute__((visibility("default")))
#else
#define GENDATA_API
#endif

namespace gendata {

// Clock readings run from 00:00:00.00 to 23:59:59.99, hundredth by hundredth; a
// reading's index is ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths.
inline constexpr long readings = 8'640'000;
// A data set: 41 samples; its file TEST.DTA holds them as 41 records of two
// little-endian IEEE doubles (x, y), 656 bytes, no header.
inline constexpr std::size_t sample_count = 41;
inline constexpr std::size_t file_size = sample_count * 16;

// The index of a reading written exactly "HH:MM:SS.hh" (hours 00-23, minutes 00-59,
// seconds 00-59, hundredths 00-99: the form GENDATA_CLOCK takes).
GENDATA_API long reading_index(std::string_view reading);
// The reading "HH:MM:SS.hh" of an index 0 ... readings - 1.
GENDATA_API std::string reading_text(long index);

// What `GENDATA_CLOCK=<reading> gendata` prints and writes.
struct DataSet {
  std::string reading;  // "HH:MM:SS.hh"
  long index = 0;
  std::array<double, sample_count> x{};  // -10 to 10, step 0.5
  std::array<double, sample_count> y{};
  double variance = 0;     // of the 41 relative errors
  double expectation = 0;  // their mean
  std::string report;      // the two report lines, CR LF ended, exactly as printed
  std::string file;        // the file_size bytes of TEST.DTA
};

// The data set of a reading "HH:MM:SS.hh" or of its index.
GENDATA_API DataSet dataset(std::string_view reading);
GENDATA_API DataSet dataset(long index);

// What --seed says of a file's bytes: the reading that writes exactly those bytes, with
// the report of its run, or (reading empty) one line saying why no reading does: which
// record differs, is missing or should not be there.
struct Finding {
  std::optional<std::string> reading;
  std::string report;
  std::string reason;
};
// Any bytes are an answerable question: this never throws for their content. A file's
// first find_reading_limit bytes decide the answer (one more than gendata writes tells a
// longer file): a caller reading a file need read no more.
inline constexpr std::size_t find_reading_limit = file_size + 1;
GENDATA_API Finding find_reading(std::span<const std::byte> file);
GENDATA_API Finding find_reading(std::string_view file);

// The certified least-squares fit of y = b1 * arctan(x / b2), b2 > 0, to x, y of equal
// length (3 ... 100 000 values, all finite): the doubles nearest the values certified to
// 11 significant digits, as `dtaview --strd` prints them.
struct Certified {
  double b1 = 0, b2 = 0;    // the estimates
  double sd1 = 0, sd2 = 0;  // their standard deviations
  double rss = 0;           // the residual sum of squares
  double rsd = 0;           // the residual standard deviation, sqrt(rss / dof)
  long dof = 0;             // n - 2
  long n = 0;               // the number of records
  // The correlation of the estimates (the double nearest it), and their covariance
  // correlation * sd1 * sd2: with sd1 * sd1 and sd2 * sd2 the covariance matrix
  // (J^T J)^-1 * rss / dof, each entry within a relative 1e-15 of the exact one (the
  // roundings of its product).
  double correlation = 0;
  double cov12 = 0;
};
// Throws std::invalid_argument saying why for each case `dtaview --strd` refuses: x and
// y of different lengths, fewer than 3 or more than 100 000 records, a value that is not
// finite, every x or every y 0, one size of x only, no minimum with b2 > 0, no minimum
// certified within the work limit; and std::range_error when a certified value lies
// beyond what a double holds (an infinity, or 0 for a value that is not).
GENDATA_API Certified certify(std::span<const double> x, std::span<const double> y);
// Thrown by certify when its `interrupted` hook returned true.
class GENDATA_API Interrupted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The same, asking `interrupted` about every tenth of a second of work (on the calling
// thread) whether to stop.
GENDATA_API Certified certify(std::span<const double> x, std::span<const double> y,
                              const std::function<bool()>& interrupted);

// The reference-problem text of `dtaview --strd` for x, y (the same layout and digits),
// with `name` in its header as dtaview shows a file's name. When x, y are the records of
// a gendata run, the text names its clock reading. Refuses as certify does.
GENDATA_API std::string strd(std::span<const double> x, std::span<const double> y,
                             std::string_view name = "TEST.DTA");

// Writes `bytes` to the file `path` (any name the system takes, of any length up to
// NAME_MAX in its last part), put in place only whole: into a new file beside it,
// created exclusively (never through a planted link), given the mode (and, as far as
// this process may, the owner) of the file it replaces, made durable, then renamed over
// `path`, and the rename made durable (the directory synced where it may be read). A
// crash leaves the old file or the new one, never a part; the new file is removed on
// every failure. Only a regular file, or no file, is replaced: `path` naming a
// directory, symbolic link, device, FIFO or socket is refused (EISDIR, ELOOP, EINVAL),
// judged before the write and again before the rename. Throws FileError when the
// system refuses a step or the target is refused, std::invalid_argument for a path
// holding a NUL byte. Installs no signal handler: a process killed while writing may
// leave the new file, named after the target with ".gendata-" and 16 hex digits.
class GENDATA_API FileError : public std::system_error {
 public:
  FileError(int error, std::string path, std::string step);
  const std::string& path() const noexcept { return path_; }
  // What was refused or failed, such as "write error" or "is a FIFO; not replacing it".
  const std::string& step() const noexcept { return step_; }

 private:
  std::string path_;
  std::string step_;
};
GENDATA_API void write_file(std::string_view path, std::string_view bytes);

}  // namespace gendata
