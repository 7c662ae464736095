/*
 * Public library calls that convert between clock readings and indexes, replay a run into a data
 * set, trace a file back to its reading, and certify a fit as numbers or as text. Arguments go
 * through a few checks here before the `dtaview` functions do the work. Those functions run inside
 * a block holding a `DefaultFloatingPoint`, so their results don't depend on the caller's rounding
 * mode. Their outcomes are then turned into the public types, with failures thrown as exceptions,
 * except that an unmatched file yields a `Finding` with a reason.
 */
#include "gendata/gendata.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "runtime/reading/clock_reading.h"
#include "certify/certify.h"
#include "src/default_floating_point.h"
#include "replay/seed.h"
#include "certify/layout/strd.h"
#include "synthesis/file_format/little_endian.h"

namespace gendata {

namespace {

// The public constants must equal the internal ones at compile time, since the bounds, buffers and
// loops below mix the two sets.
static_assert(readings == clock_reading::ReadingsPerDay);
static_assert(sample_count == dtaview::GendataRecordCount && file_size == dtaview::GendataFileSize);
static_assert(find_reading_limit == dtaview::SeedReadLimit);

std::string text_of(clock_reading::Reading reading) { return clock_reading::TextOf(reading).c_str(); }

// `text` quoted for a one-line message as gendata shows a rejected GENDATA_CLOCK.
std::string quoted(std::string_view text) {
  char shown[clock_reading::ShownCapacity];
  return "\"" + std::string(shown, clock_reading::ShowValue(text.data(), text.size(), shown)) + "\"";
}

[[noreturn]] void reject_reading(std::string_view text) {
  throw std::invalid_argument(std::string("expected a clock reading ") + clock_reading::Expected + ", got " +
                              quoted(text));
}

// Valid indexes run from 0 to `readings` - 1; checking here keeps `AtIndex` from being given
// anything else.
clock_reading::Reading reading_at(long index) {
  if (index < 0 || index >= readings) {
    throw std::invalid_argument("expected a reading index from 0 to " + std::to_string(readings - 1) +
                                ", got " + std::to_string(index));
  }
  return clock_reading::AtIndex(index);
}

}  // namespace

long reading_index(std::string_view reading) {
  clock_reading::Reading parsed{};
  if (!clock_reading::Parse(reading.data(), reading.size(), parsed)) reject_reading(reading);
  return clock_reading::IndexOf(parsed);
}

std::string reading_text(long index) { return text_of(reading_at(index)); }

// Going through the index gives both overloads one path, and malformed text is rejected before any
// run starts.
DataSet dataset(std::string_view reading) { return dataset(reading_index(reading)); }

DataSet dataset(long index) {
  const clock_reading::Reading at = reading_at(index);
  DataSet set;
  set.index = index;
  // Rebuilt from the index, so it is the library's own spelling of the reading whichever overload
  // was called.
  set.reading = text_of(at);
  {
    const detail::DefaultFloatingPoint environment;
    dtaview::ReplayedRun run = dtaview::replay_run(at);
    // The run has no input that could make it fail; should it ever, nothing of it counts.
    if (run.status != 0 || run.data_file.size() != file_size) {
      throw std::runtime_error("gendata: the replayed run at " + set.reading + " ended with status " +
                               std::to_string(run.status));
    }
    set.variance = run.variance;
    set.expectation = run.expectation;
    set.report = std::move(run.report);
    set.file = std::move(run.data_file);
  }
  // The size check above keeps these reads inside the file. Each record holds x first and y
  // directly after it, both little-endian; record 2, for example, starts at twice
  // `GendataRecordSize`.
  for (std::size_t i = 0; i < sample_count; ++i) {
    const auto* record = reinterpret_cast<const std::uint8_t*>(&set.file[dtaview::GendataRecordSize * i]);
    set.x[i] = FromLittleEndian(record);
    set.y[i] = FromLittleEndian(record + sizeof(LittleEndianDouble));
  }
  return set;
}

Finding find_reading(std::span<const std::byte> file) {
  dtaview::SeedFinding found;
  {
    const detail::DefaultFloatingPoint environment;
    found = dtaview::find_seed({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
  }
  Finding finding;
  // Either the reading and report are filled or the reason is, never both.
  if (found.reading) {
    finding.reading = text_of(*found.reading);
    finding.report = std::move(found.report);
  } else {
    finding.reason = std::move(found.error);
  }
  return finding;
}

Finding find_reading(std::string_view file) { return find_reading(std::as_bytes(std::span(file))); }

Certified certify(std::span<const double> x, std::span<const double> y) { return certify(x, y, {}); }

Certified certify(std::span<const double> x, std::span<const double> y, const std::function<bool()>& interrupted) {
  dtaview::Certification found;
  Certified fit;
  {
    // The environment the covariance's product needs too (it leaves no flag raised in
    // the caller's).
    const detail::DefaultFloatingPoint environment;
    found = dtaview::certify(x, y, interrupted);
    if (found.fit) {
      const dtaview::CertifiedFit& f = *found.fit;
      // The last member is the covariance of b1 and b2, derived here from the correlation and the
      // two standard deviations.
      fit = {f.b1, f.b2, f.sd1, f.sd2, f.rss, f.rsd, f.dof, f.n, f.correlation, f.correlation * f.sd1 * f.sd2};
    }
  }
  // Tested before the missing fit, so that a requested stop isn't reported as an invalid argument.
  if (found.interrupted) throw Interrupted("certify interrupted");
  if (!found.fit) throw std::invalid_argument(found.error);
  const dtaview::CertifiedFit& f = *found.fit;
  // Each value as the double nearest it: refused where that is an infinity, or 0 for a
  // value that is not 0.
  const std::pair<double, const std::string*> values[] = {{f.b1, &f.b1_text}, {f.b2, &f.b2_text}, {f.sd1, &f.sd1_text},
                                                          {f.sd2, &f.sd2_text}, {f.rss, &f.rss_text}, {f.rsd, &f.rsd_text}};
  for (const auto& [v, text] : values) {
    // The decimal text tells a true zero from an underflow: "0.0E+00" has only characters of the
    // set and passes, while "1.2E-400" becomes 0 as a double but contains a 1, so it is refused.
    if (std::isinf(v) || (v == 0 && text->find_first_not_of("-0.E+") != std::string::npos)) {
      throw std::range_error("a certified value (" + *text + ") lies beyond the range of a double");
    }
  }
  return fit;
}

std::string strd(std::span<const double> x, std::span<const double> y, std::string_view name) {
  dtaview::StrdText text;
  {
    const detail::DefaultFloatingPoint environment;
    // The gendata run that writes exactly these records, if any: only 41 can be one.
    std::optional<clock_reading::Reading> made_by;
    // Both lengths must match before the fixed buffer is filled. With 41 x and 40 y the lookup is
    // skipped, and `strd_text` gives the refusal.
    if (x.size() == sample_count && y.size() == sample_count) {
      unsigned char file[file_size];
      for (std::size_t i = 0; i < sample_count; ++i) {
        StoreLittleEndian(x[i], &file[dtaview::GendataRecordSize * i]);
        StoreLittleEndian(y[i], &file[dtaview::GendataRecordSize * i + sizeof(LittleEndianDouble)]);
      }
      made_by = dtaview::gendata_reading(file);
    }
    text = dtaview::strd_text(x, y, name, made_by);
  }
  if (!text.error.empty()) throw std::invalid_argument(text.error);
  return std::move(text.text);
}

}  // namespace gendata
