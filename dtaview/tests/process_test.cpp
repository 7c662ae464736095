// The installed program as a user runs it: exit status and what reaches each stream.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/svg_plot.h"
#include "tests/svg_check.h"

#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

using fixture::Outcome;

Outcome run_binary(const support::TempDirectory& dir, const std::vector<std::string>& args,
                   support::Output output = support::Output::File) {
  support::Command command = fixture::dtaview_command(args, dir.path());
  command.output = output;
  return fixture::run(command);
}

TEST(Process, ExitStatusAndStreams) {
  support::TempDirectory dir;
  const std::string good = dir.file("good.dta");
  fixture::write_records(good, {{-1, -1.46}, {1, 1.5}});

  const Outcome version = run_binary(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "dtaview 1.0.0\n");

  const Outcome table = run_binary(dir, {good});
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("records: 2\n"), std::string::npos) << table.out;
  EXPECT_EQ(table.err, "");

  const Outcome missing = run_binary(dir, {dir.file("absent.dta")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "dtaview: " + dir.file("absent.dta") + ": cannot open: No such file or directory\n");

  const Outcome usage = run_binary(dir, {"--bogus"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_TRUE(usage.err.ends_with("usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
                                  "       dtaview --seed [FILE]\n"
                                  "       dtaview --strd [FILE]\n"))
      << usage.err;
}

// The table, and the help and version text that end a run at once, alike.
TEST(Process, AFailedWriteToStandardOutputIsAnError) {
  support::TempDirectory dir;
  const std::string good = dir.file("good.dta");
  fixture::write_records(good, {{-1, -1.46}, {1, 1.5}});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{good}, std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
    SCOPED_TRACE(args.front());
    const Outcome full = run_binary(dir, args, support::Output::DevFull);
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "dtaview: write error on standard output: No space left on device\n");
  }
}

// Valid files at the edges of the doubles once gave NaN, infinite or out-of-frame
// coordinates; the plot of each has every coordinate finite and inside the frame.
TEST(Process, PlotsOfExtremeFilesStayInsideTheFrame) {
  const std::vector<std::vector<Record>> files = {
      {{0, 5e-324}},
      {{-1.7e308, 0}},
      {{100, 1}, {std::nextafter(100.0, 200.0), 1}},
      {{0, 1e-300}},
      {{9.7e-101, 1}, {std::nextafter(9.7e-101, 1.0), 1}},
  };
  for (const auto& records : files) {
    support::TempDirectory dir;
    fixture::write_records(dir.file("data.dta"), records);
    const auto r = fixture::run(fixture::dtaview_command({"--svg", "plot.svg", "data.dta"}, dir.path()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(check::coordinates(fixture::read_text(dir.file("plot.svg")), plan_plot(records)), "")
        << "(" << records[0].x << ", " << records[0].y << ")";
  }
}

// Names reach standard error quoted as the shell reads them: a newline cannot break the
// one-line message, nor an escape sequence reach the terminal.
TEST(Process, NamesInMessagesAreQuoted) {
  const std::string usage =
      "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
      "       dtaview --seed [FILE]\n"
      "       dtaview --strd [FILE]\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"a\nb.dta"}, "dtaview: 'a'$'\\n''b.dta': cannot open: No such file or directory\n"},
      {{"my data.dta"}, "dtaview: 'my data.dta': cannot open: No such file or directory\n"},
      {{"--svg", "\x1b[2Jout/p.svg", "data.dta"},
       "dtaview: $'\\033''[2Jout/p.svg': cannot create: No such file or directory\n"},
      {{"--x\ry"}, "dtaview: unknown option '--x'$'\\r''y'\n" + usage},
      {{"a", "b\x9b"}, "dtaview: more than one data file ('a', 'b'$'\\233')\n" + usage},
  };
  support::TempDirectory dir;
  fixture::write_records(dir.file("data.dta"), {{1, 1.5}});
  for (const Case& c : cases) {
    const auto r = fixture::run(fixture::dtaview_command(c.args, dir.path()));
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace dtaview
