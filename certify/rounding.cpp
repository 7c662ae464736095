#include "certify/rounding.h"

#include <array>
#include <charconv>
#include <cstdlib>

namespace dtaview {

namespace {

// The exponent's text as the printed form has it: sign and at least two digits.
std::string exponent_text(int exponent) {
  std::array<char, 16> digits;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
  std::string out = exponent < 0 ? "-" : "+";
  if (r.ptr - digits.data() < 2) out += '0';
  return out + std::string(digits.data(), r.ptr);
}

}  // namespace

Rounded round_scientific(const std::string& expansion, int digits, int guard) {
  // d.ddd...e+XX: the digits without the point, and the exponent.
  const std::size_t e_at = expansion.find_first_of("eE");
  if (e_at == std::string::npos) return {Rounded::Kind::TooFewDigits, {}};
  std::string mantissa;
  bool negative = false;
  for (std::size_t i = 0; i < e_at; ++i) {
    const char ch = expansion[i];
    if (ch == '-') negative = true;
    if (ch >= '0' && ch <= '9') mantissa += ch;
  }
  int exponent = 0;
  {
    const char* first = expansion.data() + e_at + 1;
    if (*first == '+') ++first;
    std::from_chars(first, expansion.data() + expansion.size(), exponent);
  }
  const std::size_t kept = static_cast<std::size_t>(digits);
  if (mantissa.size() < kept + static_cast<std::size_t>(guard) + 1) return {Rounded::Kind::TooFewDigits, {}};
  const bool zero = mantissa.find_first_not_of('0') == std::string::npos;
  std::string head = mantissa.substr(0, kept);
  if (!zero) {
    const std::string tail = mantissa.substr(kept);
    if (guard > 0) {
      const std::size_t g = static_cast<std::size_t>(guard);
      std::string above(1, '5'), below(1, '4');
      above.append(g - 1, '0');
      below.append(g - 1, '9');
      if (tail.compare(0, g, above) == 0 || tail.compare(0, g, below) == 0) return {Rounded::Kind::TooNear, {}};
    }
    if (tail[0] >= '5') {
      // Up, the carry through trailing nines; 9.99... becomes 1.00...E(+1).
      std::size_t i = head.size();
      while (i > 0 && head[i - 1] == '9') head[--i] = '0';
      if (i == 0) {
        head.insert(head.begin(), '1');
        head.pop_back();
        ++exponent;
      } else {
        ++head[i - 1];
      }
    }
  } else {
    exponent = 0;
  }
  std::string out(negative ? "-" : "");
  out.append(1, head[0]);
  if (head.size() > 1) out.append(1, '.').append(head, 1);
  out.append(1, 'E').append(exponent_text(exponent));
  return {Rounded::Kind::Decided, std::move(out)};
}

Decimal one_digit(const std::string& rounded) {
  const Rounded r = round_scientific(rounded, 1, 0);
  // d.dddE+XX has more digits than one, so the rounding is always decided.
  const std::string& t = r.text;
  const bool negative = t[0] == '-';
  const std::size_t at = negative ? 1 : 0;
  return {t[at] - '0', std::atoi(t.c_str() + t.find('E') + 1), negative};
}

Decimal times(const Decimal& d, int factor) {
  if (factor == 10) return {d.digits, d.exponent + 1, d.negative};
  const int doubled = d.digits * factor;
  // 2 x 5 = 10 = 1 x 10^1: one digit again; 2 x 7 = 14 = 1.4 x 10^1.
  if (doubled < 10) return {doubled, d.exponent, d.negative};
  return {doubled % 10 == 0 ? doubled / 10 : doubled, d.exponent + 1, d.negative};
}

std::string decimal_text(const Decimal& d) {
  // The significant digits s (one or two) and the decimal exponent of the last of them.
  std::string s = std::to_string(d.digits);
  const int last = d.exponent - static_cast<int>(s.size()) + 1;  // value = s x 10^last
  // Fixed: the digits with zeros after them, or a point inside or before them.
  std::string fixed(d.negative ? "-" : "");
  if (last >= 0) {
    fixed.append(s).append(static_cast<std::size_t>(last), '0');
  } else if (-last < static_cast<int>(s.size())) {
    const std::size_t point = s.size() - static_cast<std::size_t>(-last);
    fixed.append(s, 0, point).append(1, '.').append(s, point);
  } else {
    fixed.append("0.").append(static_cast<std::size_t>(-last) - s.size(), '0').append(s);
  }
  // Scientific: d[.d]e+XX.
  std::string scientific(d.negative ? "-" : "");
  scientific.append(s, 0, 1);
  if (s.size() > 1) scientific.append(1, '.').append(s, 1);
  scientific.append(1, 'e').append(exponent_text(d.exponent));
  return scientific.size() < fixed.size() ? scientific : fixed;
}

}  // namespace dtaview
