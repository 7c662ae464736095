// The plot file as the real binary writes it, in directories other users share, with
// targets of every kind, racing runs, and outputs that fail.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "src/text_output.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"
#include "tools/sample_data.h"

namespace dtaview {
namespace {

namespace fs = std::filesystem;
using fixture::run;
using Names = std::vector<std::string>;

// dtaview with `args` in `dir`, standard output as given.
support::Command dtaview_in(const std::string& dir, const std::vector<std::string>& args,
                            support::Output output = support::Output::File) {
  support::Command command = fixture::dtaview_command(args, dir);
  command.output = output;
  return command;
}

// What a name is, without following a link: kind, inode and, for a regular file or a
// link, what it holds.
std::string describe(const std::string& path) {
  struct stat s {};
  if (::lstat(path.c_str(), &s) != 0) return "absent";
  std::string d = std::to_string(s.st_mode & S_IFMT) + " inode " + std::to_string(s.st_ino);
  if (S_ISREG(s.st_mode)) d += " holding " + fixture::read_text(path);
  if (S_ISLNK(s.st_mode)) d += " to " + fs::read_symlink(path).string();
  return d;
}

// The plot's temporary file in `dir` (plot.svg.dtaview-...), or empty when there is none.
std::string temporary_file(const support::TempDirectory& dir) {
  for (const std::string& name : fixture::names_in(dir.path())) {
    if (name.starts_with("plot.svg.dtaview-")) return dir.file(name);
  }
  return "";
}

// The directory as another user's files would find it: world-writable and sticky.
void share(const support::TempDirectory& dir) {
  fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
}

void write_sample(const std::string& path, std::uint64_t seed = 1) {
  fixture::write_records(path, make_sample(seed).records);
}

// The plot dtaview makes of data.dta in a directory where nothing else is in the way.
std::string clean_plot(const std::string& data_name, std::uint64_t seed = 1) {
  support::TempDirectory clean;
  write_sample(clean.file(data_name), seed);
  const auto r = run(dtaview_in(clean.path(), {"--svg", "plot.svg", data_name}));
  EXPECT_EQ(r.status, 0) << r.err;
  return fixture::read_text(clean.file("plot.svg"));
}

// Names that the plot's temporary file once had, planted there by another user: none
// is written through, opened, moved or removed.
TEST(PlotFile, NamesPlantedBesideTheTargetChangeNothing) {
  if (!fixture::is_root()) GTEST_SKIP() << "the other user is impersonated from root";
  SUPPORT_REQUIRE_TOOL("setpriv", fixture::Setpriv);
  support::TempDirectory private_dir;
  const std::string victim = private_dir.file("secret");
  struct Case {
    const char* name;
    Names plant;        // run as nobody in the shared directory; empty: none
    const char* data;   // the data file's name
  };
  const Case cases[] = {
      {"LinkToAnotherUsersFile", {"ln", "-s", victim, "plot.svg.dtaview-tmp"}, "data.dta"},
      {"Fifo", {"mkfifo", "plot.svg.dtaview-tmp"}, "data.dta"},
      {"TheDataFileItself", {}, "plot.svg.dtaview-tmp"},
  };
  fixture::write_bytes(victim, {'k', 'e', 'e', 'p'});
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    share(dir);
    write_sample(dir.file(c.data));
    if (!c.plant.empty()) {
      const auto planted = run(fixture::as_nobody(fixture::command_in(dir.path(), c.plant)));
      ASSERT_EQ(planted.status, 0) << planted.err;
    }
    const Names before = fixture::names_in(dir.path());
    const std::string planted = describe(dir.file("plot.svg.dtaview-tmp"));
    // A FIFO once held the run forever: a bounded wait.
    const auto r = run(dtaview_in(dir.path(), {"--svg", "plot.svg", c.data}), {}, 20);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fixture::read_text(dir.file("plot.svg")), clean_plot(c.data));
    EXPECT_EQ(describe(dir.file("plot.svg.dtaview-tmp")), planted);
    EXPECT_EQ(fixture::read_text(victim), "keep");
    Names after = before;
    after.push_back("plot.svg");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(fixture::names_in(dir.path()), after);
  }
}

