// Shared by the tests that hold the software unit against the x87 unit: extended values
// as bit patterns, moved between the two units, and both units with every exception
// masked, so that each flag raised is a trap the run's control word would take.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/soft/soft_extended.h"

namespace both {

inline constexpr uint16_t AllMasked = 0x037F;
inline constexpr uint16_t FlagBits = 0x3F;

struct Bits {
  uint64_t significand;
  uint16_t signExponent;
  bool operator==(const Bits&) const = default;
};

inline long double Hard(Bits b) {
  long double value = 0;
  std::memcpy(&value, &b.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &b.signExponent, 2);
  return value;
}
inline Bits BitsOfHard(long double value) {
  Bits b{};
  std::memcpy(&b.significand, &value, 8);
  std::memcpy(&b.signExponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return b;
}
inline SoftExtended Soft(Bits b) { return SoftExtended(b.significand, b.signExponent, 0); }
inline Bits BitsOfSoft(SoftExtended v) { return Bits{v.significand, v.signExponent}; }

inline std::string Show(Bits b) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", b.signExponent, static_cast<unsigned long long>(b.significand));
  return text;
}

// splitmix64: deterministic, so a failing operand can be replayed.
struct Random {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1)); }
};

// The hardware, one instruction at a time, flags cleared before and read after; the
// software unit's same operation.
enum class Op { Add, Subtract, Multiply, Divide, QuietCompare, SignallingCompare };

struct HardResult {
  long double value;
  uint16_t status;
};

inline HardResult HardBinary(Op op, long double a, long double b) {
  HardResult r{};
  switch (op) {
  case Op::Add:
    __asm__ volatile("fnclex\n\tfadd %%st(1), %%st\n\tfnstsw %1" : "=t"(r.value), "=m"(r.status) : "0"(a), "u"(b));
    break;
  case Op::Subtract:
    __asm__ volatile("fnclex\n\tfsub %%st(1), %%st\n\tfnstsw %1" : "=t"(r.value), "=m"(r.status) : "0"(a), "u"(b));
    break;
  case Op::Multiply:
    __asm__ volatile("fnclex\n\tfmul %%st(1), %%st\n\tfnstsw %1" : "=t"(r.value), "=m"(r.status) : "0"(a), "u"(b));
    break;
  case Op::Divide:
    __asm__ volatile("fnclex\n\tfdiv %%st(1), %%st\n\tfnstsw %1" : "=t"(r.value), "=m"(r.status) : "0"(a), "u"(b));
    break;
  case Op::QuietCompare: // C3 C2 C0 carry the order
    __asm__ volatile("fnclex\n\tfucom %%st(1)\n\tfnstsw %1" : "=t"(r.value), "=m"(r.status) : "0"(a), "u"(b));
    break;
  case Op::SignallingCompare:
    __asm__ volatile("fnclex\n\tfcom %%st(1)\n\tfnstsw %1" : "=t"(r.value), "=m"(r.status) : "0"(a), "u"(b));
    break;
  }
  return r;
}

inline SoftExtended SoftBinary(Op op, SoftExtended a, SoftExtended b) {
  switch (op) {
  case Op::Add: return a + b;
  case Op::Subtract: return a - b;
  case Op::Multiply: return a * b;
  default: return a / b;
  }
}

// Both units masked, rounding to nearest at 64 bits.
class BothUnitsMasked : public ::testing::Test {
protected:
  void SetUp() override {
    uint16_t control = AllMasked;
    __asm__ volatile("fldcw %0" : : "m"(control));
    SetSoftUnitControl(AllMasked);
  }
};

} // namespace both
