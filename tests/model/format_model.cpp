/*
 * Turns an 80-bit pattern into scientific text with exact rationals that are rounded at chosen
 * steps. ModelScaledDigits estimates the decimal exponent from the binary one, scales the value
 * through ScaleByPowerOfTen to an integer of at most 18 digits, and returns those digits with the
 * corrected exponent. ModelFormatScientific cuts that string to the requested count and adds sign,
 * point and exponent. Zeros, denormals, infinities and NaNs are settled from the exponent field
 * before any scaling. The table of powers is built on first use and shared by later calls.
 */
#include "tests/model/format_model.h"

#include <array>
#include <stdexcept>

namespace model {
namespace {

mpz_class PowerOfTen(unsigned long n) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), 10, n);
  return result;
}

BinaryValue ExtendedNearest(const mpz_class& integer) {
  return Round(integer, mpz_class(1), 0, ExtendedFormat);
}

const std::array<BinaryValue, 10>& Table() {
  static const std::array<BinaryValue, 10> table = [] {
    std::array<BinaryValue, 10> entries;
    for (int bit = 0; bit < 10; ++bit) entries[bit] = ExtendedNearest(PowerOfTen(8ul << bit));
    return entries;
  }();
  return table;
}

// v × 10^n with the roundings of the scaling: at most one step by 10^4096, then a power
// built from the table with a rounding after each product, then one product or quotient.
BinaryValue ScaleByPowerOfTen(BinaryValue v, int n) {
  if (n == 0) return v;
  const BinaryValue& largest = Table()[9];
  // ModelScaledDigits asks for n between -4914 and 4949, so one step is enough and leaves at most
  // 853 for the table.
  if (n > 4096) {
    v = Multiply(v, largest, ExtendedFormat);
    n -= 4096;
  } else if (n < -4096) {
    v = Divide(v, largest, ExtendedFormat);
    n += 4096;
  }
  int m = n < 0 ? -n : n;
  // The start value is at most 10^7 and therefore exact. For n = 17, m % 8 = 1 and blocks = 2, so
  // p = 10 × 10^16.
  BinaryValue p = FromInteger(static_cast<long>(PowerOfTen(static_cast<unsigned long>(m % 8)).get_ui()));
  int blocks = m / 8; // at most 512, and 512 only for m = 4096
  for (int bit = 0; bit < 10; ++bit) {
    if (blocks & (1 << bit)) p = Multiply(p, Table()[bit], ExtendedFormat);
  }
  return n >= 0 ? Multiply(v, p, ExtendedFormat) : Divide(v, p, ExtendedFormat);
}

BinaryValue ExtendedFromInteger(const mpz_class& integer) { // |integer| < 2^64
  return Round(integer, mpz_class(1), 0, ExtendedFormat);
}

} // namespace

const BinaryValue& PowerOfTenEntry(int bit) { return Table().at(static_cast<size_t>(bit)); }

ScaledDigits ModelScaledDigits(const ExtendedPattern& value) {
  int field = value.signExponent & 0x7FFF;
  if (field == 0 || field == 0x7FFF) throw std::logic_error("no digits for this pattern");
  int32_t e = field - 16383;
  // 19728 / 65536 is about log10(2), and the significand is ignored, so the estimate can be one
  // off. For 10, e = 3 gives 59184 >> 16 = 0; the scaled value is then 10^18 and the test below
  // raises the exponent to 1.
  int32_t product = e * 19728;
  int exponent = static_cast<int16_t>(product >> 16); // floor: arithmetic shift

  BinaryValue v = ScaleByPowerOfTen(Absolute(FromExtendedPattern(value)), 17 - exponent);
  v = ExtendedFromInteger(RoundToIntegerTiesEven(v));
  static const mpz_class limit = PowerOfTen(18);
  // This runs after rounding to an integer, so a value just under 10^18 that rounds up to it is
  // corrected too.
  if (cmp(ToRational(v), mpq_class(limit)) >= 0) {
    v = Divide(v, FromInteger(10), ExtendedFormat);
    ++exponent;
  }
  mpz_class integer = RoundToIntegerTiesEven(v);
  if (integer >= limit) throw std::logic_error("scaled value has more than 18 digits");

  std::string digits = integer.get_str();
  // A high estimate leaves fewer than 18 digits; the padding keeps each digit at its place for
  // that exponent.
  return {exponent, std::string(18 - digits.size(), '0') + digits};
}

std::string ModelFormatScientific(const ExtendedPattern& value, int digits) {
  if (digits < 1 || digits > 18) throw std::invalid_argument("digits outside 1..18");
  bool negative = (value.signExponent & 0x8000) != 0;
  int field = value.signExponent & 0x7FFF;
  if (field == 0x7FFF) {
    // The low 48 bits are ignored, so an infinity pattern with stray low bits still prints as INF,
    // and NAN carries no sign.
    if ((value.significand >> 48) != 0x8000) return "NAN";
    return negative ? "-INF" : "INF";
  }

  std::string string;
  int exponent = 0;
  if (field != 0) {
    ScaledDigits scaled = ModelScaledDigits(value);
    string = scaled.digits;
    exponent = scaled.exponent;
  }

  // Round half up at `digits`: a digit that overflows to 10 is dropped, shortening the
  // string; a carry out of the first digit leaves "1" and a higher exponent.
  if (digits < static_cast<int>(string.size())) {
    // With "995..." at 2 digits, the 5 carries, both 9s are dropped, and "1" with a higher
    // exponent remains.
    bool carry = string[static_cast<size_t>(digits)] >= '5';
    string.resize(static_cast<size_t>(digits));
    int position = digits - 1;
    while (carry) {
      if (position < 0) {
        string.assign(1, '1');
        ++exponent;
        break;
      }
      if (string[static_cast<size_t>(position)] == '9') {
        string.resize(static_cast<size_t>(position));
        --position;
      } else {
        ++string[static_cast<size_t>(position)];
        carry = false;
      }
    }
  }

  // Positions past the end read as '0', which fills strings shortened by a carry and the empty
  // string of zeros and denormals.
  auto digitAt = [&](int position) {
    return position < static_cast<int>(string.size()) ? string[static_cast<size_t>(position)] : '0';
  };
  std::string text(1, negative ? '-' : ' ');
  text += digitAt(0);
  if (digits > 1) {
    text += '.';
    for (int position = 1; position < digits; ++position) text += digitAt(position);
  }
  text += 'E';
  text += exponent >= 0 ? '+' : '-';
  int magnitude = exponent < 0 ? -exponent : exponent;
  for (int divisor = 1000; divisor >= 1; divisor /= 10) text += static_cast<char>('0' + magnitude / divisor % 10);
  return text;
}

std::string ModelFormatScientific(long double value, int digits) {
  return ModelFormatScientific(PatternOf(value), digits);
}

} // namespace model