// A random name cannot be planted in advance, so the create itself must refuse any
// existing name: O_EXCL (which a link cannot get past) and O_NOFOLLOW, beside the target,
// then a rename onto it.
TEST(PlotFile, TheTemporaryFileIsCreatedExclusivelyBesideTheTarget) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  fs::create_directory(dir.file("out"));
  write_sample(dir.file("data.dta"));
  const auto r = run(fixture::traced({"-f", "-e", "trace=openat,rename,renameat,renameat2", "-o", "trace"},
                                     dtaview_in(dir.path(), {"--svg", "out/plot.svg", "data.dta"}, support::Output::DevNull)));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string trace = fixture::read_text(dir.file("trace"));
  std::smatch created;
  ASSERT_TRUE(std::regex_search(trace, created, std::regex(R"re(openat\((\d+), "(plot\.svg\.dtaview-[0-9a-f]{16})", ([A-Z_|]+), 0666\) = \d+)re")))
      << trace;
  const std::string flags = created[3];
  for (const char* flag : {"O_CREAT", "O_EXCL", "O_NOFOLLOW", "O_WRONLY"}) {
    EXPECT_NE(flags.find(flag), std::string::npos) << flag << " missing from " << flags;
  }
  EXPECT_NE(trace.find("renameat(" + created[1].str() + ", \"" + created[2].str() + "\", " +
                       created[1].str() + ", \"plot.svg\") = 0"),
            std::string::npos)
      << trace;
  EXPECT_EQ(fixture::names_in(dir.file("out")), Names{"plot.svg"});
}

