// gendata.exe and dtaview.exe need nothing but what every Windows has: their import
// tables name only the system's own DLLs (no C++ runtime, libgcc or threads DLL).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(Imports, OnlySystemDlls) {
  const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "ntdll.dll", "user32.dll", "advapi32.dll"};
  for (const char* program : {"/gendata.exe", "/dtaview.exe"}) {
    const std::string path = std::string(WindowsBuildDirectory) + program;
    std::set<std::string> imported;
    for (const std::string& line : CommandLines({MingwObjdumpPath, "-p", path})) {
      const std::string::size_type at = line.find("DLL Name: ");
      if (at != std::string::npos) imported.insert(Lowered(line.substr(at + 10)));
    }
    EXPECT_TRUE(imported.count("kernel32.dll")) << path << ": no import table read";
    for (const std::string& dll : imported) EXPECT_TRUE(system.count(dll)) << path << " imports " << dll;
  }
}

} // namespace
} // namespace wine
