// dtaview.exe under Wine on a file gendata.exe wrote: the same table, CSV, plot, seed
// replay and certified reference problem (--strd) as this machine's dtaview (line ends LF
// on both) but for --seed's reproduce line, which is in cmd's form and is run by cmd; an
// existing plot replaced; and the failures ending alike.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/windows/wine_run.h"

namespace wine {
namespace {

// What dtaview.exe --seed gives as the command that writes the file of 12:34:56.78 again.
const std::string CmdReproduceLine = R"(cmd /c "set GENDATA_CLOCK=12:34:56.78&& gendata")";

struct Views {
  RunResult table, csv, plot, seed, plot_on_output, strd;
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
  support::WriteFile(sandbox.directory() + "/plot.svg", "an earlier plot");
  Views views;
  RunResult* runs[6] = {&views.table, &views.csv, &views.plot, &views.seed, &views.plot_on_output, &views.strd};
  const std::vector<std::string> arguments[6] = {
      {}, {"--csv"}, {"--svg", "plot.svg", "TEST.DTA"}, {"--seed"}, {"--svg", "-", "TEST.DTA"}, {"--strd"}};
  for (int view = 0; view < 6; ++view) {
    Invocation invocation;
    invocation.program = program;
    invocation.arguments = arguments[view];
    *runs[view] = sandbox.Run(invocation);
  }
  views.svg = support::ReadFile(sandbox.directory() + "/plot.svg");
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
  // --seed: the same reading and report; the reproduce line in each system's shell.
  EXPECT_EQ(windows.seed.process.status, 0) << windows.seed.process.errors;
  const std::string& nativeSeed = native.seed.process.output;
  const std::string& windowsSeed = windows.seed.process.output;
  const std::string nativeLine = "reproduce with: GENDATA_CLOCK=12:34:56.78 gendata\n";
  const std::string windowsLine = "reproduce with: " + CmdReproduceLine + "\n";
  ASSERT_TRUE(nativeSeed.ends_with(nativeLine)) << nativeSeed;
  ASSERT_TRUE(windowsSeed.ends_with(windowsLine)) << windowsSeed;
  EXPECT_EQ(windowsSeed.substr(0, windowsSeed.size() - windowsLine.size()),
            nativeSeed.substr(0, nativeSeed.size() - nativeLine.size()));
  EXPECT_EQ(nativeSeed.rfind("clock reading: 12:34:56.78 ", 0), 0u) << nativeSeed;
  // --svg -: the same plot, alone, on standard output.
  EXPECT_EQ(windows.plot_on_output.process.status, 0) << windows.plot_on_output.process.errors;
  EXPECT_EQ(native.plot_on_output.process.output, native.svg);
  EXPECT_EQ(windows.plot_on_output.process.output, native.svg);
  // The certified digits from the multiprecision arithmetic, the data in shortest form.
  EXPECT_EQ(windows.strd.process.status, 0) << windows.strd.process.errors;
  EXPECT_EQ(windows.strd.process.output, native.strd.process.output);
  EXPECT_NE(native.strd.process.output.find("gendata-12:34:56.78"), std::string::npos) << native.strd.process.output;
  // Nothing but the data file and the plot: no temporary file left behind.
  EXPECT_EQ(windows.plot.files, (std::vector<std::string>{"TEST.DTA", "plot.svg"}));
}

// The reproduce line does what it says in cmd, typed as a user would (a batch file runs
// its lines as the console does): in a directory with gendata.exe and no TEST.DTA, and
// no GENDATA_CLOCK in the environment, it writes the file of that reading again, prints
// that run's report, and leaves GENDATA_CLOCK unset for the lines after it. (With
// `set GENDATA_CLOCK=12:34:56.78 && gendata` the value would end in a space and gendata
// would refuse it, status 254; without `cmd /c` the variable would stay set.)
TEST(Dtaview, SeedsCmdLineWritesTheFileAgainAndLeavesTheConsoleAsItWas) {
  const RunResult original = RunGendata("gendata.exe", "12:34:56.78");
  ASSERT_EQ(original.process.status, 0) << original.process.errors;
  ASSERT_TRUE(original.dataFile);

  const Sandbox sandbox;
  std::filesystem::copy_file(ProgramPath("gendata.exe"), sandbox.directory() + "/gendata.exe");
  support::WriteFile(sandbox.directory() + "/again.bat",
                 "@echo off\r\n" + CmdReproduceLine +
                     "\r\n"
                     "if defined GENDATA_CLOCK (echo GENDATA_CLOCK is left set) else (echo GENDATA_CLOCK is not set)\r\n");
  Invocation cmd;
  cmd.program = "cmd";
  cmd.arguments = {"/c", "again.bat"};
  const RunResult again = sandbox.Run(cmd);
  EXPECT_EQ(again.process.status, 0) << again.process.errors;
  EXPECT_EQ(again.process.errors, "");
  EXPECT_EQ(again.process.output, original.process.output + "GENDATA_CLOCK is not set\r\n");
  EXPECT_EQ(again.dataFile, original.dataFile);
}

// Failures that read alike on both systems: the status, the same message on standard
// error (LF), nothing on standard output, the directory unchanged: no plot, and no
// temporary file left beside it.
TEST(Dtaview, FailsAsOnLinux) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    support::Output output = support::Output::File;
  };
  const Case cases[] = {
      {{"missing.dta"}, 1},                    // cannot open: no such file
      {{"--svg", "plot.svg", "--bogus"}, 2},   // unknown option, then the usage
      {{"--svg", "TEST.DTA"}, 1},              // the plot would replace the data file
      {{"--svg", "missing/plot.svg"}, 1},      // cannot create: no such directory
      {{"--svg", "sub"}, 1},                   // a directory is not replaced
      {{"sub"}, 1},                            // read error: a directory
      {{"--svg", "plot.svg"}, 1, support::Output::DevFull}, // the plot made, then dropped
      {{"--strd", "sub"}, 1},                  // read error: a directory
      {{"--strd"}, 1, support::Output::DevFull},   // certified, then the write fails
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

// Plots whose axes take an offset, a common exponent (with an offset, near the largest
// double) or a subnormal range, and a long title: the ticks are read from decimal text
// and the labels written as text, by the Windows build's own C++ runtime; the same bytes.
TEST(Dtaview, PlotsEveryKindOfAxisAsOnLinux) {
  const auto records = [](const std::vector<std::pair<double, double>>& pairs) {
    std::string bytes;
    for (const auto& [x, y] : pairs) {
      char record[16];
      std::memcpy(record, &x, 8); // this host and Windows are both little-endian
      std::memcpy(record + 8, &y, 8);
      bytes.append(record, 16);
    }
    return bytes;
  };
  std::vector<std::pair<double, double>> offset, subnormal;
  for (int i = 0; i < 41; ++i) offset.push_back({1234567 + 0.05 * i, 1.5 + 0.001 * i});
  for (int i = 0; i < 5; ++i) subnormal.push_back({1e-310 + 5e-311 * i, 2e-310 - 2.5e-311 * i});
  const double big = std::numeric_limits<double>::max();
  const struct {
    std::string name;
    std::string bytes;
  } files[] = {
      {"offset.dta", records(offset)},
      {"subnormal.dta", records(subnormal)},
      {"largest.dta", records({{big, 1}, {std::nextafter(big, 0.0), 1}})},
      {"huge.dta", records({{-1.7e308, 1.7e308}, {1.7e308, -1.7e308}, {0, 0}})},
      // An x offset below the lowest double; x steps of a few subnormals.
      {"lowest-offset.dta", records({{-big, big}, {-0x1.fffff69ffffffp+1023, 0x0.0000069696969p-1022}})},
      {"subnormal-step.dta", records({{0x0.04p-1022, 0x1.0000000000059p+0}, {0x0.0400000000001p-1022, 0x1.0000000000059p+0}})},
      {std::string(200, 'n') + ".dta", records({{-0.0015, 1}, {-0.001, 1.2}})},
  };
  for (const auto& file : files) {
    std::string svg[2];
    const char* programs[2] = {"dtaview", "dtaview.exe"};
    for (int side = 0; side < 2; ++side) {
      const Sandbox sandbox;
      support::WriteFile(sandbox.directory() + "/" + file.name, file.bytes);
      Invocation invocation;
      invocation.program = programs[side];
      invocation.arguments = {"--svg", "plot.svg", file.name};
      const RunResult run = sandbox.Run(invocation);
      EXPECT_EQ(run.process.status, 0) << programs[side] << " " << file.name << ": " << run.process.errors;
      svg[side] = support::ReadFile(sandbox.directory() + "/plot.svg");
    }
    EXPECT_EQ(svg[0].substr(0, 5), "<?xml") << file.name;
    EXPECT_EQ(svg[1], svg[0]) << file.name;
  }
}

} // namespace
} // namespace wine