// Runs racing for one target each put a whole plot of their own in place; the one that
// stays is one run's plot, byte for byte.
TEST(PlotFile, ConcurrentRunsEachPutAWholePlotInPlace) {
  constexpr int Runs = 4;
  support::TempDirectory dir;
  std::vector<std::string> plots;
  std::mt19937_64 engine(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < Runs; ++i) {
    // Big enough (50 000 points, 2 MB of SVG) that the writes overlap.
    std::vector<Record> records;
    for (int k = 0; k < 50'000; ++k) records.push_back({unit(engine) * 10, unit(engine) * 2});
    const std::string name = "data" + std::to_string(i) + ".dta";
    fixture::write_records(dir.file(name), records);
    const auto solo = run(dtaview_in(dir.path(), {"--svg", "solo" + std::to_string(i) + ".svg", name}, support::Output::DevNull));
    ASSERT_EQ(solo.status, 0) << solo.err;
    plots.push_back(fixture::read_text(dir.file("solo" + std::to_string(i) + ".svg")));
  }
  for (int round = 0; round < 5; ++round) {
    std::vector<support::Process> runs;
    for (int i = 0; i < Runs; ++i) {
      runs.emplace_back(dtaview_in(dir.path(), {"--svg", "plot.svg", "data" + std::to_string(i) + ".dta"},
                                   support::Output::DevNull),
                        300);
    }
    for (int i = 0; i < Runs; ++i) {
      const support::Outcome r = runs[static_cast<std::size_t>(i)].Wait();
      EXPECT_TRUE(r.exited && r.status == 0) << "run " << i << ": status " << r.status << ", signal " << r.signal;
      EXPECT_EQ(r.errors, "") << "run " << i;
    }
    const std::string plot = fixture::read_text(dir.file("plot.svg"));
    EXPECT_NE(std::find(plots.begin(), plots.end(), plot), plots.end())
        << "round " << round << ": not one run's plot (" << plot.size() << " bytes)";
    for (const std::string& name : fixture::names_in(dir.path())) {
      EXPECT_EQ(name.find("dtaview-"), std::string::npos) << "left behind: " << name;
    }
  }
}

// Ended by a signal or failing while the plot is being written: no temporary file and
// no plot stay behind. A file size limit brings both on at that moment.
TEST(PlotFile, AWriteCutShortLeavesNothingBehind) {
  struct Case {
    const char* name;
    bool ignore_the_signal;  // SIGXFSZ ignored from the start
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"KilledBySignal", false, 128 + SIGXFSZ, ""},
      {"WriteFails", true, 1, "dtaview: plot.svg: write error: File too large\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    support::Command command = dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}, support::Output::DevNull);
    command.fileSizeLimit = 8192;
    if (c.ignore_the_signal) command.ignoredSignals = {SIGXFSZ};
    const auto r = run(command);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(fixture::names_in(dir.path()), Names{"data.dta"});
  }
}

// A plot that cannot be written, once standard output has begun (more than the 1 MiB
// held back), still lets that output end whole: everything built before the failure,
// the table to its summary, is passed on, and then the plot's message. Here the plot
// fails as it is made durable (the run's first fsync, before the rename).
TEST(PlotFile, AFailedPlotLetsTheOutputBegunEndWhole) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  std::vector<Record> records;
  for (int i = 0; i < 30'000; ++i) records.push_back({static_cast<double>(i), 1.5});
  fixture::write_records(dir.file("data.dta"), records);
  const auto r = run(fixture::traced({"-o", "/dev/null", "-e", "inject=fsync:error=EIO:when=1"},
                                     fixture::dtaview_command({"--svg", "plot.svg", "data.dta"}, dir.path())));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dtaview: plot.svg: write error: Input/output error\n");
  EXPECT_TRUE(r.out == format_table(records)) << r.out.size() << " bytes";
  EXPECT_EQ(fixture::names_in(dir.path()), Names{"data.dta"});
}

// Between writing the plot and renaming it, standard output is written: stopped there
// (strace sends SIGSTOP as the first write begins, which stops the run as it returns),
// the run lets another process swap the target or the temporary file, which the checks
// made just before the rename must catch.
TEST(PlotFile, TheTargetAndTheTemporaryFileAreCheckedAgainBeforeTheRename) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  struct Case {
    const char* name;
    void (*swap)(const support::TempDirectory& dir);  // done while the run is held
    const char* message;
    Names left;
  };
  const Case cases[] = {
      {"TargetBecomesAFifo",
       [](const support::TempDirectory& dir) {
         fs::remove(dir.file("plot.svg"));
         ASSERT_EQ(::mkfifo(dir.file("plot.svg").c_str(), 0666), 0);
       },
       "dtaview: plot.svg: is a FIFO; not replacing it with the plot\n", {"data.dta", "out.txt", "plot.svg"}},
      {"TemporaryFileReplaced",
       [](const support::TempDirectory& dir) {
         fixture::write_bytes(dir.file("planted"), {'p', 'l', 'a', 'n', 't', 'e', 'd', '\n'});
         const std::string temporary = temporary_file(dir);
         ASSERT_NE(temporary, "");
         fs::rename(dir.file("planted"), temporary);
       },
       "dtaview: plot.svg: cannot rename the plot into place: its temporary file was replaced\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    fixture::write_bytes(dir.file("plot.svg"), {'o', 'l', 'd'});
    support::Command held = fixture::traced({"-o", "/dev/null", "-P", dir.file("out.txt"), "-e", "inject=write:signal=SIGSTOP:when=1"},
                                            dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}));
    held.outputPath = dir.file("out.txt");
    // The swap waits for the first bytes on standard output: the run is then stopped,
    // past its first checks, with its temporary file written.
    bool swapped = false;
    const auto r = run(held, [&](pid_t tracer) {
      swapped = fixture::at_stop(tracer, [&] { return fs::exists(dir.file("out.txt")) && fs::file_size(dir.file("out.txt")) > 0; },
                                 [&](pid_t) { c.swap(dir); });
    });
    EXPECT_TRUE(swapped) << "the run was not held at its first write";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    if (std::string(c.name) == "TargetBecomesAFifo") {
      EXPECT_EQ(fixture::names_in(dir.path()), c.left);
      EXPECT_TRUE(fs::is_fifo(dir.file("plot.svg")));
    } else {
      // The other process's file keeps its name; the target is untouched.
      EXPECT_EQ(fixture::read_text(dir.file("plot.svg")), "old");
      const Names names = fixture::names_in(dir.path());
      ASSERT_EQ(names.size(), 4u);
      EXPECT_EQ(fixture::read_text(dir.file(names[3])), "planted\n");
    }
    EXPECT_EQ(fixture::read_text(dir.file("out.txt")), format_table(make_sample(1).records));
  }
}

