// 64-bit integers in and out of GMP, whose own conversions take and give unsigned long:
// 32 bits on some hosts, so the values go through in halves.
#pragma once

#include <gmpxx.h>

#include <cstdint>

namespace both {

inline mpz_class ExactFrom64(uint64_t value) {
  mpz_class exact = static_cast<unsigned long>(value >> 32);
  exact <<= 32;
  exact += static_cast<unsigned long>(value & 0xFFFFFFFFu);
  return exact;
}

// The low 64 bits of a non-negative value.
inline uint64_t Low64(const mpz_class& value) {
  const mpz_class low = value & 0xFFFFFFFFu;
  const mpz_class high = (value >> 32) & 0xFFFFFFFFu;
  return uint64_t{high.get_ui()} << 32 | low.get_ui();
}

} // namespace both
