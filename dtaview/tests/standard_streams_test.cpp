// The real binary on its standard streams: records from standard input ("-"), the plot
// on standard output ("--svg -"), a data file that is also standard output in every
// mode, and a standard output that another process made non-blocking.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "src/svg_plot.h"
#include "src/text_output.h"
#include "tests/svg_check.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

using fixture::run;

// dtaview with `args` in `dir`.
support::Command dtaview_in(const support::TempDirectory& dir, const std::vector<std::string>& args) {
  return fixture::dtaview_command(args, dir.path());
}

// The same reading `file`'s bytes from a pipe, as `cat FILE | dtaview ...`.
support::Command piped_from(const support::TempDirectory& dir, const std::string& file,
                            const std::vector<std::string>& args) {
  support::Command command = dtaview_in(dir, args);
  command.inputBytes = fixture::read_text(dir.file(file));
  return command;
}

// The same with standard input as given: a file, or closed.
support::Command with_input(support::Command command, const std::string& path, bool closed = false) {
  command.inputPath = path;
  command.closeInput = closed;
  return command;
}

support::Command to_dev_null(support::Command command) {
  command.output = support::Output::DevNull;
  return command;
}

std::vector<Record> random_records(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Record> records;
  for (std::size_t i = 0; i < n; ++i) records.push_back({unit(engine) * 10, unit(engine) * 2});
  return records;
}

// gendata's own file, from a pinned clock, in dir as TEST.DTA.
void run_gendata(const support::TempDirectory& dir) {
  const fixture::Outcome r = fixture::run_gendata(dir.path(), "12:34:56.78");
  ASSERT_EQ(r.status, 0) << r.err;
}

// "-" reads the records from standard input, a pipe or a redirected file, in every mode,
// and gives the same output as the file named; messages call it standard input.
TEST(StandardStreams, DashReadsTheRecordsFromStandardInput) {
  support::TempDirectory dir;
  const std::vector<Record> records = random_records(100, 1);
  fixture::write_records(dir.file("data.dta"), records);
  run_gendata(dir);
  const std::string seed = run(dtaview_in(dir, {"--seed", "TEST.DTA"})).out;
  ASSERT_NE(seed.find("clock reading: 12:34:56.78"), std::string::npos) << seed;
  // The reference problem names its input in its second line.
  std::string strd = run(dtaview_in(dir, {"--strd", "TEST.DTA"})).out;
  const std::string named = "(TEST.DTA)\n";
  const std::size_t name_at = strd.find(named);
  ASSERT_NE(name_at, std::string::npos) << strd;
  strd.replace(name_at, named.size(), "(standard input)\n");
  struct Case {
    const char* name;
    support::Command command;
    std::string out;
  };
  const Case cases[] = {
      {"TableFromAPipe", piped_from(dir, "data.dta", {"-"}), format_table(records)},
      {"TableFromAFile", with_input(dtaview_in(dir, {"-"}), dir.file("data.dta")), format_table(records)},
      {"CsvFromAPipe", piped_from(dir, "data.dta", {"--csv", "-"}), format_csv(records)},
      {"AfterTheOptionsEnd", piped_from(dir, "data.dta", {"--csv", "--", "-"}), format_csv(records)},
      {"SeedFromAPipe", piped_from(dir, "TEST.DTA", {"--seed", "-"}), seed},
      {"StrdFromAPipe", piped_from(dir, "TEST.DTA", {"--strd", "-"}), strd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = run(c.command);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }

  const auto plot = run(piped_from(dir, "data.dta", {"--svg", "plot.svg", "-"}));
  EXPECT_EQ(plot.status, 0) << plot.err;
  EXPECT_EQ(plot.out, format_table(records));
  EXPECT_NE(fixture::read_text(dir.file("plot.svg")).find("standard input"), std::string::npos)
      << "the title does not name standard input";

  struct Failure {
    const char* name;
    support::Command command;
    std::string err;
  };
  const Failure failures[] = {
      {"Closed", with_input(dtaview_in(dir, {"-"}), "", true), "dtaview: standard input: cannot open: Bad file descriptor\n"},
      {"Empty", with_input(dtaview_in(dir, {"-"}), "/dev/null"),
       "dtaview: standard input: file is empty (0 bytes); expected 16-byte records\n"},
      // Only a regular file is refused as also being standard output: a device may be both.
      {"EmptyDeviceThatIsAlsoStandardOutput", to_dev_null(with_input(dtaview_in(dir, {"-"}), "/dev/null")),
       "dtaview: standard input: file is empty (0 bytes); expected 16-byte records\n"},
      {"SeedOfAnEmptyInput", with_input(dtaview_in(dir, {"--seed", "-"}), "/dev/null"),
       "dtaview: standard input: no clock reading gives this file: it is empty, gendata writes 656 bytes\n"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    const auto r = run(f.command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, f.err);
  }
}

// --svg - puts the plot, and only the plot, on standard output: the same document as
// the plot file, no table before it, no file made.
TEST(StandardStreams, ThePlotAloneGoesToStandardOutput) {
  support::TempDirectory dir;
  const std::vector<Record> records = random_records(300, 2);
  fixture::write_records(dir.file("data.dta"), records);
  const auto file = run(dtaview_in(dir, {"--svg", "plot.svg", "data.dta"}));
  ASSERT_EQ(file.status, 0) << file.err;
  const std::string plot = fixture::read_text(dir.file("plot.svg"));
  std::filesystem::remove(dir.file("plot.svg"));

  const auto r = run(dtaview_in(dir, {"--svg", "-", "data.dta"}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, plot);
  EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"data.dta"});

  // From a pipe to a pipe.
  support::Command to_a_pipe = piped_from(dir, "data.dta", {"--svg", "-", "-"});
  to_a_pipe.output = support::Output::Pipe;
  const auto piped = run(to_a_pipe);
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_TRUE(piped.out.starts_with("<?xml")) << piped.out.substr(0, 80);
  EXPECT_NE(piped.out.find("standard input"), std::string::npos);
  EXPECT_EQ(check::coordinates(piped.out, plan_plot(records)), "");

  // A bad record: nothing at all on standard output.
  std::vector<unsigned char> bytes = encode_records(records);
  bytes.resize(bytes.size() - 3);
  fixture::write_bytes(dir.file("ragged.dta"), bytes);
  const auto bad = run(piped_from(dir, "ragged.dta", {"--svg", "-", "-"}));
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "dtaview: standard input: size 4797 bytes is not a whole number of 16-byte records "
                     "(299 whole records and 13 bytes left over)\n");
}