// A termination signal while the plot's temporary file is being created (the run stopped
// by strace as the create returns, the file made) waits until the handler knows the file,
// then removes it: the worker threads that format the rows take no signals, so it
// cannot be handled by one of them in that window, where nothing is known to remove.
// The file is long enough for the workers to start (more than one batch of rows).
TEST(PlotFile, ASignalDuringTheCreateLeavesNoTemporaryFile) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  std::vector<Record> records;
  for (int i = 0; i < 20'000; ++i) records.push_back({i * 1e-3 - 10, 1});
  fixture::write_records(dir.file("data.dta"), records);
  // Which openat the create is: counted in a run of its own.
  const auto counted = run(fixture::traced({"-o", "openat.log", "-e", "trace=openat"},
                                           dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}, support::Output::DevNull)));
  ASSERT_EQ(counted.status, 0) << counted.err;
  int create = 0;
  {
    std::istringstream log(fixture::read_text(dir.file("openat.log")));
    int number = 0;
    for (std::string line; create == 0 && std::getline(log, line);) {
      ++number;
      if (std::regex_search(line, std::regex("dtaview-.*O_EXCL"))) create = number;
    }
  }
  ASSERT_GT(create, 0) << fixture::read_text(dir.file("openat.log"));
  fs::remove(dir.file("openat.log"));
  fs::remove(dir.file("plot.svg"));

  support::Command held = fixture::traced(
      {"-o", "/dev/null", "-e", "trace=openat", "-e", "inject=openat:signal=SIGSTOP:when=" + std::to_string(create)},
      dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}));
  held.outputPath = dir.file("out.txt");
  bool stopped = false;
  const auto r = run(held, [&](pid_t tracer) {
    stopped = fixture::at_stop(tracer, [&] { return !temporary_file(dir).empty(); },
                               [](pid_t child) { ::kill(child, SIGTERM); });
  });
  EXPECT_TRUE(stopped) << "the run was not held at its create";
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_EQ(fixture::names_in(dir.path()), (Names{"data.dta", "out.txt"}));
}

void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Only a regular file (or no file) is replaced. Anything else is left as it was, with
// nothing printed and nothing created. A link is not followed: the name is what counts.
TEST(PlotTarget, ARegularFileOrNothingElse) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"fifo", "is a FIFO"},
      {"socket", "is a socket"},
      {"directory", "is a directory"},
      {"device", "is a character device"},
      {"link-to-a-file", "is a symbolic link"},
      {"link-to-standard-output", "is a symbolic link"},
      {"dangling-link", "is a symbolic link"},
      {"link-to-a-directory", "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    fixture::write_bytes(dir.file("pointee"), {'o', 'l', 'd'});
    const std::string target = dir.file(c.name);
    const std::string kind = c.name;
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
    }
    if (kind == "socket") make_socket(target);
    if (kind == "directory") fs::create_directory(target);
    if (kind == "device") {
      if (!fixture::is_root()) continue;  // making a device node takes root
      ASSERT_EQ(::mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);  // the null device
    }
    if (kind == "link-to-a-file") fs::create_symlink("pointee", target);
    if (kind == "link-to-standard-output") fs::create_symlink("/proc/self/fd/1", target);
    if (kind == "dangling-link") fs::create_symlink("nowhere", target);
    if (kind == "link-to-a-directory") fs::create_symlink(".", target);
    const std::string before = describe(target);
    const Names names = fixture::names_in(dir.path());
    const auto r = run(dtaview_in(dir.path(), {"--svg", c.name, "data.dta"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "dtaview: " + std::string(c.name) + ": " + c.message + "; not replacing it with the plot\n");
    EXPECT_EQ(describe(target), before);
    EXPECT_EQ(fixture::read_text(dir.file("pointee")), "old");
    EXPECT_EQ(fixture::names_in(dir.path()), names);
  }
}

