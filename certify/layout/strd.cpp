#include "certify/layout/strd.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "certify/certify.h"
#include "model/gendata_model.h"

namespace dtaview {

namespace {

// The shortest text that reads back as exactly v.
std::string shortest(double v) {
  std::array<char, 32> buffer;
  const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
  return std::string(buffer.data(), r.ptr);
}

std::string right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// The layout's columns (from 1): the totals' values start at ValueColumn, their integers
// end at IntegerEndColumn; a parameter line is "  bN = ", the two starts right-aligned in
// StartWidth with StartGap between, the value in ValueWidth and its deviation in
// DeviationWidth; a data line is y and x right-aligned in DataWidth, DataGap between.
constexpr std::size_t ValueColumn = 45;
constexpr std::size_t IntegerEndColumn = 54;
constexpr std::size_t StartWidth = 8;
constexpr std::size_t StartGap = 4;
constexpr std::size_t ValueWidth = 20;
constexpr std::size_t DeviationWidth = 18;
constexpr std::size_t DataWidth = 24;
constexpr std::size_t DataGap = 2;
// The indent of the header's continuation lines, under the text after "Dataset Name:  ".
constexpr std::size_t Indent = 15;

// A value that starts at ValueColumn, or an integer that ends at IntegerEndColumn, after
// a label.
std::string labelled(const std::string& label, const std::string& value, bool integer) {
  const std::size_t column = integer ? IntegerEndColumn - value.size() : ValueColumn - 1;
  return label + std::string(column > label.size() ? column - label.size() : 1, ' ') + value;
}

// Printable ASCII as it is, every other byte as \xHH.
std::string ascii_name(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u < 0x7f && u != '\\') {
      out += ch;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(u));
      out += hex;
    }
  }
  return out;
}

// The text's lines, numbered from 1: line n is lines[n - 1].
class Lines {
 public:
  // Puts text on line n, after blank lines up to it; n is after every line so far.
  void at(std::size_t n, std::string text) {
    while (lines_.size() + 1 < n) lines_.emplace_back();
    lines_.push_back(std::move(text));
  }
  std::string joined() const {
    std::string out;
    for (const std::string& l : lines_) out += l + "\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

// Lines 1 to 34: what the problem is, where it came from, how it was certified.
void header(Lines& t, const CertifiedFit& f, std::string_view name, const std::optional<clock_reading::Reading>& made_by) {
  const std::string n = std::to_string(f.n);
  const std::string indent(Indent, ' ');
  t.at(1, "dtaview --strd: a certified nonlinear regression problem in the StRD layout");
  const std::string reading = made_by ? clock_reading::TextOf(*made_by).c_str() : "";
  t.at(2, "Dataset Name:  " + (made_by ? "gendata-" + reading : std::string("arctan")) + "  (" +
              ascii_name(name) + ")");
  t.at(4, "File Format:   ASCII");
  t.at(5, indent + "Starting Values   (lines 41 to 42)");
  t.at(6, indent + "Certified Values  (lines 41 to 47)");
  t.at(7, indent + "Data              (lines 61 to " + std::to_string(60 + f.n) + ")");
  t.at(9, "Procedure:     Nonlinear Least Squares Regression");
  if (made_by) {
    const std::string seed = clock_reading::SeedTextOf(clock_reading::SeedOf(*made_by)).c_str();
    t.at(11, "Description:   The " + n + " records of the file named above, as gendata wrote");
    t.at(12, indent + "them at the clock reading " + reading + " (generator seed " + seed + ");");
    t.at(13, indent + "the command GENDATA_CLOCK=" + reading + " gendata writes them again.");
  } else {
    t.at(11, "Description:   The " + n + " records of the file named above. They were not");
    t.at(12, indent + "made by gendata: no run of gendata writes these bytes.");
    t.at(13, indent + "Each record is 16 bytes: x, then y, little-endian binary64.");
  }
  t.at(14, indent + "The model is gendata's curve " DTAVIEW_MODEL_TEXT " with its amplitude");
  t.at(15, indent + "b1 and its width b2 set free (gendata's values: 1 and 0.1).");
  t.at(16, indent + "The argument to the ARCTAN function is in radians.");
  t.at(18, "Reference:     Certified values: the exact least-squares solution with");
  t.at(19, indent + "b2 > 0 for the stored doubles, correctly rounded to 11 digits,");
  if (f.precision_bits == DoubleDoubleBits) {
    t.at(20, indent + "computed by dtaview --strd in 106-bit double-double arithmetic:");
    t.at(21, indent + "the minimum bracketed where the slope's sign is proved, every");
    t.at(22, indent + "value's error bounded. Starting values: Start 2 is each certified");
  } else {
    t.at(20, indent + "computed by dtaview --strd in " + std::to_string(f.precision_bits) +
                 "-bit binary floating point:");
    t.at(21, indent + "Newton's method until the gradient is zero and the last step is");
    t.at(22, indent + "below that precision. Starting values: Start 2 is each certified");
  }
  t.at(23, indent + "value to one digit, Start 1 is b1 twice and b2 ten times that.");
  t.at(25, "Data:          1 Response  (y)");
  t.at(26, indent + "1 Predictor (x)");
  t.at(27, indent + n + " Observations");
  t.at(28, indent + f.difficulty + " Level of Difficulty");
  t.at(29, indent + "Generated Data");
  t.at(31, "Model:         Miscellaneous Class");
  t.at(32, indent + "2 Parameters (b1 and b2)");
  t.at(34, indent + "y = b1 * arctan(x / b2)  +  e");
}

// Lines 38 to 47: the starting and certified values, and the totals.
void certified_values(Lines& t, const CertifiedFit& f) {
  t.at(38, "          Starting Values                  Certified Values");
  t.at(40, "        Start 1     Start 2           Parameter     Standard Deviation");
  const auto parameter = [&](const char* label, const std::string& s1, const std::string& s2,
                             const std::string& value, const std::string& sd) {
    return std::string("  ") + label + " = " + right(s1, StartWidth) + std::string(StartGap, ' ') +
           right(s2, StartWidth) + right(value, ValueWidth) + right(sd, DeviationWidth);
  };
  t.at(41, parameter("b1", f.start1[0], f.start2[0], f.b1_text, f.sd1_text));
  t.at(42, parameter("b2", f.start1[1], f.start2[1], f.b2_text, f.sd2_text));
  t.at(44, labelled("Residual Sum of Squares:", f.rss_text, false));
  t.at(45, labelled("Residual Standard Deviation:", f.rsd_text, false));
  t.at(46, labelled("Degrees of Freedom:", std::to_string(f.dof), true));
  t.at(47, labelled("Number of Observations:", std::to_string(f.n), true));
}

}  // namespace

StrdText strd_text(std::span<const double> x, std::span<const double> y, std::string_view name,
                   const std::optional<clock_reading::Reading>& made_by) {
  const Certification c = certify(x, y);
  if (!c.fit) return {"", c.error};
  Lines t;
  header(t, *c.fit, name, made_by);
  certified_values(t, *c.fit);
  t.at(60, "Data:   y           x");
  std::string text = t.joined();
  for (std::size_t i = 0; i < x.size(); ++i) {
    text += right(shortest(y[i]), DataWidth) + std::string(DataGap, ' ') + right(shortest(x[i]), DataWidth) + "\n";
  }
  return {text, ""};
}

std::optional<clock_reading::Reading> gendata_reading(std::span<const unsigned char> bytes) {
  if (bytes.size() != GendataFileSize) return std::nullopt;
  return find_seed(bytes).reading;
}

}  // namespace dtaview
