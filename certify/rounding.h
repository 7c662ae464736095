// Decimal rounding of a certified value's expansion, and the one-digit decimal texts of
// the starting values.
#pragma once

#include <string>

namespace dtaview {

// What rounding an expansion to a number of significant digits gives.
struct Rounded {
  enum class Kind {
    Decided,      // `text` holds the rounded value, d.dddE+XX
    TooNear,      // the digits after the last kept lie too near half a unit of it
    TooFewDigits  // the expansion holds no more digits than asked for, or no exponent
  };
  Kind kind;
  std::string text;
};

// v rounded to `digits` significant digits as d.dddE+XX, from its decimal expansion
// `expansion` (d.ddd...e+XX, more digits than asked for); TooNear when the digits after
// the last kept one lie within 10^-guard of half a unit of it.
Rounded round_scientific(const std::string& expansion, int digits, int guard);

// A decimal of one or two significant digits, d.d x 10^exponent, exact: the starting
// values are such texts, so that twice and ten times a start are exact too.
struct Decimal {
  int digits;    // 1 to 99: the significant digits, d or dd (no trailing zero)
  int exponent;  // the power of ten of the first digit
  bool negative;
};
// The value of `rounded` (d.dddE+XX, from round_scientific) to one significant digit.
Decimal one_digit(const std::string& rounded);
Decimal times(const Decimal& d, int factor);  // factor 2 or 10
// The decimal as the shortest text that reads back as it: the form the doubles' shortest
// conversion gives (fixed or scientific, whichever is shorter; "1e-05"), also where the
// value lies beyond the doubles' range.
std::string decimal_text(const Decimal& d);

}  // namespace dtaview