// The same file under another name, judged by device and inode: neither standard output
// nor the data file is overwritten, and nothing is printed.
TEST(PlotTarget, NeitherStandardOutputNorTheDataFile) {
  struct Case {
    const char* name;
    const char* output;  // standard output's file; empty: the runner's capture
    int flags;           // as a shell's > (O_TRUNC) or >> (O_APPEND)
    std::vector<std::string> args;
    const char* file;  // the file that must be unchanged
    const char* message;
  };
  const Case cases[] = {
      {"StandardOutput", "plot.svg", O_WRONLY | O_CREAT | O_TRUNC, {"--svg", "plot.svg", "data.dta"}, "plot.svg",
       "dtaview: plot.svg: is standard output; not overwriting it with the plot\n"},
      {"StandardOutputAppendedToALink", "alias.svg", O_WRONLY | O_CREAT | O_APPEND, {"--svg", "plot.svg", "data.dta"}, "plot.svg",
       "dtaview: plot.svg: is standard output; not overwriting it with the plot\n"},
      {"DataFileByAHardLink", "", 0, {"--svg", "alias.dta", "data.dta"}, "data.dta",
       "dtaview: alias.dta: is the data file itself; not overwriting it with the plot\n"},
      {"DataFileAsStandardOutput", "data.dta", O_WRONLY | O_CREAT | O_APPEND, {"data.dta"}, "data.dta",
       "dtaview: data.dta: is also standard output; not reading it while writing to it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    fixture::write_bytes(dir.file("plot.svg"), {'o', 'l', 'd'});
    fs::create_hard_link(dir.file("plot.svg"), dir.file("alias.svg"));
    fs::create_hard_link(dir.file("data.dta"), dir.file("alias.dta"));
    const bool truncated = (c.flags & O_TRUNC) != 0 && std::string(c.output) == c.file;
    const std::string kept = truncated ? "" : fixture::read_text(dir.file(c.file));
    support::Command command = dtaview_in(dir.path(), c.args);
    if (*c.output != '\0') {
      command.outputPath = dir.file(c.output);
      command.outputFlags = c.flags;
    }
    const auto r = run(command);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(fixture::read_text(dir.file(c.file)), kept);
    EXPECT_EQ(fixture::names_in(dir.path()), (Names{"alias.dta", "alias.svg", "data.dta", "plot.svg"}));
  }
}

// The plot goes in place only after standard output has taken everything: a full or
// closed output leaves neither a plot nor a temporary file, also when the output was
// already streaming (more than the 1 MiB held back).
TEST(PlotFile, NoPlotWhenStandardOutputFails) {
  struct Case {
    const char* name;
    support::Output output;
    bool close_input;
    const char* reason;
  };
  // With standard input closed too, the data file takes handle 0, and handle 1 must not
  // go to the plot's temporary file.
  const Case cases[] = {{"Full", support::Output::DevFull, false, "No space left on device"},
                        {"Closed", support::Output::Closed, false, "Bad file descriptor"},
                        {"ClosedWithInput", support::Output::Closed, true, "Bad file descriptor"}};
  for (const std::size_t records : {std::size_t{41}, std::size_t{30'000}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(records) + " records");
      support::TempDirectory dir;
      std::vector<Record> data;
      for (std::size_t i = 0; i < records; ++i) data.push_back({static_cast<double>(i), 1.5});
      fixture::write_records(dir.file("data.dta"), data);
      support::Command command = dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}, c.output);
      command.closeInput = c.close_input;
      const auto r = run(command);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("dtaview: write error on standard output: ") + c.reason + "\n");
      EXPECT_EQ(fixture::names_in(dir.path()), Names{"data.dta"});
    }
  }
}

