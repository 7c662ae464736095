// Run-time services used by the program's own logic: start-up, the text channel on
// standard output, the I/O check, the typed file, the random source and termination.
#pragma once

#include <cstdint>

#include "runtime/unit/extended.h"

// ---- Errors and termination ----------------------------------------------------------

// A fixed pair naming a check site or a faulting operation, printed as XXXX:YYYY.
struct ErrorLocation {
  uint16_t first;
  uint16_t second;
};

// Run-time error codes of the run-time itself (system error numbers are below 100; the
// numbers the run-time gives a short write and a create onto standard output's file are
// the platform's, runtime/platform/platform.h).
inline constexpr uint16_t FileNotAssigned = 102;
inline constexpr uint16_t FileNotOpen = 103;
inline constexpr uint16_t DivisionByZero = 200;
inline constexpr uint16_t FloatingPointOverflow = 205;
inline constexpr uint16_t InvalidFloatingPointOperation = 207;
inline constexpr uint16_t UserBreakStatus = 255;
// A GENDATA_CLOCK entry that is not a clock reading: a status no other end of the run
// gives (error numbers stay below 182, run-time errors are 200-207, breaks 255).
inline constexpr uint16_t ClockSettingStatus = 254;

// The write-out of standard output when the run ends.
inline constexpr ErrorLocation FinalWriteOutSite{0x0003, 0x0001};

void Startup();
// Ends the run: writes out standard output, restores the platform handlers, prints the
// run-time error message when `location` is not null, and exits with the low 8 bits of
// `status`. Re-entry goes straight to the end first recorded (that exit status, or a
// termination request's signal).
[[noreturn]] void FinishRun(uint16_t status, const ErrorLocation* location);
[[noreturn]] void FailWithRuntimeError(uint16_t code, ErrorLocation location);
// The code of an arithmetic fault from the unmasked x87 exceptions it raised: invalid
// operation before division by zero before overflow; 0 when none of the three is there.
uint16_t ArithmeticFaultCode(uint16_t unmasked);
// The location of a faulting operation: its offset from the start of the executable,
// high and low 16 bits; 0000:0000 for code outside it.
ErrorLocation FaultLocation(const void* code);
// Where the software unit's unmasked exceptions go: the same end as a hardware trap,
// at the code that asked for the operation. Start-up routes the unit's traps here in the
// software form; tests of the unit may do so in either form.
[[noreturn]] void SoftUnitTrapped(uint16_t unmasked, const void* address);
// Ends the run with a run-time error at `site` when PendingIoError (the run-time's own
// state, runtime/runtime_state.h, as the generator's state is) is set.
void CheckIo(ErrorLocation site);

// ---- Standard output text channel ----------------------------------------------------

// A label of up to 255 characters.
struct TextView {
  const char* chars;
  uint8_t length;
};

template <unsigned N>
constexpr TextView Text(const char (&literal)[N]) {
  static_assert(N - 1 <= 255, "a short string holds at most 255 characters");
  return TextView{literal, static_cast<uint8_t>(N - 1)};
}

// Standard output's buffer. The program's report fits it (synthesis/report.cpp asserts
// so), so in file mode the report reaches the system in one write when the run ends.
inline constexpr int TextBufferSize = 128;

// Each does nothing while PendingIoError is set.
void WriteSpaces(int count);
void WriteCharacters(const char* chars, int count);
void WriteTextField(TextView text, int width);
void EndLine();

// ---- Typed file ----------------------------------------------------------------------

enum class FileState : uint8_t { Unbound = 0, Closed, Open };

// A bound name is cut at its first NUL and at 79 characters.
inline constexpr int BoundNameCapacity = 79;

struct FileVariable {
  FileState state;
  int handle;
  uint16_t recordSize;
  char name[BoundNameCapacity + 1];
};

// A string variable of up to 255 characters.
struct ShortString {
  uint8_t length;
  char chars[255];
};

void AssignShortString(ShortString& target, TextView text);
// Bind: no system call; the file becomes closed.
void BindFile(FileVariable& file, const ShortString& name, uint16_t recordSize);
// Each leaves a code in PendingIoError on failure and does nothing while one is set.
void CreateFile(FileVariable& file);
void WriteRecord(FileVariable& file, const void* record);
void CloseFile(FileVariable& file);

// ---- Random source -------------------------------------------------------------------

// One step: GeneratorState := GeneratorState * GeneratorMultiplier + GeneratorIncrement,
// mod 2^32. The multiplier is odd, so every step can be undone.
inline constexpr uint32_t GeneratorMultiplier = 134775813u; // 08088405h
inline constexpr uint32_t GeneratorIncrement = 1u;
// The multiplier's inverse mod 2^32, by Newton's iteration: x = a is right to 3 bits
// (a * a = 1 mod 8), and each round doubles the bits that are right.
inline constexpr uint32_t GeneratorMultiplierInverse = [] {
  uint32_t x = GeneratorMultiplier;
  for (int i = 0; i < 4; ++i) x *= 2u - GeneratorMultiplier * x;
  return x;
}();
static_assert(GeneratorMultiplier * GeneratorMultiplierInverse == 1u);
// The state from which one step gives `next`.
constexpr uint32_t GeneratorStateBefore(uint32_t next) {
  return (next - GeneratorIncrement) * GeneratorMultiplierInverse;
}

// Seeds the state from the local time of day, or from the reading a GENDATA_CLOCK entry
// set at start-up.
void SeedFromClock();
// Advances the state, then returns it with the top bit inverted, divided by 2^32:
// a multiple of 2^-32 in [0, 1 - 2^-32].
Extended NextUniform();

// ---- Floating-point unit -------------------------------------------------------------

// A section of arithmetic that must not trap and computes in extended precision,
// rounding to nearest. Enter masks every exception, unless the unit already computes
// that way with every exception in `raisable` masked: changing the control word costs
// more than a short section. Leave, where Enter changed the word, clears the exception
// flags and then puts the caller's word back; otherwise the section raised only masked
// flags, which no trap and no output can see, and it leaves them as they are.
struct MaskedSection {
  uint16_t saved;
  bool changed;
};
MaskedSection EnterMaskedArithmetic(uint16_t raisable);
void LeaveMaskedArithmetic(MaskedSection section);
