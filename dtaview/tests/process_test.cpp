// The installed program as a user runs it: exit status and what reaches each stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/test_files.h"

namespace dtaview {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome run_binary(const fixture::TempDir& dir, const std::string& args,
                   const std::string& stdout_to = "") {
  const std::string out = stdout_to.empty() ? dir.file("stdout") : stdout_to;
  const int status = fixture::shell(fixture::quoted(DTAVIEW_BINARY) + " " + args + " >" +
                                    fixture::quoted(out) + " 2>" +
                                    fixture::quoted(dir.file("stderr")) + " </dev/null");
  return {status, stdout_to.empty() ? fixture::read_text(out) : "",
          fixture::read_text(dir.file("stderr"))};
}

TEST(Process, ExitStatusAndStreams) {
  fixture::TempDir dir;
  const std::string good = dir.file("good.dta");
  fixture::write_records(good, {{-1, -1.46}, {1, 1.5}});

  const Outcome version = run_binary(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "dtaview 1.0.0\n");

  const Outcome table = run_binary(dir, fixture::quoted(good));
  EXPECT_EQ(table.status, 0);
  EXPECT_NE(table.out.find("records: 2\n"), std::string::npos) << table.out;
  EXPECT_EQ(table.err, "");

  const Outcome missing = run_binary(dir, fixture::quoted(dir.file("absent.dta")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "dtaview: " + dir.file("absent.dta") + ": cannot open: No such file or directory\n");

  const Outcome usage = run_binary(dir, "--bogus");
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_TRUE(usage.err.ends_with("usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
                                  "       dtaview --seed [FILE]\n"))
      << usage.err;
}

TEST(Process, AFailedWriteToStandardOutputIsAnError) {
  fixture::TempDir dir;
  const std::string good = dir.file("good.dta");
  fixture::write_records(good, {{-1, -1.46}, {1, 1.5}});
  const Outcome full = run_binary(dir, fixture::quoted(good), "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "dtaview: write error on standard output: No space left on device\n");
}

}  // namespace
}  // namespace dtaview
