#include "gendata/gendata.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "runtime/reading/clock_reading.h"
#include "certify/certify.h"
#include "src/core_turn.h"
#include "replay/seed.h"
#include "certify/layout/strd.h"
#include "synthesis/file_format/little_endian.h"

namespace gendata {

namespace {

constexpr long HundredthsPerSecond = 100;
constexpr long SecondsPerMinute = 60;
constexpr long MinutesPerHour = 60;

static_assert(readings == 24 * MinutesPerHour * SecondsPerMinute * HundredthsPerSecond);
static_assert(sample_count == dtaview::GendataRecordCount && file_size == dtaview::GendataFileSize);

// `text` quoted for a one-line message as gendata shows a rejected GENDATA_CLOCK.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  for (std::size_t i = 0; i < text.size() && i < clock_reading::ShownBytes; ++i) {
    char escaped[clock_reading::EscapedByteLength];
    shown.append(escaped, clock_reading::ShowByte(static_cast<unsigned char>(text[i]), escaped));
  }
  if (text.size() > clock_reading::ShownBytes) shown += "...";
  return shown + "\"";
}

[[noreturn]] void reject_reading(std::string_view text) {
  throw std::invalid_argument(
      "expected a clock reading HH:MM:SS.hh (hours 00-23, minutes 00-59, seconds 00-59, "
      "hundredths 00-99), got " + quoted(text));
}

dtaview::ClockReading fields_of_index(long index) {
  if (index < 0 || index >= readings) {
    throw std::invalid_argument("expected a reading index from 0 to " + std::to_string(readings - 1) +
                                ", got " + std::to_string(index));
  }
  const auto hundredths = static_cast<std::uint8_t>(index % HundredthsPerSecond);
  index /= HundredthsPerSecond;
  const auto seconds = static_cast<std::uint8_t>(index % SecondsPerMinute);
  index /= SecondsPerMinute;
  const auto minutes = static_cast<std::uint8_t>(index % MinutesPerHour);
  const auto hours = static_cast<std::uint8_t>(index / MinutesPerHour);
  return {hours, minutes, seconds, hundredths};
}

}  // namespace

long reading_index(std::string_view reading) {
  clock_reading::Fields f{};
  if (!clock_reading::Parse(reading.data(), reading.size(), f)) reject_reading(reading);
  return ((f.hours * MinutesPerHour + f.minutes) * SecondsPerMinute + f.seconds) * HundredthsPerSecond +
         f.hundredths;
}

std::string reading_text(long index) { return dtaview::clock_text(fields_of_index(index)); }

DataSet dataset(std::string_view reading) { return dataset(reading_index(reading)); }

DataSet dataset(long index) {
  const dtaview::ClockReading fields = fields_of_index(index);
  DataSet set;
  set.index = index;
  set.reading = dtaview::clock_text(fields);
  {
    const detail::CoreTurn turn;
    dtaview::ReplayedRun run = dtaview::replay_run(dtaview::seed_of(fields));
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
    const detail::CoreTurn turn;
    found = dtaview::find_seed({reinterpret_cast<const unsigned char*>(file.data()), file.size()});
  }
  Finding finding;
  if (found.reading) {
    finding.reading = dtaview::clock_text(*found.reading);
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
  {
    // Pure: no turn in the core needed, only the environment.
    const detail::DefaultFloatingPoint environment;
    found = dtaview::certify(x, y, interrupted);
  }
  if (found.interrupted) throw Interrupted("certify interrupted");
  if (!found.fit) throw std::invalid_argument(found.error);
  const dtaview::CertifiedFit& f = *found.fit;
  // Each value as the double nearest it: refused where that is an infinity, or 0 for a
  // value that is not 0.
  const std::pair<double, const std::string*> values[] = {{f.b1, &f.b1_text}, {f.b2, &f.b2_text}, {f.sd1, &f.sd1_text},
                                                          {f.sd2, &f.sd2_text}, {f.rss, &f.rss_text}, {f.rsd, &f.rsd_text}};
  for (const auto& [v, text] : values) {
    if (std::isinf(v) || (v == 0 && text->find_first_not_of("-0.E+") != std::string::npos)) {
      throw std::range_error("a certified value (" + *text + ") lies beyond the range of a double");
    }
  }
  return {f.b1, f.b2, f.sd1, f.sd2, f.rss, f.rsd, f.dof, f.n};
}

std::string strd(std::span<const double> x, std::span<const double> y, std::string_view name) {
  // The gendata run that writes exactly these records, if any: only 41 can be one.
  std::optional<dtaview::ClockReading> made_by;
  if (x.size() == sample_count && y.size() == sample_count) {
    unsigned char file[file_size];
    for (std::size_t i = 0; i < sample_count; ++i) {
      StoreLittleEndian(x[i], &file[dtaview::GendataRecordSize * i]);
      StoreLittleEndian(y[i], &file[dtaview::GendataRecordSize * i + sizeof(LittleEndianDouble)]);
    }
    const detail::CoreTurn turn;
    made_by = dtaview::gendata_reading(file);
  }
  dtaview::StrdText text;
  {
    const detail::DefaultFloatingPoint environment;
    text = dtaview::strd_text(x, y, name, made_by);
  }
  if (!text.error.empty()) throw std::invalid_argument(text.error);
  return std::move(text.text);
}

}  // namespace gendata