// Whatever the mode, a data file that standard output also writes to is refused before
// anything is read or written, by the one check every mode passes: opened read-write
// (1<>) it would be overwritten from its start, appended to (>>) it would grow.
TEST(StandardStreams, NoModeReadsTheFileItsOutputGoesTo) {
  using Args = std::vector<std::string>;
  const Args modes[] = {{}, {"--csv"}, {"--svg", "plot.svg"}, {"--svg", "-"}, {"--seed"}, {"--strd"}};
  for (const Args& mode : modes) {
    // As a shell's 1<> and >>.
    for (const int flags : {O_RDWR | O_CREAT, O_WRONLY | O_CREAT | O_APPEND}) {
      for (const bool from_input : {false, true}) {
        support::TempDirectory dir;
        run_gendata(dir);
        const std::string before = fixture::read_text(dir.file("TEST.DTA"));
        Args args = mode;
        args.push_back(from_input ? "-" : "TEST.DTA");
        support::Command command = dtaview_in(dir, args);
        command.outputPath = dir.file("TEST.DTA");
        command.outputFlags = flags;
        if (from_input) command.inputPath = dir.file("TEST.DTA");
        SCOPED_TRACE(args.front() + (flags & O_APPEND ? " >>" : " 1<>") + (from_input ? " <TEST.DTA" : ""));
        const auto r = run(command);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("dtaview: ") + (from_input ? "standard input" : "TEST.DTA") +
                             ": is also standard output; not reading it while writing to it\n");
        EXPECT_EQ(fixture::read_text(dir.file("TEST.DTA")), before);
        EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"TEST.DTA"});
      }
    }
  }
}

// A pipe whose write end another process made non-blocking, full when the run starts,
// with a reader that starts once the run waits (in poll): the run waits for room as a
// blocking write would, and every byte arrives.
TEST(StandardStreams, ANonBlockingOutputIsWaitedFor) {
  support::TempDirectory dir;
  const std::vector<Record> records = random_records(60'000, 3);  // past the 1 MiB held back
  fixture::write_records(dir.file("data.dta"), records);
  const std::string data = dir.file("data.dta");
  // A wait whose first poll is interrupted (EINTR injected by strace) waits again.
  const std::vector<std::string> interrupted_poll = {fixture::Strace, "-qq", "-o", "/dev/null",
                                                     "-e", "trace=poll,ppoll",
                                                     "-e", "inject=poll,ppoll:error=EINTR:when=1"};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    bool interrupted;
  };
  const Case cases[] = {
      {"Csv", {"--csv", data}, format_csv(records), false},
      {"Table", {data}, format_table(records), false},
      {"CsvPollInterrupted", {"--csv", data}, format_csv(records), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::Command command = fixture::dtaview_command(c.args);
    command.output = support::Output::FullPipe;
    if (c.interrupted) {
      SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
      command.argv.insert(command.argv.begin(), interrupted_poll.begin(), interrupted_poll.end());
      command.environment.push_back("ASAN_OPTIONS=detect_leaks=0");  // the leak check cannot run traced
    }
    bool waited = false;
    const support::Outcome run = support::Run(
        command,
        [&](pid_t pid) {
          const pid_t viewer = c.interrupted ? support::TracedChild(pid) : pid;
          waited = viewer != 0 && support::WaitUntilPolling(viewer);
        },
        120);
    EXPECT_TRUE(waited) << "the run did not wait for room";
    ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_GE(run.output.size(), run.prefilled);
    const std::string out = run.output.substr(run.prefilled);
    EXPECT_TRUE(out == c.out) << out.size() << " bytes instead of " << c.out.size();
  }
}

}  // namespace
}  // namespace dtaview
