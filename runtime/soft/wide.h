// Unsigned 128-bit integers for the software unit: the compiler's own type where it has
// one, else PortableWide, two 64-bit halves with the same operators and the same results
// (every operation modulo 2^128, shifts by 0 to 127, division by a non-zero divisor).
// 32-bit targets have no 128-bit type; GENDATA_PORTABLE_WIDE selects PortableWide on the
// others too, to measure it and to hold it against the native type.
#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace soft {

class PortableWide {
public:
  constexpr PortableWide() = default;
  // As the native type converts: a negative value is taken modulo 2^128.
  template <std::integral T>
  constexpr PortableWide(T value) : high_(SignFill(value)), low_(static_cast<uint64_t>(value)) {}

  static constexpr PortableWide FromHalves(uint64_t high, uint64_t low) {
    PortableWide w;
    w.high_ = high;
    w.low_ = low;
    return w;
  }
  constexpr uint64_t High() const { return high_; }
  constexpr uint64_t Low() const { return low_; }

  // The low bits, as a cast of the native type gives them.
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  explicit constexpr operator T() const {
    return static_cast<T>(low_);
  }
  explicit constexpr operator bool() const { return (high_ | low_) != 0; }

  friend constexpr bool operator==(PortableWide a, PortableWide b) { return a.high_ == b.high_ && a.low_ == b.low_; }
  friend constexpr std::strong_ordering operator<=>(PortableWide a, PortableWide b) {
    return a.high_ != b.high_ ? a.high_ <=> b.high_ : a.low_ <=> b.low_;
  }

  friend constexpr PortableWide operator~(PortableWide a) { return FromHalves(~a.high_, ~a.low_); }
  friend constexpr PortableWide operator&(PortableWide a, PortableWide b) {
    return FromHalves(a.high_ & b.high_, a.low_ & b.low_);
  }
  friend constexpr PortableWide operator|(PortableWide a, PortableWide b) {
    return FromHalves(a.high_ | b.high_, a.low_ | b.low_);
  }
  friend constexpr PortableWide operator^(PortableWide a, PortableWide b) {
    return FromHalves(a.high_ ^ b.high_, a.low_ ^ b.low_);
  }

  friend constexpr PortableWide operator+(PortableWide a, PortableWide b) {
    const uint64_t low = a.low_ + b.low_;
    return FromHalves(a.high_ + b.high_ + (low < a.low_ ? 1 : 0), low);
  }
  friend constexpr PortableWide operator-(PortableWide a, PortableWide b) {
    return FromHalves(a.high_ - b.high_ - (a.low_ < b.low_ ? 1 : 0), a.low_ - b.low_);
  }
  friend constexpr PortableWide operator*(PortableWide a, PortableWide b) {
    PortableWide product = Product(a.low_, b.low_);
    product.high_ += a.high_ * b.low_ + a.low_ * b.high_;
    return product;
  }
  friend constexpr PortableWide operator/(PortableWide a, PortableWide b) {
    PortableWide quotient, remainder;
    Divide(a, b, quotient, remainder);
    return quotient;
  }
  friend constexpr PortableWide operator%(PortableWide a, PortableWide b) {
    PortableWide quotient, remainder;
    Divide(a, b, quotient, remainder);
    return remainder;
  }

  // count in 0 ... 127.
  friend constexpr PortableWide operator<<(PortableWide a, int count) {
    if (count == 0) return a;
    if (count >= 64) return FromHalves(a.low_ << (count - 64), 0);
    return FromHalves((a.high_ << count) | (a.low_ >> (64 - count)), a.low_ << count);
  }
  friend constexpr PortableWide operator>>(PortableWide a, int count) {
    if (count == 0) return a;
    if (count >= 64) return FromHalves(0, a.high_ >> (count - 64));
    return FromHalves(a.high_ >> count, (a.low_ >> count) | (a.high_ << (64 - count)));
  }

  constexpr PortableWide& operator+=(PortableWide b) { return *this = *this + b; }
  constexpr PortableWide& operator-=(PortableWide b) { return *this = *this - b; }
  constexpr PortableWide& operator*=(PortableWide b) { return *this = *this * b; }
  constexpr PortableWide& operator/=(PortableWide b) { return *this = *this / b; }
  constexpr PortableWide& operator%=(PortableWide b) { return *this = *this % b; }
  constexpr PortableWide& operator&=(PortableWide b) { return *this = *this & b; }
  constexpr PortableWide& operator|=(PortableWide b) { return *this = *this | b; }
  constexpr PortableWide& operator<<=(int count) { return *this = *this << count; }
  constexpr PortableWide& operator>>=(int count) { return *this = *this >> count; }
  constexpr PortableWide& operator++() { return *this += 1; }
  constexpr PortableWide& operator--() { return *this -= 1; }

private:
  static constexpr uint64_t DigitMask = 0xFFFFFFFFu;

  template <std::integral T>
  static constexpr uint64_t SignFill(T value) {
    if constexpr (std::is_signed_v<T>) {
      return value < 0 ? ~uint64_t{0} : 0;
    } else {
      return 0;
    }
  }

