// The ZIP package: one folder with gendata.exe, dtaview.exe, the licence, the README with
// CONTRIBUTING.md and every document of docs/ (as the source folder holds them now, so a
// page the package forgets is missed), and the manual pages rendered as HTML; every
// Markdown link and every link of the pages resolves inside the unpacked folder, and the
// programs unpacked from it run as the build's do (nothing else is needed beside them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

const std::string Package = WINDOWS_PACKAGE;
const std::string Folder = Package.substr(Package.rfind('/') + 1);
const std::string SourceDirectory = SOURCE_DIR;
struct ManualPage {
  const char* name;
  const char* title;
};
const ManualPage ManualPages[] = {{"gendata", "GENDATA(1)"}, {"dtaview", "DTAVIEW(1)"}};

// The files the package must hold, relative to its folder, sorted.
std::vector<std::string> ExpectedFiles() {
  std::vector<std::string> files = {"CONTRIBUTING.md", "LICENSE", "README.md", "dtaview.exe", "gendata.exe"};
  for (const auto& entry : std::filesystem::directory_iterator(SourceDirectory + "/docs")) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".md" || extension == ".svg" || extension == ".png")) {
      files.push_back("docs/" + entry.path().filename().string());
    }
  }
  for (const ManualPage& page : ManualPages) files.push_back(std::string("docs/man/") + page.name + ".1.html");
  std::sort(files.begin(), files.end());
  return files;
}

class ZipPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandLines({CMAKE_PATH, "-E", "tar", "xf", Package + ".zip"}, sandbox_.directory());
  }
  std::string Unpacked() const { return sandbox_.directory() + "/" + Folder; }

 private:
  const Sandbox sandbox_;
};

TEST_F(ZipPackage, HoldsTheProgramsLicenceAndEveryDocumentInOneFolder) {
  std::vector<std::string> files;
  for (const std::string& entry : CommandLines({CMAKE_PATH, "-E", "tar", "tf", Package + ".zip"})) {
    if (entry.back() == '/') continue; // a folder's own entry
    ASSERT_EQ(entry.rfind(Folder + "/", 0), 0u) << entry << " is outside the package's folder";
    files.push_back(entry.substr(Folder.size() + 1));
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, ExpectedFiles());

  // Everything but the programs and the rendered pages is the source's file.
  for (const std::string& file : ExpectedFiles()) {
    if (file.ends_with(".exe") || file.ends_with(".html")) continue;
    EXPECT_EQ(support::ReadFile(Unpacked() + "/" + file), support::ReadFile(SourceDirectory + "/" + file)) << file;
  }
}

TEST_F(ZipPackage, EveryLinkResolvesInTheUnpackedFolder) {
  // The Markdown links, anchors included, by the install tests' walker (which fails the
  // command, and so the test, naming each link that does not resolve on its standard
  // error); anything it prints is a failure too.
  for (const std::string& line : CommandLines({"/bin/sh", MARKDOWN_LINKS_SCRIPT, Unpacked()})) {
    ADD_FAILURE() << line;
  }

  // The pages: HTML of the manual page, each link to another file of the folder.
  const std::regex link("href=\"([^\"#:]+)(#[^\"]*)?\"");
  for (const ManualPage& page : ManualPages) {
    const std::string html = support::ReadFile(Unpacked() + "/docs/man/" + page.name + ".1.html");
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u) << page.name;
    EXPECT_NE(html.find(std::string("<title>") + page.title + "</title>"), std::string::npos) << page.name;
    int files = 0;
    for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it, ++files) {
      EXPECT_TRUE(std::filesystem::exists(Unpacked() + "/docs/man/" + (*it)[1].str())) << page.name << ": " << (*it)[1];
    }
    EXPECT_GT(files, 0) << page.name << " links to no other page";
  }
}

TEST_F(ZipPackage, ItsProgramsRunAsTheBuildsDo) {
  // In one directory per side: gendata writes TEST.DTA, then dtaview shows it.
  const Sandbox nativeRun, windowsRun;
  for (const char* program : {"gendata", "dtaview"}) {
    Invocation invocation;
    invocation.clock = "12:34:56.78";
    if (std::string(program) == "dtaview") invocation.arguments = {"--csv"};
    invocation.program = program;
    const RunResult native = nativeRun.Run(invocation);
    invocation.program = Unpacked() + "/" + program + ".exe";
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
  strd.program = Unpacked() + "/dtaview.exe";
  const RunResult windows = windowsRun.Run(strd);
  EXPECT_EQ(windows.process.status, 0) << windows.process.errors;
  EXPECT_EQ(windows.process.output, native.process.output);
  EXPECT_NE(native.process.output.find("9.8794023690E-01"), std::string::npos) << native.process.output;
}

} // namespace
} // namespace wine
