// dtaview's own system calls on the real binary, faults injected with strace: a read or
// a write interrupted before it transferred anything is made again, so the bytes are
// those of an undisturbed run; standard output closed at the start stays closed for
// dtaview even when nothing can be put in its place and a file opened later takes
// handle 1; --seed reads a file that arrives in pieces to its end.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "src/records.h"
#include "tests/test_files.h"

namespace dtaview {
namespace {

using Options = std::vector<std::string>;

struct Result {
  fixture::Outcome outcome;
  std::string plot; // plot.svg, when there is one
};

Result run_in(const support::TempDirectory& dir, const support::Command& command) {
  Result run{fixture::run(command), {}};
  if (std::filesystem::exists(dir.file("plot.svg"))) run.plot = fixture::read_text(dir.file("plot.svg"));
  return run;
}

// gendata's TEST.DTA at 12:34:56.78, in `dir`; its exit status.
int run_gendata(const support::TempDirectory& dir) {
  return fixture::run_gendata(dir.path(), "12:34:56.78").status;
}

TEST(SystemCalls, InterruptedReadsAndWritesAreMadeAgain) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  ASSERT_EQ(run_gendata(dir), 0);
  // Past the 1 MiB held back, so the table streams in several writes.
  std::vector<Record> records;
  for (int i = 0; i < 30'000; ++i) records.push_back({i * 0.25, 1.0 / (i + 1)});
  fixture::write_records(dir.file("long.dta"), records);

  // Every other write fails once (EINTR before anything is written): the plot's, standard
  // output's and standard error's alike. Reads only on the data file: the loader's own
  // reads are left alone.
  const Options writes = {"-e", "trace=write", "-e", "inject=write:error=EINTR:when=1+2"};
  const auto reads = [&](const char* name) {
    return Options{"-P", dir.file(name), "-e", "inject=read:error=EINTR:when=1+2"};
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Options trace;
  };
  const Case cases[] = {
      {"TableWrites", {"long.dta"}, writes},
      {"TableReads", {"long.dta"}, reads("long.dta")},
      {"CsvWrites", {"--csv", "TEST.DTA"}, writes},
      {"PlotWrites", {"--svg", "plot.svg", "long.dta"}, writes},
      {"SeedReads", {"--seed", "TEST.DTA"}, reads("TEST.DTA")},
      {"SeedWrites", {"--seed", "TEST.DTA"}, writes},
      {"MessageWrites", {"absent.dta"}, writes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir.file("plot.svg").c_str());
    const Result plain = run_in(dir, fixture::dtaview_command(c.args, dir.path()));
    std::remove(dir.file("plot.svg").c_str());
    Options options = {"-o", "strace.log"};
    options.insert(options.end(), c.trace.begin(), c.trace.end());
    const Result traced = run_in(dir, fixture::traced(options, fixture::dtaview_command(c.args, dir.path())));
    EXPECT_EQ(traced.outcome.status, plain.outcome.status);
    EXPECT_EQ(traced.outcome.out, plain.outcome.out);
    EXPECT_EQ(traced.outcome.err, plain.outcome.err);
    EXPECT_EQ(traced.plot, plain.plot);
    EXPECT_NE(fixture::read_text(dir.file("strace.log")).find("EINTR (Interrupted system call) (INJECTED)"),
              std::string::npos);
  }
}

// Standard output closed at the start and /dev/null refused, so no placeholder holds
// handle 1 and the data file is opened on it: that file is still not standard output.
// No write is even tried on handle 1 (whatever holds it now is no output of dtaview's);
// the table's write fails as a write to a closed handle does, and the data file is not
// refused as being standard output; no plot is left.
TEST(SystemCalls, AClosedStandardOutputStaysClosedWithoutAPlaceholder) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  fixture::write_records(dir.file("data.dta"), {{1, 2}, {3, 4}});
  ASSERT_EQ(run_gendata(dir), 0);
  const Options trace = {"-o", "strace.log", "-P", "/dev/null", "-P", dir.file("data.dta"),
                         "-P", dir.file("TEST.DTA"), "-e", "inject=openat:error=EMFILE"};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"data.dta"}, {"--csv", "data.dta"}, {"--svg", "plot.svg", "data.dta"},
        {"--seed", "TEST.DTA"}}) {
    SCOPED_TRACE(args.front());
    support::Command command = fixture::traced(trace, fixture::dtaview_command(args, dir.path()));
    command.output = support::Output::Closed;
    const fixture::Outcome r = fixture::run(command);
    const std::string log = fixture::read_text(dir.file("strace.log"));
    ASSERT_NE(log.find("read(1, "), std::string::npos) << "the data file is not on handle 1:\n" << log;
    EXPECT_EQ(log.find("write(1, "), std::string::npos) << log;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "dtaview: write error on standard output: Bad file descriptor\n");
    EXPECT_EQ(fixture::names_in(dir.path()), (std::vector<std::string>{"TEST.DTA", "data.dta", "strace.log"}));
  }
}

// --seed on a FIFO that gets the file in pieces, each written only once the one before
// has been read: the file is read to its end (or the limit), not in one read, with the
// same answer as the same bytes in a regular file. One byte past gendata's file, alone
// in its piece, still makes it no gendata file.
TEST(SystemCalls, SeedReadsAFileThatArrivesInPieces) {
  support::TempDirectory dir;
  ASSERT_EQ(run_gendata(dir), 0);
  const std::string file = fixture::read_text(dir.file("TEST.DTA"));
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> piece_ends;  // the last piece ends with the bytes
  };
  const Case cases[] = {
      {"GendataFile", file, {300}},
      {"OneByteMore", file + '\x01', {300, file.size()}},
  };
  // A reader that has gone makes a later write fail (EPIPE), not end this process.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pieces_path = dir.file("pieces");
    fixture::write_bytes(pieces_path, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
    const fixture::Outcome whole = fixture::run(fixture::dtaview_command({"--seed", "pieces"}, dir.path()));
    std::remove(pieces_path.c_str());
    ASSERT_EQ(mkfifo(pieces_path.c_str(), 0600), 0);
    fixture::Outcome pieces{};
    std::thread reader([&] { pieces = fixture::run(fixture::dtaview_command({"--seed", "pieces"}, dir.path())); });
    const int fifo = ::open(pieces_path.c_str(), O_WRONLY);  // once dtaview has opened it
    ASSERT_GE(fifo, 0);
    std::size_t written = 0;
    for (const std::size_t end : c.piece_ends) {
      EXPECT_EQ(::write(fifo, c.bytes.data() + written, end - written), static_cast<ssize_t>(end - written));
      written = end;
      int unread = 1;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (unread > 0 && ::ioctl(fifo, FIONREAD, &unread) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(unread, 0) << "the piece ending at " << end << " was not read";
    }
    const ssize_t rest = static_cast<ssize_t>(c.bytes.size() - written);
    EXPECT_EQ(::write(fifo, c.bytes.data() + written, c.bytes.size() - written), rest);
    ::close(fifo);
    reader.join();
    std::remove(pieces_path.c_str());
    EXPECT_EQ(pieces.status, whole.status) << pieces.err;
    EXPECT_EQ(pieces.out, whole.out);
    EXPECT_EQ(pieces.err, whole.err);
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace dtaview
