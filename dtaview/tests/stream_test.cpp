// The real binary on inputs of any length: memory stays bounded, the output streams,
// and errors found late or from the system end the run with one line and status 1.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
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

namespace fs = std::filesystem;
using fixture::run;

// dtaview with `args` in `dir` under `limit` bytes of address space (none when 0).
support::Command dtaview_in(const support::TempDirectory& dir, const std::vector<std::string>& args, long limit = 0) {
  support::Command command = fixture::dtaview_command(args, dir.path());
  command.addressSpaceLimit = limit;
  return command;
}

// A few MiB of heap and the libraries: 64 MiB of address space is ample, and a whole
// file or output held in memory would not fit.
constexpr long Bounded = 65536L * 1024;

std::vector<Record> random_records(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<Record> records;
  records.reserve(n);
  for (std::size_t i = 0; i < n; ++i) records.push_back({unit(engine) * 10, unit(engine) * 2});
  return records;
}

// The table's rows without the summary that follows them.
std::string rows_of(std::span<const Record> records) {
  const std::string table = format_table(records);
  return table.substr(0, table.rfind("\nrecords: "));
}

// /dev/zero is an endless run of valid records (0, 0): it streams like cat until the
// reader goes, whatever is asked for.
TEST(Streaming, AnEndlessInputStreamsInBoundedMemory) {
  if (fixture::Sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  const std::vector<Record> zeros(3, Record{0, 0});
  struct Case {
    std::vector<std::string> args;
    std::string starts;
  };
  const Case cases[] = {
      {{"/dev/zero"}, rows_of(zeros)},
      {{"--csv", "/dev/zero"}, "x,y\n0,0\n0,0\n0,0\n"},
      {{"--svg", "plot.svg", "/dev/zero"}, rows_of(zeros)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    support::TempDirectory dir;
    support::Command command = dtaview_in(dir, c.args, Bounded);
    command.output = support::Output::Pipe;
    command.outputLimit = 20'000'000;  // the reader leaves, as `| head -c 20000000`
    const auto r = run(command);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 128 + SIGPIPE);
    const std::string& out = r.out;
    EXPECT_EQ(out.size(), 20'000'000u);
    EXPECT_EQ(out.substr(0, c.starts.size()), c.starts);
    EXPECT_FALSE(fs::exists(dir.file("plot.svg")));
  }
}

TEST(Streaming, AMillionRecordsInBoundedMemory) {
  if (fixture::Sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  support::TempDirectory dir;
  const std::vector<Record> records = random_records(1'000'000, 11);
  fixture::write_records(dir.file("data.dta"), records);
  const auto r = run(dtaview_in(dir, {"--svg", "plot.svg", "data.dta"}, Bounded));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, format_table(records));
  const std::string svg = fixture::read_text(dir.file("plot.svg"));
  EXPECT_TRUE(svg.ends_with("</svg>\n"));
  EXPECT_NE(svg.find("1000000 records against the model"), std::string::npos);
  EXPECT_NE(svg.find(" of 1000000 drawn</text>"), std::string::npos) << "no word of the thinning";
  EXPECT_EQ(check::coordinates(svg, plan_plot(records)), "");
}

// A fault found once output has begun ends it there: the rows before the fault stay,
// whole, with no summary after them, and the message says what was wrong. Output under
// 1 MiB is held back, so a short file prints nothing, as any failed run did before.
TEST(Streaming, AFaultFoundLateEndsTheOutputWhereItIs) {
  const std::vector<Record> good = random_records(20'000, 3);
  std::vector<Record> bad_end = good;
  bad_end.back().y = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Record> short_bad(bad_end.end() - 41, bad_end.end());
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    bool piped;  // data.dta's bytes arrive through a pipe, named /dev/stdin
    std::string out;
    std::string err;
  };
  std::vector<unsigned char> ragged = encode_records(good);
  ragged.insert(ragged.end(), {1, 2, 3, 4, 5});
  const Case cases[] = {
      {"NaNInTheLastRecord", encode_records(bad_end), false, rows_of(std::span(good).first(19'999)),
       "dtaview: data.dta: record 20000 (counting from 1): y is NaN\n"},
      {"RaggedEndOfAPipe", ragged, true, rows_of(good),
       "dtaview: /dev/stdin: size 320005 bytes is not a whole number of 16-byte records "
       "(20000 whole records and 5 bytes left over)\n"},
      {"NaNInAShortFile", encode_records(short_bad), false, "",
       "dtaview: data.dta: record 41 (counting from 1): y is NaN\n"},
      // A regular file's size is known at the start: judged before anything is printed.
      {"RaggedRegularFile", ragged, false, "",
       "dtaview: data.dta: size 320005 bytes is not a whole number of 16-byte records "
       "(20000 whole records and 5 bytes left over)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    fixture::write_bytes(dir.file("data.dta"), c.bytes);
    support::Command command = dtaview_in(dir, {"--svg", "plot.svg", c.piped ? "/dev/stdin" : "data.dta"});
    if (c.piped) command.inputBytes = fixture::read_text(dir.file("data.dta"));
    const auto r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out == c.out) << r.out.size() << " bytes instead of " << c.out.size();
    EXPECT_FALSE(fs::exists(dir.file("plot.svg")));
  }
}

// Output that fails while the records still stream ends the run there: a fault in the
// records read later is never reached, so the write error is the one message.
TEST(Streaming, AFailedOutputEndsTheRunBeforeALaterFault) {
  std::vector<Record> records = random_records(200'000, 5);  // far more than is held back and in flight
  records.back().y = std::numeric_limits<double>::quiet_NaN();
  support::TempDirectory dir;
  fixture::write_records(dir.file("data.dta"), records);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"data.dta"},
                                               std::vector<std::string>{"--csv", "data.dta"}}) {
    SCOPED_TRACE(args.front());
    support::Command command = fixture::dtaview_command(args, dir.path());
    command.output = support::Output::DevFull;
    const auto r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dtaview: write error on standard output: No space left on device\n");
  }
}

// Under every address-space limit the run either finishes, whole, or says it ran out
// of memory in one line, with status 1 and nothing left behind; it never aborts. (Below
// the smallest limits the loader itself fails, before the program starts.)
TEST(Streaming, RunningOutOfMemoryIsAOneLineError) {
  if (fixture::Sanitized) GTEST_SKIP() << "the sanitizers' allocator handles a failed mapping itself";
  support::TempDirectory dir;
  const std::vector<Record> records = random_records(140'000, 4);  // past the plot's cap
  fixture::write_records(dir.file("data.dta"), records);
  const std::string table = format_table(records);
  int out_of_memory = 0, finished = 0;
  for (const bool plot : {false, true}) {
    for (int limit = 5000; limit <= 17000; limit += 1000) {
      SCOPED_TRACE(std::to_string(limit) + " KiB" + (plot ? " with a plot" : ""));
      const std::vector<std::string> args = plot ? std::vector<std::string>{"--svg", "plot.svg", "data.dta"}
                                                 : std::vector<std::string>{"data.dta"};
      const auto r = run(dtaview_in(dir, args, limit * 1024L));
      if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
      if (r.status == 0) {
        ++finished;
        EXPECT_TRUE(r.out == table);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(fs::exists(dir.file("plot.svg")), plot);
        fs::remove(dir.file("plot.svg"));
      } else {
        ++out_of_memory;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "dtaview: out of memory\n");
        EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"data.dta"});
      }
    }
  }
  EXPECT_GT(out_of_memory, 0) << "no limit was tight enough to matter";
  EXPECT_GT(finished, 0);
}

TEST(Streaming, AReadErrorIsAOneLineError) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  fixture::write_records(dir.file("data.dta"), random_records(20'000, 6));
  const auto r = run(fixture::traced({"-o", "/dev/null", "-P", dir.file("data.dta"), "-e", "inject=read:error=EIO:when=3"},
                                     dtaview_in(dir, {"--svg", "plot.svg", "data.dta"})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");  // two reads' rows are still held back
  EXPECT_EQ(r.err, "dtaview: data.dta: read error: Input/output error\n");
  EXPECT_EQ(fixture::names_in(dir.path()), std::vector<std::string>{"data.dta"});
}

}  // namespace
}  // namespace dtaview
