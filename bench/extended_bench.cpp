// The software extended unit beside the x87 unit: the cost of each operation the program
// uses, on operands like the program's (magnitudes near 1, the grid's arctangents).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "runtime/soft/soft_extended.h"

namespace {

// A power of two lets the index wrap with a mask: after 1023, (1023 + 1) & 1023 is 0.
constexpr int SetSize = 1024;
static_assert((SetSize & (SetSize - 1)) == 0);

// Element i of both arrays holds the same value, so the two units are timed on identical operands.
struct Operands {
  long double hard[SetSize];
  SoftExtended soft[SetSize];
};

// Deterministic values in [0.5, 8): full 64-bit significands, small exponents.
const Operands& Values() {
  // Built once, on the first call; both benchmarks call this before their loop, so the filling is
  // not timed.
  static const Operands operands = [] {
    Operands o{};
    uint64_t state = 0x243F6A8885A308D3u;
    for (int i = 0; i < SetSize; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      // The extended format stores its leading 1 explicitly, so bit 63 must be set; the x87
      // rejects a nonzero exponent without it as an invalid operand.
      const uint64_t significand = state | (1ull << 63);
      // The top two bits of state choose the exponent: with a bias of 16383, 16382 to 16385 mean
      // 2^-1 to 2^2. For state >> 62 == 3 the value lies in [4, 8). The sign bit stays 0.
      const uint16_t signExponent = static_cast<uint16_t>(16382 + (state >> 62));
      o.soft[i] = SoftExtended(significand, signExponent, 0);
      // An x87 long double keeps its significand in the first 8 bytes and its sign and exponent in
      // the next 2.
      std::memcpy(&o.hard[i], &significand, 8);
      std::memcpy(reinterpret_cast<char*>(&o.hard[i]) + 8, &signExponent, 2);
    }
    return o;
  }();
  return operands;
}

enum class Op { Add, Multiply, Divide, ToDouble, Arctan };

long double HardArctan(long double y, long double x) {
  long double r;
  // fpatan computes arctan(st(1) / st(0)) and pops one register, leaving the result on top; the
  // st(1) clobber tells the compiler that y is gone.
  __asm__("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
  return r;
}

void BM_Hardware(benchmark::State& state, Op op) {
  const Operands& o = Values();
  int i = 0;
  for (auto _ : state) {
    const long double a = o.hard[i], b = o.hard[(i + 1) & (SetSize - 1)];
    switch (op) {
    case Op::Add: benchmark::DoNotOptimize(a + b); break;
    case Op::Multiply: benchmark::DoNotOptimize(a * b); break;
    case Op::Divide: benchmark::DoNotOptimize(a / b); break;
    case Op::ToDouble: benchmark::DoNotOptimize(static_cast<double>(a)); break;
    // Scaling by 16 gives x in [8, 128), so the quotient 1/x stays at or below 1/8.
    case Op::Arctan: benchmark::DoNotOptimize(HardArctan(1.0L, a * 16)); break;
    }
    i = (i + 1) & (SetSize - 1);
  }
}

void BM_Software(benchmark::State& state, Op op) {
  const Operands& o = Values();
  // Converted before the loop, so that only the operation's own work is timed.
  const SoftExtended sixteen = 16;
  const SoftExtended one = 1;
  int i = 0;
  for (auto _ : state) {
    const SoftExtended a = o.soft[i], b = o.soft[(i + 1) & (SetSize - 1)];
    switch (op) {
    case Op::Add: benchmark::DoNotOptimize(a + b); break;
    case Op::Multiply: benchmark::DoNotOptimize(a * b); break;
    case Op::Divide: benchmark::DoNotOptimize(a / b); break;
    case Op::ToDouble: benchmark::DoNotOptimize(static_cast<double>(a)); break;
    case Op::Arctan: benchmark::DoNotOptimize(SoftPartialArctan(one, a * sixteen)); break;
    }
    i = (i + 1) & (SetSize - 1);
  }
}

BENCHMARK_CAPTURE(BM_Hardware, add, Op::Add);
BENCHMARK_CAPTURE(BM_Software, add, Op::Add);
BENCHMARK_CAPTURE(BM_Hardware, multiply, Op::Multiply);
BENCHMARK_CAPTURE(BM_Software, multiply, Op::Multiply);
BENCHMARK_CAPTURE(BM_Hardware, divide, Op::Divide);
BENCHMARK_CAPTURE(BM_Software, divide, Op::Divide);
BENCHMARK_CAPTURE(BM_Hardware, to_double, Op::ToDouble);
BENCHMARK_CAPTURE(BM_Software, to_double, Op::ToDouble);
// The software arctangent includes one software multiplication to form its argument.
BENCHMARK_CAPTURE(BM_Hardware, arctan, Op::Arctan);
BENCHMARK_CAPTURE(BM_Software, arctan, Op::Arctan);

} // namespace

BENCHMARK_MAIN();
