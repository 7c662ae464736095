// dtaview.exe under Wine on a file gendata.exe wrote: the same table, CSV, plot, seed
// replay and certified reference problem (--strd) as this machine's dtaview (line ends LF on both), an existing plot replaced,
// and the failures ending alike.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

struct Views {
  RunResult table, csv, plot, seed, strd;
  std::string svg; // the plot file's bytes
};

// In a directory holding gendata.exe's TEST.DTA and an earlier plot.svg, `program` shows
// the file five ways.
Views Show(const std::string& program) {
  const Sandbox sandbox;
  Invocation gendata;
  gendata.program = "gendata.exe";
  gendata.clock = "12:34:56.78";
  EXPECT_EQ(sandbox.Run(gendata).process.status, 0);
  e2e::WriteFile(sandbox.directory() + "/plot.svg", "an earlier plot");
  Views views;
  RunResult* runs[5] = {&views.table, &views.csv, &views.plot, &views.seed, &views.strd};
  const std::vector<std::string> arguments[5] = {
      {}, {"--csv"}, {"--svg", "plot.svg", "TEST.DTA"}, {"--seed"}, {"--strd"}};
  for (int view = 0; view < 5; ++view) {
    Invocation invocation;
    invocation.program = program;
    invocation.arguments = arguments[view];
    *runs[view] = sandbox.Run(invocation);
  }
  views.svg = e2e::ReadFile(sandbox.directory() + "/plot.svg");
  return views;
}

TEST(Dtaview, ShowsAndPlotsTheFileAsOnLinuxReplacingAnEarlierPlot) {
  const Views native = Show("dtaview");
  const Views windows = Show("dtaview.exe");
  for (const RunResult* run : {&native.table, &native.csv, &native.plot, &native.seed, &native.strd}) {
    EXPECT_EQ(run->process.status, 0) << run->process.errors;
  }
  EXPECT_EQ(native.table.process.output.find('\r'), std::string::npos);
  EXPECT_EQ(native.svg.substr(0, 5), "<?xml") << "the earlier plot was not replaced on Linux";

  EXPECT_EQ(windows.table.process.status, 0) << windows.table.process.errors;
  EXPECT_EQ(windows.table.process.output, native.table.process.output);
  EXPECT_EQ(windows.csv.process.status, 0) << windows.csv.process.errors;
  EXPECT_EQ(windows.csv.process.output, native.csv.process.output);
  EXPECT_EQ(windows.plot.process.status, 0) << windows.plot.process.errors;
  EXPECT_EQ(windows.plot.process.output, native.plot.process.output);
  EXPECT_EQ(windows.svg, native.svg);
  EXPECT_EQ(windows.seed.process.status, 0) << windows.seed.process.errors;
  EXPECT_EQ(windows.seed.process.output, native.seed.process.output);
  EXPECT_NE(native.seed.process.output.find("12:34:56.78"), std::string::npos) << native.seed.process.output;
  // The certified digits from the multiprecision arithmetic, the data in shortest form.
  EXPECT_EQ(windows.strd.process.status, 0) << windows.strd.process.errors;
  EXPECT_EQ(windows.strd.process.output, native.strd.process.output);
  EXPECT_NE(native.strd.process.output.find("gendata-12:34:56.78"), std::string::npos) << native.strd.process.output;
  // Nothing but the data file and the plot: no temporary file left behind.
  EXPECT_EQ(windows.plot.files, (std::vector<std::string>{"TEST.DTA", "plot.svg"}));
}

// Failures that read alike on both systems: the status, the same message on standard
// error (LF), nothing on standard output, the directory unchanged: no plot, and no
// temporary file left beside it.
TEST(Dtaview, FailsAsOnLinux) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    e2e::Output output = e2e::Output::File;
  };
  const Case cases[] = {
      {{"missing.dta"}, 1},                    // cannot open: no such file
      {{"--svg", "plot.svg", "--bogus"}, 2},   // unknown option, then the usage
      {{"--svg", "TEST.DTA"}, 1},              // the plot would replace the data file
      {{"--svg", "missing/plot.svg"}, 1},      // cannot create: no such directory
      {{"--svg", "sub"}, 1},                   // a directory is not replaced
      {{"sub"}, 1},                            // read error: a directory
      {{"--svg", "plot.svg"}, 1, e2e::Output::DevFull}, // the plot made, then dropped
      {{"--strd", "sub"}, 1},                  // read error: a directory
      {{"--strd"}, 1, e2e::Output::DevFull},   // certified, then the write fails
  };
  for (const Case& c : cases) {
    RunResult runs[2];
    const char* programs[2] = {"dtaview", "dtaview.exe"};
    for (int side = 0; side < 2; ++side) {
      const Sandbox sandbox;
      ASSERT_EQ(mkdir((sandbox.directory() + "/sub").c_str(), 0777), 0);
      Invocation gendata;
      gendata.program = "gendata";
      gendata.clock = "12:34:56.78";
      const RunResult written = sandbox.Run(gendata);
      Invocation invocation;
      invocation.program = programs[side];
      invocation.arguments = c.arguments;
      invocation.output = c.output;
      runs[side] = sandbox.Run(invocation);
      const std::string what = std::string(programs[side]) + " " + c.arguments.back();
      EXPECT_EQ(runs[side].process.status, c.status) << what;
      EXPECT_EQ(runs[side].process.output, "") << what;
      EXPECT_EQ(runs[side].files, written.files) << what;
      EXPECT_EQ(runs[side].dataFile, written.dataFile) << what;
    }
    EXPECT_NE(runs[0].process.errors.find("dtaview: "), std::string::npos) << runs[0].process.errors;
    EXPECT_EQ(runs[1].process.errors, runs[0].process.errors);
  }
}

} // namespace
} // namespace wine
