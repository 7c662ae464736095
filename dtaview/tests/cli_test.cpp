/*
 * Calls the command line's run() inside the test process, with string sinks in place of the two
 * output streams, and checks the exit status and the text it leaves there. Wrong usage (status 2)
 * and unreadable or malformed input (status 1) are tables of cases, each table driving one
 * parameterised test. Single tests cover help, successful output and refused plots. Tests that
 * write files do so in a temporary directory of their own, and those that need relative names make
 * it the working directory first.
 */
#include "src/cli.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "src/text_output.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

// Expected output is built from these same records with format_table and format_csv, so the tests
// check which text goes where, not how numbers are formatted.
const std::vector<Record> Good = {{-0.5, -1.4}, {0, 0}, {3, 1.5}};

struct RunResult {
  int status;
  std::string out, err;
};

// Fresh sinks for each call, so the text returned comes from this run alone even when a test calls
// it repeatedly.
RunResult run_cli(const Args& args, std::optional<platform::FileInfo> out_info = std::nullopt) {
  StringSink out, err;
  const int status = run(args, {out, err, out_info});
  return {status, out.text, err.text};
}
// Compared in full after a usage error and as the start of the help text, so a change to the
// program's usage text must be repeated here to the letter.
const std::string UsageLine =
    "usage: dtaview [--csv] [--svg OUT.svg] [FILE]\n"
    "       dtaview --seed [FILE]\n"
    "       dtaview --strd [FILE]\n";

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits. The message leaves out the "dtaview: " prefix and the newline, which the test adds.
struct UsageCase {
  const char* name;
  Args args;
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the type's namespace;
// without it a failure would show the struct as raw bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

// Judged before any file is opened: none of these names exists.
TEST_P(UsageErrors, ExitTwoWithTheProblemAndTheUsageLine) {
  const RunResult r = run_cli(GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string("dtaview: ") + GetParam().message + "\n" + UsageLine);
}

// The rows also vary order and spelling: a trailing --svg and an empty --svg= must give the same
// message, and SvgTwice mixes the two ways of passing the name.
INSTANTIATE_TEST_SUITE_P(
    Cli, UsageErrors,
    ::testing::Values(
        UsageCase{"UnknownLong", {"--bogus"}, "unknown option '--bogus'"},
        UsageCase{"UnknownShort", {"no.dta", "-x"}, "unknown option '-x'"},
        UsageCase{"ValueOnAFlag", {"--csv=yes"}, "unknown option '--csv=yes'"},
        UsageCase{"TwoFiles", {"a.dta", "b.dta"}, "more than one data file ('a.dta', 'b.dta')"},
        UsageCase{"SvgWithoutName", {"a.dta", "--svg"}, "--svg needs an output file name"},
        UsageCase{"SvgEmptyName", {"--svg=", "a.dta"}, "--svg needs an output file name"},
        UsageCase{"SvgTwice", {"--svg", "a.svg", "--svg=b.svg"}, "--svg given more than once"},
        UsageCase{"SeedWithCsv", {"--seed", "--csv"}, "--seed cannot be combined with --csv or --svg"},
        UsageCase{"SeedWithSvg", {"a.dta", "--svg", "a.svg", "--seed"},
                  "--seed cannot be combined with --csv or --svg"},
        UsageCase{"CsvWithThePlotOnStandardOutput", {"--csv", "--svg", "-", "a.dta"},
                  "--csv and --svg - would both write to standard output"},
        UsageCase{"StrdWithSeed", {"--strd", "--seed"}, "--strd cannot be combined with --csv, --svg or --seed"},
        UsageCase{"StrdWithSvg", {"--svg=a.svg", "--strd"}, "--strd cannot be combined with --csv, --svg or --seed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, HelpAndVersionGoToStandardOutput) {
  for (const char* flag : {"--help", "-h"}) {
    const RunResult r = run_cli({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with(UsageLine)) << r.out;
    // Past the usage lines only these words are looked for, so the rest of the help can be
    // reworded freely.
    for (const char* mentioned : {"--csv", "--svg", "--seed", "--strd", "--version", "TEST.DTA", "Exit status"}) {
      EXPECT_NE(r.out.find(mentioned), std::string::npos) << mentioned;
    }
  }
  const RunResult v = run_cli({"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "dtaview 1.0.0\n");
  EXPECT_EQ(v.err, "");
}

struct BadInput {
  const char* name;
  std::vector<unsigned char> bytes;  // the file's content; none for "make a directory"
  bool directory;
  const char* message;
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ExitOneNamingTheFileAndWriteNothing) {
  support::TempDirectory dir;
  const std::string path = dir.file("in.dta");
  // An empty byte list cannot mean "no file", because the Empty case needs a real file of zero
  // bytes. Missing is therefore recognised by its name, here and in the count below; renaming that
  // row breaks both.
  if (GetParam().directory) {
    fs::create_directory(path);
  } else if (std::string(GetParam().name) != "Missing") {
    fixture::write_bytes(path, GetParam().bytes);
  }
  const std::string svg = dir.file("out.svg");
  // The same input must fail identically whether a table, CSV or a plot was asked for.
  for (const Args& args : {Args{path}, Args{"--csv", path}, Args{"--svg", svg, path}}) {
    const RunResult r = run_cli(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dtaview: " + path + ": " + GetParam().message + "\n");
  }
  EXPECT_FALSE(fs::exists(svg));
  // Counting entries also catches a leftover whose name the test cannot predict. One entry is the
  // input itself; Missing has none.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
            GetParam().name == std::string("Missing") ? 0 : 1)
      << "something besides the input was left behind";
}

// Ragged works out as 40 = 2 * 16 + 8, hence two whole records and 8 bytes over. A directory can
// be opened for reading on Linux and fails at the read, which is why its message differs from
// Missing's.
INSTANTIATE_TEST_SUITE_P(
    Cli, BadInputs,
    ::testing::Values(
        BadInput{"Missing", {}, false, "cannot open: No such file or directory"},
        BadInput{"Directory", {}, true, "read error: Is a directory"},
        BadInput{"Empty", {}, false, "file is empty (0 bytes); expected 16-byte records"},
        BadInput{"Ragged", std::vector<unsigned char>(40),
                 false,
                 "size 40 bytes is not a whole number of 16-byte records "
                 "(2 whole records and 8 bytes left over)"},
        BadInput{"Infinite",
                 // record 2's y is 0x7FF0000000000000
                 {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x7F},
                 false,
                 "record 2 (counting from 1): y is +infinity"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, PrintsTableOrCsvAndWritesThePlot) {
  support::TempDirectory dir;
  const std::string path = dir.file("good.dta"), svg = dir.file("plot.svg");
  fixture::write_records(path, Good);

  const RunResult table = run_cli({path});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.err, "");
  EXPECT_EQ(table.out, format_table(Good));

  fixture::write_bytes(svg, {'o', 'l', 'd'});  // an earlier plot is replaced whole
  // With both options the CSV goes to standard output and the plot to its file, so neither may
  // disturb the other.
  const RunResult both = run_cli({"--svg", svg, "--csv", path});
  EXPECT_EQ(both.status, 0);
  EXPECT_EQ(both.err, "");
  EXPECT_EQ(both.out, format_csv(Good));
  const std::string plot = fixture::read_text(svg);
  EXPECT_TRUE(plot.starts_with("<?xml")) << plot.substr(0, 40);
  EXPECT_TRUE(plot.ends_with("</svg>\n"));
  EXPECT_NE(plot.find(path), std::string::npos) << "title does not name the file";
  // The two entries are the data file and the plot.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2)
      << "a temporary file was left behind";
}

TEST(Cli, ReportsAPlotThatCannotBeWrittenAndPrintsNothing) {
  support::TempDirectory dir;
  const std::string path = dir.file("good.dta");
  fixture::write_records(path, Good);
  // The parent directories do not exist, so creating the plot fails; the empty output checked
  // below shows that no part of the table was printed before that.
  const std::string unwritable = dir.file("no/such/dir/plot.svg");
  const RunResult r = run_cli({"--svg=" + unwritable, path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "dtaview: " + unwritable + ": cannot create: No such file or directory\n");
}

TEST(Cli, RefusesToPlotOverTheDataFile) {
  support::TempDirectory dir;
  const std::string path = dir.file("good.dta");
  fixture::write_records(path, Good);
  // Read before the run, so that the last check compares the data file's bytes with what they
  // were.
  const std::string before = fixture::read_text(path);
  // The same file under another spelling.
  const std::string alias = dir.path() + "/./good.dta";
  const RunResult r = run_cli({"--svg", alias, path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "dtaview: " + alias + ": is the data file itself; not overwriting it with the plot\n");
  EXPECT_EQ(fixture::read_text(path), before);
}

// Relative names need a working directory of the test's own.
class InDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the change, since TearDown needs it to go back. The working directory belongs
    // to the whole process, so these tests cannot share it with others running in parallel
    // threads.
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // Runs before dir_ is destroyed, so the process is not left standing in a removed directory.
  void TearDown() override { fs::current_path(previous_); }
  support::TempDirectory dir_;
  fs::path previous_;
};

TEST_F(InDirectory, ReadsTestDtaByDefault) {
  fixture::write_records("TEST.DTA", Good);
  const RunResult r = run_cli({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, format_table(Good));

  // With the file gone, the error shows which name was tried by default.
  fs::remove("TEST.DTA");
  EXPECT_EQ(run_cli({}).err, "dtaview: TEST.DTA: cannot open: No such file or directory\n");
}

TEST_F(InDirectory, DoubleDashEndsTheOptions) {
  // Without "--" this name would be taken as the option. In the second run below, --csv stands
  // before "--" and so still selects CSV.
  fixture::write_records("--csv", Good);
  fixture::write_records("-", {{1, 1.4}});
  EXPECT_EQ(run_cli({"--", "--csv"}).out, format_table(Good));
  // "-" alone is standard input (see stream_test.cpp); a file of that name is "./-".
  EXPECT_EQ(run_cli({"--csv", "--", "./-"}).out, "x,y\n1,1.4\n");
  // "./-" does not begin with a dash, so it needs no "--" before it.
  EXPECT_EQ(run_cli({"./-"}).out, format_table(std::vector<Record>{{1, 1.4}}));
}

}  // namespace
}  // namespace dtaview
