// --seed on the real binaries: gendata run at a chosen reading, then dtaview --seed on
// what it wrote (or on that file damaged), bytes and statuses compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "replay/seed.h"
#include "tests/test_files.h"

namespace dtaview {
namespace {

using fixture::Outcome;

// dtaview with `args` and the environment entries `env` added to this process's, run in
// `dir`; one that does not end within a minute fails.
Outcome run_dtaview(const support::TempDirectory& dir, const std::vector<std::string>& args,
                    const std::vector<std::string>& env = {}) {
  support::Command command = fixture::dtaview_command(args, dir.path());
  for (const std::string& entry : env) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(command.environment, [&](const std::string& e) { return e.starts_with(name); });
    command.environment.push_back(entry);
  }
  return fixture::run(command, {}, 60);
}

struct GendataRun {
  std::string report;
  std::vector<unsigned char> file;
};

// gendata at `reading`, in `dir`: what it printed and the TEST.DTA it wrote there.
GendataRun run_gendata(const support::TempDirectory& dir, const std::string& reading) {
  const Outcome r = fixture::run_gendata(dir.path(), reading);
  EXPECT_EQ(r.status, 0) << reading << "\n" << r.err;
  const std::string file = fixture::read_text(dir.file("TEST.DTA"));
  return {r.out, {file.begin(), file.end()}};
}

TEST(SeedProcess, FindsTheReadingOfGendatasFile) {
  struct Case {
    const char* reading;
    const char* seed;
  };
  const Case cases[] = {
      {"12:34:56.78", "0x384E0C22"}, {"00:00:00.00", "0x00000000"}, {"23:59:59.99", "0x3B63173B"},
      {"00:59:00.99", "0x0063003B"}, {"23:00:59.00", "0x3B001700"},
  };
  for (const Case& c : cases) {
    support::TempDirectory dir;
    const GendataRun gendata = run_gendata(dir, c.reading);
    ASSERT_EQ(gendata.report.size(), 75u) << c.reading;
    // FILE defaults to TEST.DTA. The replayed run sees none of dtaview's environment:
    // neither a clock setting nor an 87 entry of its own changes the answer.
    struct Invocation {
      std::vector<std::string> args;
      std::vector<std::string> env;
    };
    for (const Invocation& i : {Invocation{{"--seed"}, {}}, Invocation{{"--seed", "TEST.DTA"}, {}},
                                Invocation{{"--seed"}, {"GENDATA_CLOCK=01:02:03.04", "87=N"}}}) {
      const Outcome r = run_dtaview(dir, i.args, i.env);
      EXPECT_EQ(r.status, 0) << c.reading << " " << i.args.size() << " arguments, " << i.env.size() << " entries";
      EXPECT_EQ(r.err, "") << c.reading;
      EXPECT_EQ(r.out, std::string("clock reading: ") + c.reading + " (generator seed " + c.seed +
                           ")\n" + gendata.report + "reproduce with: GENDATA_CLOCK=" + c.reading +
                           " gendata\n")
          << c.reading;
    }
  }
}

// As the documentation promises: lines 2 and 3 compare equal to gendata's output.
TEST(SeedProcess, ReportLinesCompareEqualWithCmp) {
  support::TempDirectory dir;
  const GendataRun gendata = run_gendata(dir, "07:08:09.10");
  const Outcome r = run_dtaview(dir, {"--seed", "TEST.DTA"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Lines 2 and 3, each with its line feed.
  const std::size_t second = r.out.find('\n') + 1;
  const std::size_t fourth = r.out.find('\n', r.out.find('\n', second) + 1) + 1;
  ASSERT_GT(second, 0u);
  ASSERT_GT(fourth, 0u);
  EXPECT_EQ(r.out.substr(second, fourth - second), gendata.report);
}

std::vector<unsigned char> with_double(std::vector<unsigned char> bytes, std::size_t at, double v) {
  std::memcpy(&bytes[at], &v, sizeof v);  // little-endian hosts, as the records are
  return bytes;
}

std::vector<unsigned char> with_bit_flipped(std::vector<unsigned char> bytes, std::size_t at) {
  bytes[at] ^= 1;
  return bytes;
}

std::vector<unsigned char> cut(const std::vector<unsigned char>& bytes, std::size_t size) {
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)};
}

std::vector<unsigned char> joined(std::vector<unsigned char> bytes,
                                  const std::vector<unsigned char>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
  return bytes;
}

std::vector<unsigned char> after_first_record(const std::vector<unsigned char>& bytes) {
  return {bytes.begin() + 16, bytes.end()};
}

std::vector<unsigned char> replayed_file(clock_reading::Reading fields) {
  const std::string file = replay_run(clock_reading::SeedOf(fields)).data_file;
  return {file.begin(), file.end()};
}

// Every way a file can fail to be one gendata wrote: one line on standard error naming
// the first record that disagrees with the closest run, status 1, nothing on standard
// output. gendata's file here comes from the reading 12:34:56.78, seed 0x384E0C22.
TEST(SeedProcess, FilesNoReadingGivesAreRefused) {
  support::TempDirectory source;
  const std::vector<unsigned char> good = run_gendata(source, "12:34:56.78").file;
  ASSERT_EQ(good.size(), GendataFileSize);
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  const std::string No = "no clock reading gives this file: ";
  const std::string Closest = " differs from the closest run's (generator seed 0x384E0C22)";

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"y1", with_bit_flipped(good, 8), No + "record 1 (counting from 1): y" + Closest},
      {"y2", with_bit_flipped(good, 16 + 8), No + "record 2 (counting from 1): y" + Closest},
      {"y41", with_bit_flipped(good, 40 * 16 + 15), No + "record 41 (counting from 1): y" + Closest},
      {"x1", with_double(good, 0, -9.5), No + "record 1 (counting from 1): x" + Closest},
      {"x3", with_double(good, 2 * 16, -9.0 + 0x1p-49), No + "record 3 (counting from 1): x" + Closest},
      {"x41", with_bit_flipped(good, 40 * 16), No + "record 41 (counting from 1): x" + Closest},
      {"nan_y1", with_double(good, 8, NaN),
       No + "record 1 (counting from 1): no draw of the generator gives its y"},
      {"nan_y20", with_double(good, 19 * 16 + 8, NaN), No + "record 20 (counting from 1): y" + Closest},
      {"far_y1", with_double(good, 8, 1.5),
       No + "record 1 (counting from 1): no draw of the generator gives its y"},
      {"truncated_record", cut(good, 640),
       No + "record 41 (counting from 1) is missing: the file is 640 bytes, gendata writes 656"},
      {"truncated_byte", cut(good, 655),
       No + "record 41 (counting from 1) is incomplete: the file is 655 bytes, gendata writes 656"},
      {"first_record_only", cut(good, 16),
       No + "record 2 (counting from 1) is missing: the file is 16 bytes, gendata writes 656"},
      {"under_a_record", cut(good, 15),
       No + "record 1 (counting from 1) is incomplete: the file is 15 bytes, gendata writes 656"},
      {"extended_byte", joined(good, {0}),
       No + "record 42 (counting from 1) should not be there: gendata writes 41 records (656 bytes)"},
      {"extended_record", joined(good, cut(good, 16)),
       No + "record 42 (counting from 1) should not be there: gendata writes 41 records (656 bytes)"},
      {"empty", {}, No + "it is empty, gendata writes 656 bytes"},
      {"minutes_60", replayed_file({12, 60, 0, 0}),
       No + "it is the run from generator seed 0x00000C3C, which is no clock reading (minutes 60)"},
      {"hours_24", replayed_file({24, 0, 0, 0}),
       No + "it is the run from generator seed 0x00001800, which is no clock reading (hours 24)"},
      // Another run's records after this one's first: the closest run is this one.
      {"spliced", joined(cut(good, 16), after_first_record(replayed_file({1, 2, 3, 4}))),
       No + "record 2 (counting from 1): y" + Closest},
  };
  for (const Case& c : cases) {
    support::TempDirectory dir;
    fixture::write_bytes(dir.file("case.dta"), c.bytes);
    const Outcome r = run_dtaview(dir, {"--seed", "case.dta"});
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, "dtaview: case.dta: " + c.message + "\n") << c.name;
  }
}

TEST(SeedProcess, FilesThatCannotBeRead) {
  support::TempDirectory dir;
  const Outcome missing = run_dtaview(dir, {"--seed"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "dtaview: TEST.DTA: cannot open: No such file or directory\n");

  const Outcome directory = run_dtaview(dir, {"--seed", "."});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.out, "");
  EXPECT_EQ(directory.err, "dtaview: .: read error: Is a directory\n");
}

// At most one byte more than gendata writes is read: a source that never ends is
// answered at once.
TEST(SeedProcess, ReadsNoMoreThanItNeeds) {
  support::TempDirectory dir;
  const Outcome r = run_dtaview(dir, {"--seed", "/dev/zero"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "dtaview: /dev/zero: no clock reading gives this file: record 1 (counting from 1): "
            "no draw of the generator gives its y\n");
}

}  // namespace
}  // namespace dtaview
