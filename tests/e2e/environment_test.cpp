// The environment entry named exactly "87" decides whether the floating-point unit is
// there; other entries and the command line change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/gendata_run.h"

namespace e2e {
namespace {

// One start of the program, shared by both suites below. UnitDeclaredAbsent passes on environment
// and output but not arguments; RunsNormally passes on environment and arguments but not output,
// so a value in the field a suite skips has no effect there.
struct StartCase {
  const char* name;
  std::vector<std::string> environment;
  std::vector<std::string> arguments;
  Output output = Output::File;
};

class UnitDeclaredAbsent : public ::testing::TestWithParam<StartCase> {};

TEST_P(UnitDeclaredAbsent, EndsAtStartWithTheMessageAnd255) {
  const Sandbox sandbox;
  Invocation invocation;
  invocation.environment = GetParam().environment;
  invocation.output = GetParam().output;
  const RunResult run = sandbox.Run(invocation);
  // A run killed by a signal has no exit status to compare, so the test stops here.
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 255);
  EXPECT_EQ(run.process.output, "Numeric co-processor required\r\n");
  // The run must end before it creates the data file, not just report the error.
  EXPECT_FALSE(PathExists(sandbox.dataFilePath()));
}

// Only a value starting with Y or y counts as present: "87= Y" fails on its leading space, and an
// empty value fails too. In NextToOtherEntries, X87=Y and 87N=Y do not outweigh 87=No.
INSTANTIATE_TEST_SUITE_P(
    Entries, UnitDeclaredAbsent,
    ::testing::Values(StartCase{"N", {"87=N"}, {}}, StartCase{"LowerN", {"87=n"}, {}},
                      StartCase{"Empty", {"87="}, {}}, StartCase{"Digit", {"87=1"}, {}},
                      StartCase{"SpaceThenY", {"87= Y"}, {}},
                      StartCase{"NextToOtherEntries", {"X87=Y", "87N=Y", "87=No"}, {}},
                      StartCase{"OnATerminal", {"87=N"}, {}, Output::Terminal}),
    [](const auto& info) { return std::string(info.param.name); });

class RunsNormally : public ::testing::TestWithParam<StartCase> {};

TEST_P(RunsNormally, SameBytesAsWithoutTheEntry) {
  const Sandbox sandbox;
  Invocation invocation;
  invocation.environment = GetParam().environment;
  invocation.arguments = GetParam().arguments;
  const RunResult run = sandbox.Run(invocation);
  ASSERT_TRUE(run.process.exited);
  EXPECT_EQ(run.process.status, 0);
  // Both runs use the default midnight clock, so their bytes are comparable.
  EXPECT_EQ(run.process.output, ReferenceRun().process.output);
  EXPECT_EQ(run.dataFile, ReferenceRun().dataFile);
}

// "87=yes" passes on its first letter. X87, 87N and "87 " are different names, so their values
// leave the unit present.
INSTANTIATE_TEST_SUITE_P(
    Entries, RunsNormally,
    ::testing::Values(StartCase{"LowerY", {"87=y"}, {}}, StartCase{"Y", {"87=Y"}, {}},
                      StartCase{"Yes", {"87=yes"}, {}}, StartCase{"PrefixedName", {"X87=N"}, {}},
                      StartCase{"LongerName", {"87N=1"}, {}}, StartCase{"SpaceInName", {"87 =N"}, {}},
                      StartCase{"YAmongOthers", {"X87=N", "87=Y", "87N=N"}, {}},
                      StartCase{"Arguments", {}, {"--help", "-n", "5", "TEST.DTA"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
