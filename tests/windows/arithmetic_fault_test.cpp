// Arithmetic faults of fault_probe.exe under Wine: the buffered text, then "Runtime error
// NNN at XXXX:YYYY." with the faulting instruction's offset from the image base, which
// must lie in the function that faults (addresses from the mingw nm, the base from the
// image's header).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

const std::string ProbePath = std::string(WindowsBuildDirectory) + "/tests/fault_probe.exe";

unsigned long ImageBase() {
  for (const std::string& line : CommandLines({MingwObjdumpPath, "-p", ProbePath})) {
    std::istringstream fields(line);
    std::string name, value;
    if (fields >> name >> value && name == "ImageBase") return std::stoul(value, nullptr, 16);
  }
  ADD_FAILURE() << "no ImageBase in the header of " << ProbePath;
  return 0;
}

// The text symbols by address; a function ends where the next one begins.
std::map<unsigned long, std::string> TextSymbols() {
  std::map<unsigned long, std::string> symbols;
  for (const std::string& line : CommandLines({MingwNmPath, "--defined-only", ProbePath})) {
    std::istringstream fields(line);
    std::string value, type, name;
    if (fields >> value >> type >> name && (type == "T" || type == "t")) {
      symbols[std::stoul(value, nullptr, 16)] = name;
    }
  }
  return symbols;
}

// The mnemonic of the instruction at `address`, as the mingw objdump disassembles it.
std::string InstructionAt(unsigned long address) {
  char start[40];
  char stop[40];
  std::snprintf(start, sizeof start, "--start-address=0x%lx", address);
  std::snprintf(stop, sizeof stop, "--stop-address=0x%lx", address + 16);
  for (const std::string& line : CommandLines({MingwObjdumpPath, "-d", start, stop, ProbePath})) {
    // "   140001558:\tde f9                \tfdivrp %st,%st(1)"
    std::istringstream fields(line);
    std::string where, bytes, instruction;
    if (std::getline(fields, where, '\t') && std::getline(fields, bytes, '\t') &&
        std::getline(fields, instruction, '\t') && std::stoul(where, nullptr, 16) == address) {
      return instruction.substr(0, instruction.find(' '));
    }
  }
  return "";
}

struct Fault {
  const char* trigger;
  const char* function;
  const char* instruction; // the faulting instruction's mnemonic, as a pattern
  int status;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.trigger; }

class ArithmeticFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ArithmeticFault, EndsWithItsCodeInTheFaultingFunction) {
  const Fault& fault = GetParam();
  const Sandbox sandbox;
  Invocation invocation;
  invocation.program = "fault_probe.exe";
  invocation.arguments = {fault.trigger};
  const RunResult run = sandbox.Run(invocation);
  EXPECT_EQ(run.process.status, fault.status) << run.process.errors;
  static const std::regex message("probe\r\nRuntime error ([0-9]{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\\.\r\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(run.process.output, m, message)) << run.process.output;
  EXPECT_EQ(std::stoi(m[1]), fault.status);
  const unsigned long offset = std::stoul(m[2], nullptr, 16) << 16 | std::stoul(m[3], nullptr, 16);

  const unsigned long base = ImageBase();
  const std::map<unsigned long, std::string> symbols = TextSymbols();
  auto function = symbols.end();
  for (auto it = symbols.begin(); it != symbols.end(); ++it) {
    if (it->second == fault.function) function = it;
  }
  ASSERT_NE(function, symbols.end()) << fault.function << " is not in the probe's symbols";
  const auto next = std::next(function);
  ASSERT_NE(next, symbols.end());
  EXPECT_GE(offset, function->first - base) << m[2] << ":" << m[3];
  EXPECT_LT(offset, next->first - base) << m[2] << ":" << m[3] << ", " << fault.function << " ends where "
                                        << next->second << " begins";
  // The instruction that faulted, not the one after it.
  const std::string instruction = InstructionAt(base + offset);
  EXPECT_TRUE(std::regex_match(instruction, std::regex(fault.instruction)))
      << "at " << m[2] << ":" << m[3] << ": " << instruction;
}

// With the run's traps enabled, converting values whose arithmetic is invalid neither
// traps nor leaves the traps off: the same lines as this machine's probe prints, then
// the division after them still faults (at a location of each build's own).
TEST(ConversionUnderTraps, NeverTrapsAndLeavesTheTrapsOn) {
  std::string outputs[2];
  const char* programs[2] = {"fault_probe", "fault_probe.exe"};
  for (int side = 0; side < 2; ++side) {
    const Sandbox sandbox;
    Invocation invocation;
    invocation.program = programs[side];
    invocation.arguments = {"convert-then-divide"};
    const RunResult run = sandbox.Run(invocation);
    EXPECT_EQ(run.process.status, 200) << programs[side] << ": " << run.process.errors;
    static const std::regex location("Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
    outputs[side] = std::regex_replace(run.process.output, location, "Runtime error 200 at the division.");
  }
  EXPECT_NE(outputs[0].find("at the division."), std::string::npos) << outputs[0];
  EXPECT_EQ(outputs[0], outputs[1]);
}

// The library's exponential does not trap here (it is linked in and checks its range
// itself), so there is no library case.
const Fault Faults[] = {
    {"integer-division", "ProbeIntegerDivision", "idivl?", 200},
    {"division-by-zero", "ProbeDivisionByZero", "fdivr?p?", 200},
    {"invalid-operation", "ProbeInvalidOperation", "fdivr?p?", 207},
    {"overflow", "ProbeOverflow", "f(add|mul)p?", 205}, // largest * 2 may be compiled as largest + largest
};

INSTANTIATE_TEST_SUITE_P(Faults, ArithmeticFault, ::testing::ValuesIn(Faults), [](const auto& info) {
  std::string name = info.param.trigger;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});

} // namespace
} // namespace wine