  // The full product of two 64-bit numbers from four 32 x 32-bit products.
  static constexpr PortableWide Product(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & DigitMask, aHigh = a >> 32;
    const uint64_t bLow = b & DigitMask, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & DigitMask) + (highLow & DigitMask);
    return FromHalves(aHigh * bHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
                      (middle << 32) | (lowLow & DigitMask));
  }

  // Long division in 32-bit digits (Knuth's algorithm D): each quotient digit is
  // estimated from the top two digits of the remainder and the top digit of the
  // normalised divisor, corrected at most twice by the next digit, and once more when
  // the subtraction goes negative. divisor must not be zero.
  static constexpr void Divide(PortableWide dividend, PortableWide divisor, PortableWide& quotient,
                               PortableWide& remainder) {
    if (divisor.high_ == 0 && (divisor.low_ >> 32) == 0) {
      // One digit: four steps of 64-by-32-bit division.
      const uint64_t d = divisor.low_;
      const uint64_t digits[4] = {dividend.high_ >> 32, dividend.high_ & DigitMask, dividend.low_ >> 32,
                                  dividend.low_ & DigitMask};
      uint64_t q[4] = {};
      uint64_t r = 0;
      for (int i = 0; i < 4; ++i) {
        const uint64_t current = (r << 32) | digits[i];
        q[i] = current / d;
        r = current % d;
      }
      quotient = FromHalves((q[0] << 32) | q[1], (q[2] << 32) | q[3]);
      remainder = r;
      return;
    }
    if (divisor > dividend) {
      quotient = 0;
      remainder = dividend;
      return;
    }

    // Digits least significant first; n digits in the divisor (2 to 4), m in the dividend.
    uint32_t u[5] = {};
    uint32_t v[4] = {};
    const int n = divisor.high_ != 0 ? ((divisor.high_ >> 32) != 0 ? 4 : 3) : 2;
    const int m = dividend.high_ != 0 ? ((dividend.high_ >> 32) != 0 ? 4 : 3) : 2;
    // Normalise: the divisor's top digit gets its top bit set; the dividend gains a digit.
    const uint64_t top = n == 4 ? divisor.high_ >> 32 : n == 3 ? divisor.high_ : divisor.low_ >> 32;
    const int shift = std::countl_zero(static_cast<uint32_t>(top));
    const PortableWide vn = divisor << shift;
    v[0] = static_cast<uint32_t>(vn.low_);
    v[1] = static_cast<uint32_t>(vn.low_ >> 32);
    v[2] = static_cast<uint32_t>(vn.high_);
    v[3] = static_cast<uint32_t>(vn.high_ >> 32);
    const PortableWide un = dividend << shift;
    u[0] = static_cast<uint32_t>(un.low_);
    u[1] = static_cast<uint32_t>(un.low_ >> 32);
    u[2] = static_cast<uint32_t>(un.high_);
    u[3] = static_cast<uint32_t>(un.high_ >> 32);
    u[4] = shift == 0 ? 0 : static_cast<uint32_t>(dividend.high_ >> (64 - shift));

    constexpr uint64_t Base = uint64_t{1} << 32;
    uint32_t q[4] = {};
    for (int j = m - n; j >= 0; --j) {
      const uint64_t top2 = (uint64_t{u[j + n]} << 32) | u[j + n - 1];
      uint64_t estimate = top2 / v[n - 1];
      uint64_t rest = top2 % v[n - 1];
      while (estimate >= Base || estimate * v[n - 2] > ((rest << 32) | u[j + n - 2])) {
        --estimate;
        rest += v[n - 1];
        if (rest >= Base) break;
      }
      // u[j ... j + n] -= estimate * v
      uint64_t carry = 0;
      int64_t borrow = 0;
      for (int i = 0; i < n; ++i) {
        const uint64_t product = estimate * v[i] + carry;
        carry = product >> 32;
        const int64_t difference = int64_t{u[i + j]} - borrow - static_cast<int64_t>(product & DigitMask);
        u[i + j] = static_cast<uint32_t>(difference);
        borrow = difference < 0 ? 1 : 0;
      }
      const int64_t difference = int64_t{u[j + n]} - borrow - static_cast<int64_t>(carry);
      u[j + n] = static_cast<uint32_t>(difference);
      if (difference < 0) { // one too many: add the divisor back
        --estimate;
        uint64_t sum = 0;
        for (int i = 0; i < n; ++i) {
          sum = uint64_t{u[i + j]} + v[i] + (sum >> 32);
          u[i + j] = static_cast<uint32_t>(sum);
        }
        u[j + n] = static_cast<uint32_t>(u[j + n] + (sum >> 32));
      }
      q[j] = static_cast<uint32_t>(estimate);
    }
    remainder = FromHalves((uint64_t{u[3]} << 32) | u[2], (uint64_t{u[1]} << 32) | u[0]) >> shift;
    quotient = FromHalves((uint64_t{q[3]} << 32) | q[2], (uint64_t{q[1]} << 32) | q[0]);
  }

  uint64_t high_ = 0;
  uint64_t low_ = 0;
};

#if defined(__SIZEOF_INT128__) && !defined(GENDATA_PORTABLE_WIDE)
__extension__ typedef unsigned __int128 Wide;
#else
using Wide = PortableWide;
#endif

} // namespace soft
