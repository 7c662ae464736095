#include "src/text_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "src/analysis.h"

namespace dtaview {

double unsigned_nan(double v) { return std::isnan(v) ? std::fabs(v) : v; }

std::string shortest(double v) {
  v = unsigned_nan(v);
  char buffer[32];  // the longest form, e.g. "-2.2250738585072014e-308", is 24 characters
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  (void)ec;  // cannot fail with this much room
  return std::string(buffer, end);
}

std::string scientific(double v) {
  v = unsigned_nan(v);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14E", v);
  return buffer;
}

namespace {

// Rows end at their last field: a blank error column leaves no trailing spaces.
void append_row(std::string& out, const char* format, auto... fields) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, fields...);
  std::string row = buffer;
  const auto end = row.find_last_not_of(" \n");
  row.erase(end + 1);
  out += row + "\n";
}

// Room for "-1.23456789012345E-308".
constexpr const char* RowFormat = "%6s  %12s  %22s  %22s  %22s\n";

}  // namespace

std::string format_table(std::span<const Record> records) {
  std::string out;
  append_row(out, RowFormat, "#", "x", "y", "arctan(x/0.1)", "y/model - 1");
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    const auto e = relative_error(r);
    // An x wider than its column just pushes the row out; nothing is cut.
    append_row(out, RowFormat, std::to_string(i + 1).c_str(), shortest(r.x).c_str(),
               scientific(r.y).c_str(), scientific(model(r.x)).c_str(),
               e ? scientific(*e).c_str() : "");
  }
  const Summary s = summarize(records);
  out += "\nrecords: " + std::to_string(s.records) + "\n";
  if (s.with_error == 0) {
    out += "relative error: none defined (the model is 0 at every record)\n";
    return out;
  }
  out += "relative error over the " + std::to_string(s.with_error) + " of " +
         std::to_string(s.records) + " records where the model is not 0:\n";
  append_row(out, "  mean:                %22s\n", scientific(s.mean).c_str());
  append_row(out, "  population variance: %22s\n", scientific(s.variance).c_str());
  return out;
}

std::string format_csv(std::span<const Record> records) {
  std::string out = "x,y\n";
  for (const Record& r : records) out += shortest(r.x) + "," + shortest(r.y) + "\n";
  return out;
}

}  // namespace dtaview
