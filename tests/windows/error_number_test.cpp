// The Windows column of the error table, as the reference documents it: Windows' system
// error codes to the program's numbers. The situations a test can bring about under
// Wine (parity_test.cpp) reach only a few rows; this reads every row.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

TEST(ErrorNumber, WindowsCodesGiveTheDocumentedNumbers) {
  const std::map<long, int> documented = {
      {1, 1},     {87, 1},                                  // invalid function
      {2, 2},                                               // file not found
      {3, 3},     {123, 3},   {206, 3},  {267, 3},          // path not found
      {4, 4},                                               // too many open files
      {5, 5},     {32, 5},    {33, 5},                      // access denied
      {6, 6},                                               // invalid handle
      {8, 8},     {14, 8},                                  // not enough memory
      {17, 17},                                             // not the same device
      {109, 29},  {232, 29},  {233, 29},                    // the reader of a pipe has gone
      {39, 101},  {112, 101}, {223, 101},                   // disk full
      {19, 150},  {20, 151},  {21, 152}, {22, 153}, {23, 154}, {24, 155}, {25, 156}, // device faults
      {26, 157},  {1785, 157}, {27, 158}, {28, 159}, {29, 160}, {30, 161}, {31, 162}, {1117, 162},
      // Anything else is a general failure.
      {0, 31},    {7, 31},    {18, 31},  {34, 31},  {80, 31}, {183, 31}, {995, 31}, {65535, 31},
  };
  const Sandbox sandbox;
  Invocation invocation;
  invocation.program = "error_number_probe.exe";
  for (const auto& [code, number] : documented) invocation.arguments.push_back(std::to_string(code));
  const RunResult run = sandbox.Run(invocation);
  ASSERT_EQ(run.process.status, 0) << run.process.errors;
  std::map<long, int> actual;
  std::istringstream lines(run.process.output);
  for (long code, number; lines >> code >> number;) actual[code] = static_cast<int>(number);
  EXPECT_EQ(actual, documented);
}

} // namespace
} // namespace wine
