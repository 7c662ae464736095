// Arithmetic faults on the real run-time (through fault_probe): the buffered text, then
// "Runtime error NNN at XXXX:YYYY." with the faulting instruction's offset from the start
// of the executable, the same on every run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

struct SymbolRange {
  unsigned long start = 0;
  unsigned long size = 0;
};

// Defined symbols of the probe as nm reports them: value and size.
std::map<std::string, SymbolRange> ProbeSymbols() {
  std::map<std::string, SymbolRange> symbols;
  for (const std::string& line : CommandLines({NmPath(), "-S", "--defined-only", FaultProbePath()})) {
    std::istringstream fields(line);
    std::string value, second, third, fourth;
    fields >> value >> second >> third >> fourth;
    SymbolRange range;
    range.start = std::strtoul(value.c_str(), nullptr, 16);
    if (fourth.empty()) {
      symbols[third] = range; // value, type, name: no size
    } else {
      range.size = std::strtoul(second.c_str(), nullptr, 16);
      symbols[fourth] = range;
    }
  }
  return symbols;
}

struct Fault {
  const char* trigger;
  const char* function; // empty: the fault lies outside the executable
  int status;
};

class ArithmeticFault : public ::testing::TestWithParam<Fault> {};

TEST_P(ArithmeticFault, EndsWithItsCodeAtTheFaultingInstruction) {
  const Fault& fault = GetParam();
  static const std::regex message("probe\r\nRuntime error ([0-9]{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\\.\r\n");

  std::string locations[2];
  for (std::string& location : locations) {
    const Sandbox sandbox;
    Invocation invocation;
    invocation.program = FaultProbePath();
    invocation.arguments = {fault.trigger};
    const RunResult run = sandbox.Run(invocation);
    ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal << "\n" << run.process.errors;
    EXPECT_EQ(run.process.status, fault.status) << run.process.errors;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(run.process.output, m, message)) << run.process.output;
    EXPECT_EQ(std::stoi(m[1]), fault.status);
    location = m[2].str() + ":" + m[3].str();
  }
  EXPECT_EQ(locations[0], locations[1]) << "the location changes from run to run";

  const unsigned long offset = std::stoul(locations[0].substr(0, 4), nullptr, 16) << 16 |
                               std::stoul(locations[0].substr(5, 4), nullptr, 16);
  if (fault.function[0] == '\0') {
    EXPECT_EQ(offset, 0u) << locations[0];
    return;
  }
  const std::map<std::string, SymbolRange> symbols = ProbeSymbols();
  ASSERT_TRUE(symbols.count("__executable_start"));
  ASSERT_TRUE(symbols.count(fault.function)) << fault.function;
  const SymbolRange function = symbols.at(fault.function);
  const unsigned long base = symbols.at("__executable_start").start;
  ASSERT_GT(function.size, 0u);
  EXPECT_GE(offset, function.start - base) << locations[0];
  EXPECT_LT(offset, function.start - base + function.size) << locations[0];
}

// With the run's traps enabled, the conversion of values whose arithmetic is invalid
// neither traps nor leaves the traps off: the division after it still faults.
TEST(ConversionUnderTraps, NeverTrapsAndLeavesTheTrapsOn) {
  static const std::regex expected(
      "probe\r\n"
      "[ -][0-9]\\.[0-9]{14}E[+-][0-9]{4}\r\n" // unnormal: some number, no trap
      " 0\\.00000000000000E\\+0000\r\n"
      "NAN\r\n"
      "NAN\r\n"
      " 1\\.18973149535723E\\+4932\r\n"
      " 3\\.36210314311209E-4932\r\n"
      "Runtime error 200 at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  const Sandbox sandbox;
  Invocation invocation;
  invocation.program = FaultProbePath();
  invocation.arguments = {"convert-then-divide"};
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited) << "killed by signal " << run.process.signal << "\n" << run.process.errors;
  EXPECT_EQ(run.process.status, 200) << run.process.errors;
  EXPECT_TRUE(std::regex_match(run.process.output, expected)) << run.process.output;
}

const Fault Faults[] = {
    {"integer-division", "ProbeIntegerDivision", 200},
    {"division-by-zero", "ProbeDivisionByZero", 200},
    {"invalid-operation", "ProbeInvalidOperation", 207},
    {"overflow", "ProbeOverflow", 205},
#if LIBRARY_SHARES_THE_UNIT
    {"library", "", 205},
#endif
};

INSTANTIATE_TEST_SUITE_P(
    Faults, ArithmeticFault, ::testing::ValuesIn(Faults),
    [](const auto& info) {
      std::string name = info.param.trigger;
      for (char& c : name) {
        if (c == '-') c = '_';
      }
      return name;
    });

} // namespace
} // namespace e2e