// Creating in a directory this user may not write to is found before anything is read
// or printed, however long the table would be. A target refused for what it is, is
// named as such there too: what the name holds is judged before the directory.
TEST(PlotFile, AnUnwritableDirectoryIsFoundBeforeAnythingIsPrinted) {
  if (!fixture::is_root()) GTEST_SKIP() << "the unprivileged user is impersonated from root";
  SUPPORT_REQUIRE_TOOL("setpriv", fixture::Setpriv);
  struct Case {
    const char* target;
    const char* message;
  };
  const Case cases[] = {
      {"plot.svg", "cannot create: Permission denied"},
      {"data.dta", "is the data file itself; not overwriting it with the plot"},
      {"sub", "is a directory; not replacing it with the plot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    support::TempDirectory dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    std::vector<Record> data(30'000, Record{1, 1.5});
    fixture::write_records(dir.file("data.dta"), data);
    fs::permissions(dir.file("data.dta"), fs::perms::owner_read | fs::perms::others_read);
    fs::create_directory(dir.file("sub"));
    const auto r = run(fixture::nobody_dtaview_command({"--svg", c.target, "data.dta"}, dir.path()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("dtaview: ") + c.target + ": " + c.message + "\n");
    EXPECT_EQ(fixture::names_in(dir.path()), (Names{"data.dta", "sub"}));
  }
}

// The plot takes the place of the file it replaces as an editor's save does: with its
// permission bits, and its owner and group where the process may give them (root may;
// another user keeps its own, and a group it is not in). A new name gets the mode the
// umask leaves.
TEST(PlotFile, TheReplacementKeepsTheModeAndOwnerOfTheFileItReplaces) {
  if (!fixture::is_root()) GTEST_SKIP() << "the owners are set, and the other user impersonated, from root";
  SUPPORT_REQUIRE_TOOL("setpriv", fixture::Setpriv);
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_TRUE(nobody != nullptr && nogroup != nullptr);
  const uid_t u = nobody->pw_uid;
  const gid_t g = nogroup->gr_gid;
  struct Case {
    const char* name;
    bool target;  // an old plot there
    mode_t mode;
    uid_t owner;
    gid_t group;
    bool as_nobody;
    mode_t want_mode;
    uid_t want_owner;
    gid_t want_group;
  };
  const Case cases[] = {
      {"Private", true, 0600, 0, 0, false, 0600, 0, 0},
      {"AnotherUsers", true, 0640, u, g, false, 0640, u, g},
      // Given back after the change of owner, which clears them.
      {"SetIdBits", true, 06750, u, g, false, 06750, u, g},
      {"GroupWritable", true, 0664, 0, g, false, 0664, 0, g},
      {"OwnFileAsAnotherUser", true, 0600, u, g, true, 0600, u, g},
      {"GroupTheUserIsNotIn", true, 0660, u, 0, true, 0660, u, g},
      {"NoTargetUnderUmask027", false, 0, 0, 0, false, 0640, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    fs::permissions(dir.file("data.dta"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    if (c.as_nobody) {
      ASSERT_EQ(::chown(dir.path().c_str(), u, g), 0);
      fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    }
    const std::string plot = dir.file("plot.svg");
    if (c.target) {
      fixture::write_bytes(plot, {'o', 'l', 'd'});
      ASSERT_EQ(::chown(plot.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(plot.c_str(), c.mode), 0);
    }
    const std::vector<std::string> args = {"--svg", "plot.svg", "data.dta"};
    support::Command command = c.as_nobody ? fixture::nobody_dtaview_command(args, dir.path())
                                           : fixture::dtaview_command(args, dir.path());
    command.output = support::Output::DevNull;
    command.umask = 027;
    const auto r = run(command);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat s {};
    ASSERT_EQ(::stat(plot.c_str(), &s), 0);
    EXPECT_EQ(fixture::read_text(plot), clean_plot("data.dta"));
    EXPECT_EQ(s.st_mode & 07777, c.want_mode);
    EXPECT_EQ(s.st_uid, c.want_owner);
    EXPECT_EQ(s.st_gid, c.want_group);
  }
}

// The plot's bytes are synced before the rename, and the directory after it, so a crash
// leaves the old plot or the whole new one. A failed sync of the file leaves nothing; a
// failed sync of the directory, with the plot in place, is still a failure; a file
// system that cannot sync a directory (EINVAL) is no failure.
TEST(PlotFile, ThePlotIsSyncedBeforeAndAfterTheRename) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  {
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    const auto r = run(fixture::traced({"-e", "trace=openat,fsync,rename,renameat,renameat2", "-o", "trace"},
                                       dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}, support::Output::DevNull)));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string trace = fixture::read_text(dir.file("trace"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        trace, m,
        std::regex(R"re(openat\((\d+), "\.", O_RDONLY[A-Z_|]*\) = (\d+)\n(?:.*\n)*openat\(\1, "plot\.svg\.dtaview-[0-9a-f]{16}", [A-Z_|]+, 0666\) = (\d+)\n(?:.*\n)*fsync\(\3\) += 0\n(?:.*\n)*renameat\(\1, "plot\.svg\.dtaview-[0-9a-f]{16}", \1, "plot\.svg"\) = 0\n(?:.*\n)*fsync\(\2\) += 0\n)re")))
        << trace;
  }
  struct Case {
    const char* name;
    const char* inject;
    int status;
    const char* message;
    Names left;
  };
  const Case cases[] = {
      {"FileSyncFails", "error=EIO:when=1", 1, "dtaview: plot.svg: write error: Input/output error\n", {"data.dta"}},
      {"DirectorySyncFails", "error=EIO:when=2", 1,
       "dtaview: plot.svg: the plot is in place, but its directory cannot be synced: Input/output error\n",
       {"data.dta", "plot.svg"}},
      {"DirectoriesCannotBeSynced", "error=EINVAL:when=2", 0, "", {"data.dta", "plot.svg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    const auto r = run(fixture::traced({"-o", "/dev/null", "-e", std::string("inject=fsync:") + c.inject},
                                       dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"})));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(fixture::names_in(dir.path()), c.left);
    if (c.left.size() == 2) {
      EXPECT_EQ(fixture::read_text(dir.file("plot.svg")), clean_plot("data.dta"));
    }
  }
}

// chattr's attributes, cleared again however the test ends.
class Attribute {
 public:
  Attribute(std::string path, const char* flag) : path_(std::move(path)), flag_(flag) {
    set_ = run(fixture::command_in("/", {fixture::Chattr, "+" + flag_, path_})).status == 0;
  }
  ~Attribute() {
    if (set_) run(fixture::command_in("/", {fixture::Chattr, "-" + flag_, path_}));
  }
  Attribute(const Attribute&) = delete;
  Attribute& operator=(const Attribute&) = delete;
  bool set() const { return set_; }

 private:
  std::string path_, flag_;
  bool set_;
};

// An immutable or append-only target, or a directory that is, cannot take the plot's
// rename: found before anything is read or printed, and named for what it is.
TEST(PlotFile, AnImmutableOrAppendOnlyTargetIsFoundBeforeAnythingIsPrinted) {
  SUPPORT_REQUIRE_TOOL("chattr", fixture::Chattr);
  struct Case {
    const char* name;
    bool on_directory;
    const char* flag;
    const char* message;
  };
  const Case cases[] = {
      {"ImmutableTarget", false, "i", "is immutable; cannot replace it with the plot"},
      {"AppendOnlyTarget", false, "a", "is append-only; cannot replace it with the plot"},
      {"AppendOnlyDirectory", true, "a", "is in an append-only directory; cannot rename the plot into place"},
      {"ImmutableDirectory", true, "i", "cannot create: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    std::vector<Record> data(30'000, Record{1, 1.5});  // past the output held back
    fixture::write_records(dir.file("data.dta"), data);
    fixture::write_bytes(dir.file("plot.svg"), {'o', 'l', 'd'});
    const Attribute attribute(c.on_directory ? dir.path() : dir.file("plot.svg"), c.flag);
    if (!attribute.set()) GTEST_SKIP() << "chattr cannot set attributes on this file system";
    const auto r = run(dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("dtaview: plot.svg: ") + c.message + "\n");
    EXPECT_EQ(fixture::read_text(dir.file("plot.svg")), "old");
    EXPECT_EQ(fixture::names_in(dir.path()), (Names{"data.dta", "plot.svg"}));
  }
}

// A rename refused once the output is out (an attribute set meanwhile, or a system that
// does not tell them) says that the rename failed, and leaves the old plot as it was.
TEST(PlotFile, ARefusedRenameIsNamedAsSuch) {
  SUPPORT_REQUIRE_TOOL("strace", fixture::Strace);
  support::TempDirectory dir;
  write_sample(dir.file("data.dta"));
  fixture::write_bytes(dir.file("plot.svg"), {'o', 'l', 'd'});
  const auto r = run(fixture::traced({"-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:error=EPERM"},
                                     dtaview_in(dir.path(), {"--svg", "plot.svg", "data.dta"})));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, format_table(make_sample(1).records));
  EXPECT_EQ(r.err, "dtaview: plot.svg: cannot rename the plot into place: Operation not permitted\n");
  EXPECT_EQ(fixture::read_text(dir.file("plot.svg")), "old");
  EXPECT_EQ(fixture::names_in(dir.path()), (Names{"data.dta", "plot.svg"}));
}

// Names at the edges of a path: the longest name a directory entry may have (255 bytes),
// and a name directly in the root directory, whose directory is "/" itself.
TEST(PlotFile, NamesAtTheEdgesOfAPathAreWrittenWhereTheyPoint) {
  support::TempDirectory dir;
  write_sample(dir.file("data.dta"));
  Names targets = {std::string(251, 'p') + ".svg"};
  if (fixture::is_root()) targets.push_back("/dtaview-test-" + std::to_string(::getpid()) + ".svg");
  for (const std::string& target : targets) {
    SCOPED_TRACE(target.substr(0, 30));
    const std::string written = target.starts_with("/") ? target : dir.file(target);
    const auto r = run(dtaview_in(dir.path(), {"--svg", target, "data.dta"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fixture::read_text(written), clean_plot("data.dta"));
    EXPECT_EQ(fixture::names_in(dir.path()), (target.starts_with("/") ? Names{"data.dta"} : Names{"data.dta", target}));
    std::error_code ignored;
    fs::remove(written, ignored);
  }
}

// A plot name that does not say SVG is written all the same, with a warning; the case of
// the suffix does not matter, and a refused target gets its refusal alone.
TEST(PlotFile, ANameNotEndingInSvgGetsAWarning) {
  struct Case {
    const char* name;
    const char* err;
  };
  const Case cases[] = {
      {"plot.png", "dtaview: warning: plot.png: the plot is SVG, but the name does not end in .svg\n"},
      {"plot", "dtaview: warning: plot: the plot is SVG, but the name does not end in .svg\n"},
      {".svg", "dtaview: warning: .svg: the plot is SVG, but the name does not end in .svg\n"},
      {"PLOT.SVG", ""},
      {"plot.Svg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    support::TempDirectory dir;
    write_sample(dir.file("data.dta"));
    const auto r = run(dtaview_in(dir.path(), {"--svg", c.name, "data.dta"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, format_table(make_sample(1).records));
    EXPECT_EQ(fixture::read_text(dir.file(c.name)), clean_plot("data.dta"));
  }
  support::TempDirectory dir;
  write_sample(dir.file("data.dta"));
  fs::create_directory(dir.file("plot.png"));
  const auto r = run(dtaview_in(dir.path(), {"--svg", "plot.png", "data.dta"}));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "dtaview: plot.png: is a directory; not replacing it with the plot\n");
}

}  // namespace
}  // namespace dtaview
