#include "src/text_output.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <optional>
#include <string_view>

namespace dtaview {

double unsigned_nan(double v) { return std::isnan(v) ? std::fabs(v) : v; }

char* put_shortest(char* at, double v) {
  // Cannot fail: NumberRoom holds the longest form.
  return std::to_chars(at, at + NumberRoom, unsigned_nan(v)).ptr;
}

namespace {

#if defined(__SIZEOF_INT128__)

__extension__ typedef unsigned __int128 Wide;

constexpr std::array<Wide, 23> PowersOfTen = [] {
  std::array<Wide, 23> p{};
  Wide power = 1;
  for (Wide& entry : p) {
    entry = power;
    power *= 10;
  }
  return p;
}();
constexpr std::uint64_t Least15 = 100'000'000'000'000, Beyond15 = 1'000'000'000'000'000;

// put_scientific's text by exact integer arithmetic, where that is short: a normal v is
// m * 2^e (m the 53-bit significand), and for 1e-8 <= |v| < 1e15 its 15 significant
// digits are the integer part of m * 10^k / 2^-e for one k in 0 .. 22, with m * 10^k
// below 2^127 and -e in 3 .. 79. The part below the digits is the exact remainder, so
// the rounding (to nearest, a tie to even) is the correctly rounded one that to_chars
// gives. Null, having written nothing, for any other v.
char* put_scientific_exactly(char* at, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const int field = static_cast<int>((bits >> 52) & 0x7FF);
  if (field == 0 || field == 0x7FF) return nullptr;  // zero, subnormal, infinite, NaN
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int e = field - 1075;
  // 1. The decimal exponent: floor((e + 52) log10 2) is it or one below, which the
  //    digits' count then shows.
  int exponent = ((e + 52) * 78913) >> 18;
  std::uint64_t digits = 0;
  for (int attempt = 0;; ++attempt) {
    const int k = 14 - exponent;
    if (attempt == 2 || k < 0 || k > 22 || e > -3 || e < -79) return nullptr;
    // 2. The digits and the exact rest, rounded.
    const Wide scaled = Wide{m} * PowersOfTen[static_cast<std::size_t>(k)];
    const int shift = -e;
    const Wide whole = scaled >> shift;
    if (whole < Least15) {
      --exponent;
      continue;
    }
    if (whole >= Beyond15) {
      ++exponent;
      continue;
    }
    const Wide rest = scaled - (whole << shift), half = Wide{1} << (shift - 1);
    digits = static_cast<std::uint64_t>(whole);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
    if (digits == Beyond15) {
      digits = Least15;
      ++exponent;
    }
    break;
  }
  // 3. The text: "-d.ddddddddddddddE-xx" (the exponent here has two digits).
  if (bits >> 63) *at++ = '-';
  char text[15];
  for (int i = 14; i >= 0; --i, digits /= 10) text[i] = static_cast<char>('0' + digits % 10);
  *at++ = text[0];
  *at++ = '.';
  at = std::copy(text + 1, text + 15, at);
  *at++ = 'E';
  *at++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  *at++ = static_cast<char>('0' + magnitude / 10);
  *at++ = static_cast<char>('0' + magnitude % 10);
  return at;
}

#else

char* put_scientific_exactly(char*, double) { return nullptr; }  // no 128-bit integers

#endif

}  // namespace

char* put_scientific(char* at, double v) {
  if (char* end = put_scientific_exactly(at, v)) return end;
  // The same digits as printf's %.14E, both correctly rounded; printf writes the
  // letters in upper case ("E", "INF", "NAN").
  char* end = std::to_chars(at, at + NumberRoom, unsigned_nan(v), std::chars_format::scientific, 14).ptr;
  std::transform(at, end, at, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return end;
}

std::string shortest(double v) {
  char buffer[NumberRoom];
  return std::string(buffer, put_shortest(buffer, v));
}

std::string scientific(double v) {
  char buffer[NumberRoom];
  return std::string(buffer, put_scientific(buffer, v));
}

namespace {

// Column widths of the table; a wider field pushes the rest of its row out, nothing is cut.
constexpr std::size_t IndexWidth = 6, XWidth = 12, ValueWidth = 22, Gap = 2;
// A row: the five fields at their widest and the gaps between them, and the newline.
static_assert(TableRowRoom == NumberRoom * 5 + Gap * 4 + 1);
static_assert(IndexWidth <= NumberRoom && XWidth <= NumberRoom && ValueWidth <= NumberRoom);

// Right-aligns text in width at `at`; the end.
char* put_field(char* at, std::string_view text, std::size_t width) {
  if (text.size() < width) at = std::fill_n(at, width - text.size(), ' ');
  return std::copy(text.begin(), text.end(), at);
}

char* put_gap(char* at) { return std::fill_n(at, Gap, ' '); }

// Rows end at their last field: a blank error column leaves no trailing spaces. The end.
char* put_row(char* at, std::string_view index, std::string_view x, std::string_view y,
              std::string_view model_text, std::string_view error) {
  at = put_field(at, index, IndexWidth);
  at = put_field(put_gap(at), x, XWidth);
  at = put_field(put_gap(at), y, ValueWidth);
  at = put_field(put_gap(at), model_text, ValueWidth);
  if (!error.empty()) at = put_field(put_gap(at), error, ValueWidth);
  *at++ = '\n';
  return at;
}

void append_row(OutputBuffer& out, std::string_view index, std::string_view x, std::string_view y,
                std::string_view model_text, std::string_view error) {
  char row[TableRowRoom];
  out.append(std::string_view(row, static_cast<std::size_t>(put_row(row, index, x, y, model_text, error) - row)));
}

std::string_view view(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

void put_statistic(OutputBuffer& out, std::string_view label, double v) {
  char number[NumberRoom], line[TableRowRoom];
  const std::string_view text = view(number, put_scientific(number, v));
  char* at = std::copy(label.begin(), label.end(), line);
  at = put_field(at, text, ValueWidth);
  *at++ = '\n';
  out.append(view(line, at));
}

// The table row of record r, numbered `row`, at `at` (TableRowRoom bytes); the end. Its
// relative error, where defined, goes to error.
char* put_table_row(char* at, std::uint64_t row, const Record& r, std::optional<double>& error) {
  char index[NumberRoom], x[NumberRoom], y[NumberRoom], m[NumberRoom], e[NumberRoom];
  const char* index_end = std::to_chars(index, index + NumberRoom, row).ptr;
  const double model_at_x = model(r.x);
  error = relative_error(r, model_at_x);
  const char* error_end = error ? put_scientific(e, *error) : e;
  return put_row(at, view(index, index_end), view(x, put_shortest(x, r.x)), view(y, put_scientific(y, r.y)),
                 view(m, put_scientific(m, model_at_x)), view(e, error_end));
}

// The CSV line of record r at `at` (CsvLineRoom bytes); the end.
char* put_csv_line(char* at, const Record& r) {
  at = put_shortest(at, r.x);
  *at++ = ',';
  at = put_shortest(at, r.y);
  *at++ = '\n';
  return at;
}

// Formats a batch's lines with put_line(at, row, record), `room` bytes each at most.
template <class PutLine>
void format_lines(RowBatch& b, std::size_t room, PutLine put_line) {
  b.text.resize(b.records.size() * room);
  char* const begin = b.text.data();
  char* at = begin;
  std::uint64_t row = b.first_row;
  for (const Record& r : b.records) at = put_line(at, row++, r);
  b.text.resize(static_cast<std::size_t>(at - begin));
}

}  // namespace

void format_table_rows(RowBatch& b) {
  b.errors.clear();
  format_lines(b, TableRowRoom, [&](char* at, std::uint64_t row, const Record& r) {
    std::optional<double> error;
    at = put_table_row(at, row, r, error);
    if (error) b.errors.push_back(*error);
    return at;
  });
}

void format_csv_rows(RowBatch& b) {
  format_lines(b, CsvLineRoom, [](char* at, std::uint64_t, const Record& r) { return put_csv_line(at, r); });
}

TableWriter::TableWriter(OutputBuffer& out) : out_(out) {
  append_row(out_, "#", "x", "y", ModelColumnText, "y/model - 1");
}

void TableWriter::row(const Record& r) {
  char line[TableRowRoom];
  std::optional<double> error;
  const char* end = put_table_row(line, ++rows_, r, error);
  if (error) statistics_.add_error(*error);
  out_.append(view(line, end));
}

void TableWriter::rows(const RowBatch& b) {
  out_.append(b.text);
  for (const double e : b.errors) statistics_.add_error(e);
  rows_ += b.records.size();
}

void TableWriter::finish() {
  const Summary s = statistics_.summary(rows_);
  out_.append("\nrecords: " + std::to_string(s.records) + "\n");
  if (s.with_error == 0) {
    out_.append("relative error: none defined (the model is 0 at every record)\n");
    return;
  }
  out_.append("relative error over the " + std::to_string(s.with_error) + " of " +
              std::to_string(s.records) + " records where the model is not 0:\n");
  put_statistic(out_, "  mean:                ", s.mean);
  put_statistic(out_, "  population variance: ", s.variance);
}

CsvWriter::CsvWriter(OutputBuffer& out) : out_(out) { out_.append("x,y\n"); }

void CsvWriter::row(const Record& r) {
  char line[CsvLineRoom];
  out_.append(view(line, put_csv_line(line, r)));
}

void CsvWriter::rows(const RowBatch& b) { out_.append(b.text); }

}  // namespace dtaview
