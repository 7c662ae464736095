// A test program on the real run-time: starts up as gendata does, leaves a line of text
// in standard output's buffer, then faults as argv[1] asks. Each fault sits in its own
// function so the test can find its address range with nm.
//
//   integer-division   idiv by a zero register
//   division-by-zero   extended 1 / 0
//   invalid-operation  extended 0 / 0
//   overflow           extended largest * 2
//   library            x87 overflow inside the maths library (expl of 20000); only
//                      where the x87 unit computes the program's arithmetic
//   convert-then-divide  formats values whose arithmetic would trap (an unnormal, a
//                      signalling NaN, ...) one per line, then divides 1 by 0: the
//                      conversion must neither trap nor leave the traps disabled
#include <cmath>
#include <cstring>

#include "runtime/runtime.h"
#include "synthesis/format_scientific.h"

extern "C" {

// Written from outside as far as the compiler knows, so nothing is folded.
Extended ProbeSink;
Extended ProbeZero = 0;
Extended ProbeLargest = ExtendedFromBits(0xFFFFFFFFFFFFFFFFu, 0x7FFE);
volatile int ProbeIntegerSink;
volatile long double ProbeExponent = 20000.0L;
volatile long double ProbeLibrarySink;

// In assembly, so that no sanitizer check stands before the division.
__attribute__((noinline)) void ProbeIntegerDivision() {
  int quotient;
  const int divisor = 0;
  __asm__ volatile("movl $7, %%eax\n\tcltd\n\tidivl %1" : "=&a"(quotient) : "r"(divisor) : "edx", "cc");
  ProbeIntegerSink = quotient;
}

__attribute__((noinline)) void ProbeDivisionByZero() { ProbeSink = Extended(1) / ProbeZero; }

__attribute__((noinline)) void ProbeInvalidOperation() { ProbeSink = ProbeZero / ProbeZero; }

__attribute__((noinline)) void ProbeOverflow() { ProbeSink = ProbeLargest * Extended(2); }

// Called through a pointer so that the compiler cannot expand it inline.
long double (*volatile ProbeExponential)(long double) = expl;
__attribute__((noinline)) void ProbeLibrary() { ProbeLibrarySink = ProbeExponential(ProbeExponent); }

} // extern "C"

namespace {

void ConvertHardValues() {
  struct Pattern {
    uint64_t significand;
    uint16_t signExponent;
  };
  const Pattern patterns[] = {
      {0x4000000000000000u, 0x4000}, // unnormal: invalid operand
      {0x8000000000000000u, 0x0000}, // pseudo-denormal
      {0xA000000000000000u, 0x7FFF}, // signalling NaN
      {0x0000000000000000u, 0x7FFF}, // pseudo-infinity
      {0xFFFFFFFFFFFFFFFFu, 0x7FFE}, // largest
      {0x8000000000000000u, 0x0001}, // smallest normal
  };
  for (const Pattern& p : patterns) {
    char text[ScientificTextCapacity];
    const int length = FormatScientific(ExtendedFromBits(p.significand, p.signExponent), 15, text);
    WriteCharacters(text, length);
    EndLine();
  }
}

} // namespace

int main(int argc, char** argv) {
  Startup();
  WriteCharacters("probe", 5);
  EndLine();
  const char* fault = argc > 1 ? argv[1] : "";
  if (std::strcmp(fault, "integer-division") == 0) ProbeIntegerDivision();
  if (std::strcmp(fault, "division-by-zero") == 0) ProbeDivisionByZero();
  if (std::strcmp(fault, "invalid-operation") == 0) ProbeInvalidOperation();
  if (std::strcmp(fault, "overflow") == 0) ProbeOverflow();
  if (std::strcmp(fault, "library") == 0) ProbeLibrary();
  if (std::strcmp(fault, "convert-then-divide") == 0) {
    ConvertHardValues();
    ProbeDivisionByZero();
  }
  FinishRun(0, nullptr);
}
