// The ZIP package: gendata.exe, dtaview.exe and the README in one folder, and the
// programs unpacked from it run as the build's do (nothing else is needed beside them).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

const std::string Package = WINDOWS_PACKAGE;
const std::string Folder = Package.substr(Package.rfind('/') + 1);

TEST(Package, HoldsBothProgramsAndTheReadmeAndTheyRun) {
  std::vector<std::string> entries =
      CommandLines(std::string(CMAKE_PATH) + " -E tar tf " + Package + ".zip");
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{Folder + "/README.md", Folder + "/dtaview.exe", Folder + "/gendata.exe"}));

  const Sandbox sandbox;
  CommandLines("cd " + sandbox.directory() + " && " + CMAKE_PATH + " -E tar xf " + Package + ".zip");
  const std::string unpacked = sandbox.directory() + "/" + Folder;
  EXPECT_EQ(e2e::ReadFile(unpacked + "/README.md"), e2e::ReadFile(README_PATH));

  // In one directory per side: gendata writes TEST.DTA, then dtaview shows it.
  const Sandbox nativeRun, windowsRun;
  for (const char* program : {"gendata", "dtaview"}) {
    Invocation invocation;
    invocation.clock = "12:34:56.78";
    if (std::string(program) == "dtaview") invocation.arguments = {"--csv"};
    invocation.program = program;
    const RunResult native = nativeRun.Run(invocation);
    invocation.program = unpacked + "/" + program + ".exe";
    const RunResult windows = windowsRun.Run(invocation);
    EXPECT_EQ(windows.process.status, 0) << program << ": " << windows.process.errors;
    EXPECT_EQ(windows.process.output, native.process.output) << program;
    EXPECT_EQ(windows.dataFile, native.dataFile) << program;
  }
  // The packaged dtaview.exe has --strd: the ZIP is built only with Boost.
  Invocation strd;
  strd.arguments = {"--strd"};
  strd.program = "dtaview";
  const RunResult native = nativeRun.Run(strd);
  strd.program = unpacked + "/dtaview.exe";
  const RunResult windows = windowsRun.Run(strd);
  EXPECT_EQ(windows.process.status, 0) << windows.process.errors;
  EXPECT_EQ(windows.process.output, native.process.output);
  EXPECT_NE(native.process.output.find("9.8794023690E-01"), std::string::npos) << native.process.output;
}

} // namespace
} // namespace wine
