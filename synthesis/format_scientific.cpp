// Scientific notation of an extended value with 1 to 18 significant digits.
//
// The value is scaled by a power of ten to an integer of 18 digits, whose decimal string
// is then rounded half-up to the requested digits. The power is built from a table of
// the extended values nearest to 10^(8 * 2^k), so the 18 digits are those of the scaled
// extended value, not of the exact decimal expansion.
#include "synthesis/format_scientific.h"

#include "runtime/runtime.h"
#include "synthesis/power_table.h"

namespace {

// The digits of the scaled integer, and 10^StringDigits, the bound it stays below. The
// bound must be a 64-bit integer (its computation fails to compile past 18 digits), so
// that the integer converts exactly.
constexpr int StringDigits = ScientificMaxDigits;
constexpr long long StringBound = [] {
  long long power = 1;
  for (int i = 0; i < StringDigits; ++i) power *= 10;
  return power;
}();

constexpr Extended PowerOf4096 = PowerTable[PowerTableSize - 1];
constexpr Extended SmallPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// v * 10^n, in the order that fixes each rounding: one step of 10^4096 when |n| > 4096,
// then p = 10^(|n| mod 8) times the table entries for the set bits of |n| div 8, lowest
// first; then one multiplication or division by p.
Extended ScaleByPowerOfTen(Extended v, int n) {
  if (n > 4096) {
    v *= PowerOf4096;
    n -= 4096;
  } else if (n < -4096) {
    v /= PowerOf4096;
    n += 4096;
  }
  if (n == 0) return v;
  const unsigned m = static_cast<unsigned>(n < 0 ? -n : n);
  Extended p = SmallPowers[m % 8];
  unsigned bits = m / 8; // m <= 4096, so bits <= 512: at most bit 9
  for (int k = 0; bits != 0; ++k, bits >>= 1) {
    if (bits & 1) p *= PowerTable[k];
  }
  return n > 0 ? v * p : v / p;
}

int Emit(char (&text)[ScientificTextCapacity], bool negative, const char* digitString,
         int length, int digits, int exponent) {
  int n = 0;
  text[n++] = negative ? '-' : ' ';
  text[n++] = length > 0 ? digitString[0] : '0';
  if (digits > 1) {
    text[n++] = '.';
    for (int i = 1; i < digits; ++i) text[n++] = i < length ? digitString[i] : '0';
  }
  text[n++] = 'E';
  text[n++] = exponent >= 0 ? '+' : '-';
  unsigned magnitude = static_cast<unsigned>(exponent >= 0 ? exponent : -exponent);
  for (int i = 3; i >= 0; --i, magnitude /= 10) text[n + i] = static_cast<char>('0' + magnitude % 10);
  return n + 4;
}

int CopyText(char (&text)[ScientificTextCapacity], const char* word) {
  int n = 0;
  while (word[n] != '\0') {
    text[n] = word[n];
    ++n;
  }
  return n;
}

int Convert(Extended value, int digits, char (&text)[ScientificTextCapacity]) {
  const ExtendedBits bits = BitsOf(value);
  const bool negative = (bits.signExponent & x87::SignBit) != 0;
  const int exponentField = bits.signExponent & x87::ExponentMask;

  char digitString[StringDigits];
  int length = 0;
  int exponent = 0;

  // 1. Special values, judged on the 80-bit form.
  if (exponentField == x87::SpecialExponent) {
    if ((bits.significand >> 48) != 0x8000) return CopyText(text, "NAN");
    return CopyText(text, negative ? "-INF" : "INF");
  }
  if (exponentField != 0) {
    // 2. Decimal exponent estimate: upper 16 bits of the signed product e * 19728.
    const int32_t e = exponentField - x87::ExponentBias;
    exponent = static_cast<int16_t>(static_cast<uint32_t>(e * 19728) >> 16);

    // 3. Scale to (about) StringDigits integer digits and round to an integer.
    const Extended magnitude = negative ? -value : value;
    Extended v = RoundToInteger(ScaleByPowerOfTen(magnitude, StringDigits - 1 - exponent));

    // 4. The estimate may be one too low.
    if (v >= Extended(StringBound)) {
      v = v / 10;
      ++exponent;
    }

    // 5. Eighteen decimal digits, most significant first.
    uint64_t integer = static_cast<uint64_t>(ToInteger(v));
    for (int i = StringDigits - 1; i >= 0; --i, integer /= 10) {
      digitString[i] = static_cast<char>('0' + integer % 10);
    }
    length = StringDigits;

    // 6. Round half-up to the requested digits; a digit that becomes 10 is dropped.
    if (digits < StringDigits) {
      const bool carry = digitString[digits] >= '5';
      length = digits;
      if (carry) {
        int position = digits - 1;
        while (position >= 0 && digitString[position] == '9') length = position--;
        if (position >= 0) {
          ++digitString[position];
        } else {
          digitString[0] = '1';
          length = 1;
          ++exponent;
        }
      }
    }
  }

  // 7. Sign, first digit, point and further digits, exponent.
  return Emit(text, negative, digitString, length, digits, exponent);
}

// The exceptions converting `value` can raise. A normal value (integer bit set) scales
// within range by powers of ten no larger than 10^4096 and stays below 2^63 where it is
// stored as an integer, so only its rounding is inexact. Zero, extended denormals,
// infinities and NaNs take no arithmetic. Anything else (an unnormal) is invalid.
uint16_t RaisableExceptions(Extended value) {
  const ExtendedBits bits = BitsOf(value);
  const int exponentField = bits.signExponent & x87::ExponentMask;
  if (exponentField == 0 || exponentField == x87::SpecialExponent) return 0;
  return (bits.significand & x87::IntegerBit) != 0 ? x87::Precision : x87::AllExceptions;
}

} // namespace

int FormatScientific(Extended value, int digits, char (&text)[ScientificTextCapacity]) {
  if (digits < 1) digits = 1;
  if (digits > StringDigits) digits = StringDigits;
  const MaskedSection section = EnterMaskedArithmetic(RaisableExceptions(value));
  const int length = Convert(value, digits, text);
  LeaveMaskedArithmetic(section);
  return length;
}

void WriteRealField(Extended value, int width) {
  int digits = width - 8;
  if (digits < 2) digits = 2;
  if (digits > StringDigits) digits = StringDigits;
  char text[ScientificTextCapacity];
  const int length = FormatScientific(value, digits, text);
  if (width > length) WriteSpaces(width - length);
  WriteCharacters(text, length);
}
