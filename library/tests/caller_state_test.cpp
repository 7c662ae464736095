// What a call leaves behind: each thread its own results when many ask at once; the
// caller's floating-point environment, signal dispositions, signal mask, standard
// handles and working directory as they were.
#include "gendata/gendata.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_runner.h"

namespace {

// The bits of a double, for results compared whole.
std::string bits_of(double value) {
  std::uint64_t word = 0;
  std::memcpy(&word, &value, sizeof word);
  return std::to_string(word) + ' ';
}

// Everything the four calls give for the data set at `index`, in one string, compared
// whole, so that a difference in any byte or bit shows: the data set; the reading of its
// file, and the refusal of the file with one bit of a record flipped; with `fit`, the
// certified fit and the text.
std::string everything_at(long index, bool fit) {
  const gendata::DataSet set = gendata::dataset(index);
  std::string all = set.reading + '\n' + set.report + set.file + bits_of(set.variance) + bits_of(set.expectation);
  for (std::size_t i = 0; i < gendata::sample_count; ++i) all += bits_of(set.x[i]) + bits_of(set.y[i]);
  const gendata::Finding found = gendata::find_reading(set.file);
  all += found.reading.value_or("(none)") + found.report + found.reason + '\n';
  std::string tampered = set.file;
  tampered[static_cast<std::size_t>(index) % gendata::file_size] ^= 0x01;
  const gendata::Finding refused = gendata::find_reading(tampered);
  all += refused.reading.value_or("(none)") + refused.reason + '\n';
  if (fit) {
    const gendata::Certified c = gendata::certify(set.x, set.y);
    all += bits_of(c.b1) + bits_of(c.b2) + bits_of(c.sd1) + bits_of(c.sd2) + bits_of(c.rss) + bits_of(c.rsd) +
           std::to_string(c.dof) + ' ' + std::to_string(c.n) + '\n';
    all += gendata::strd(set.x, set.y);
  }
  return all;
}

// Twelve threads at once, each through its own readings (spread over the day), every
// call in turn, each thread in a rounding mode of its own: each gets, bit for bit, what
// one thread alone got for the same reading in the default environment, and keeps its
// own rounding mode.
TEST(LibraryThreads, EachThreadGetsWhatALoneCallerGets) {
  constexpr int Threads = 12;
  constexpr int PerThread = 40;
  constexpr int FitEvery = 8;  // the certified fit and the text are the slow calls
  constexpr long Stride = gendata::readings / (Threads * PerThread);
  auto reading_of = [](int thread, int k) { return (thread * PerThread + k) * Stride + thread; };
  auto fit_at = [](int k) { return k % FitEvery == 0; };
  std::vector<std::string> expected(Threads * PerThread);
  for (int t = 0; t < Threads; ++t) {
    for (int k = 0; k < PerThread; ++k) expected[t * PerThread + k] = everything_at(reading_of(t, k), fit_at(k));
  }
  constexpr int Modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  std::vector<int> wrong(Threads, 0);
  std::vector<int> mode_after(Threads, -1);
  std::vector<std::thread> threads;
  for (int t = 0; t < Threads; ++t) {
    threads.emplace_back([&, t] {
      std::fesetround(Modes[t % 4]);
      for (int k = 0; k < PerThread; ++k) {
        try {
          if (everything_at(reading_of(t, k), fit_at(k)) != expected[t * PerThread + k]) ++wrong[t];
        } catch (const std::exception&) {
          ++wrong[t];  // a run that met another thread's state may end otherwise
        }
      }
      mode_after[t] = std::fegetround();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < Threads; ++t) {
    EXPECT_EQ(wrong[t], 0) << "thread " << t;
    EXPECT_EQ(mode_after[t], Modes[t % 4]) << "thread " << t;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The words of the caller's floating-point environment that a call must leave alone:
// the x87 control word and exception flags, and all of MXCSR (controls and flags).
struct UnitWords {
  std::uint16_t x87_control;
  std::uint16_t x87_flags;
  std::uint32_t mxcsr;
  bool operator==(const UnitWords&) const = default;
};

UnitWords unit_words() {
  UnitWords words{};
  std::uint16_t status = 0;
  __asm__ volatile("fnstcw %0" : "=m"(words.x87_control));
  __asm__ volatile("fnstsw %0" : "=m"(status));
  __asm__ volatile("stmxcsr %0" : "=m"(words.mxcsr));
  words.x87_flags = status & 0x3F;
  return words;
}

void PrintTo(const UnitWords& w, std::ostream* os) {
  *os << std::hex << "x87 control 0x" << w.x87_control << ", x87 flags 0x" << w.x87_flags
      << ", MXCSR 0x" << w.mxcsr;
}

// A caller's environment: a rounding mode, raised flags, unmasked exceptions.
struct CallerEnvironment {
  const char* name;
  int rounding;
  int raised;
  int unmasked;
};

void PrintTo(const CallerEnvironment& c, std::ostream* os) { *os << c.name; }

class LibraryFloatingPoint : public ::testing::TestWithParam<CallerEnvironment> {};

TEST_P(LibraryFloatingPoint, EnvironmentIsLeftAsFoundAndChangesNoByte) {
  const CallerEnvironment& caller = GetParam();
  const gendata::DataSet reference = gendata::dataset("12:34:56.78");
  const gendata::Certified reference_fit = gendata::certify(reference.x, reference.y);
  const std::string reference_text = gendata::strd(reference.x, reference.y);

  // Nothing but the call between setting the environment and reading it back; no flag
  // raised but the caller's.
  std::feclearexcept(FE_ALL_EXCEPT);
  std::fesetround(caller.rounding);
  std::feraiseexcept(caller.raised);
  feenableexcept(caller.unmasked);
  const UnitWords before = unit_words();
  const gendata::DataSet set = gendata::dataset("12:34:56.78");
  const UnitWords after_dataset = unit_words();
  const gendata::Finding found = gendata::find_reading(set.file);
  const UnitWords after_find = unit_words();
  const gendata::Certified fit = gendata::certify(set.x, set.y);
  const UnitWords after_certify = unit_words();
  const std::string text = gendata::strd(set.x, set.y);
  const UnitWords after_strd = unit_words();
  std::fesetenv(FE_DFL_ENV);

  EXPECT_EQ(after_dataset, before);
  EXPECT_EQ(after_find, before);
  EXPECT_EQ(after_certify, before);
  EXPECT_EQ(after_strd, before);
  EXPECT_EQ(fit.b1, reference_fit.b1);
  EXPECT_EQ(fit.sd2, reference_fit.sd2);
  EXPECT_EQ(text, reference_text);
  EXPECT_EQ(set.file, reference.file);
  EXPECT_EQ(set.report, reference.report);
  EXPECT_EQ(found.reading, "12:34:56.78") << found.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Callers, LibraryFloatingPoint,
    ::testing::Values(CallerEnvironment{"Default", FE_TONEAREST, 0, 0},
                      CallerEnvironment{"UpwardWithFlagsRaised", FE_UPWARD, FE_INEXACT | FE_OVERFLOW, 0},
                      CallerEnvironment{"TowardZeroWithFlagsRaised", FE_TOWARDZERO, FE_ALL_EXCEPT, 0},
                      CallerEnvironment{"EveryExceptionUnmasked", FE_DOWNWARD, 0, FE_ALL_EXCEPT}),
    [](const ::testing::TestParamInfo<CallerEnvironment>& info) { return info.param.name; });
#endif

void ignore_signal(int) {}

bool same_action(const struct sigaction& a, const struct sigaction& b) {
  if (a.sa_handler != b.sa_handler || a.sa_flags != b.sa_flags) return false;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&a.sa_mask, s) != sigismember(&b.sa_mask, s)) return false;
  }
  return true;
}

TEST(LibraryCallerState, SignalDispositionsAndMaskAreLeftAsFound) {
  // A caller with handlers of its own, and signals ignored, beside the defaults.
  struct sigaction own {};
  own.sa_handler = ignore_signal;
  sigemptyset(&own.sa_mask);
  for (const int s : {SIGINT, SIGFPE, SIGTERM, SIGHUP}) ASSERT_EQ(sigaction(s, &own, nullptr), 0);
  std::signal(SIGQUIT, SIG_IGN);
  std::vector<struct sigaction> before(NSIG);
  for (int s = 1; s < NSIG; ++s) sigaction(s, nullptr, &before[s]);
  sigset_t mask_before;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_before);

  const gendata::DataSet set = gendata::dataset(1234567L);
  EXPECT_TRUE(gendata::find_reading(set.file).reading.has_value());

  for (int s = 1; s < NSIG; ++s) {
    struct sigaction after {};
    sigaction(s, nullptr, &after);
    EXPECT_TRUE(same_action(before[s], after)) << "signal " << s;
  }
  sigset_t mask_after;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_after);
  for (int s = 1; s < NSIG; ++s) EXPECT_EQ(sigismember(&mask_before, s), sigismember(&mask_after, s)) << s;
  for (const int s : {SIGINT, SIGFPE, SIGTERM, SIGHUP, SIGQUIT}) std::signal(s, SIG_DFL);
}

// The standard handles are files here: a byte written to any of them, or a change of
// their offsets or modes, shows; the working directory must stay empty (no TEST.DTA).
TEST(LibraryCallerState, NothingReachesTheStandardHandlesOrTheWorkingDirectory) {
  const support::TempDirectory scratch;
  const std::string work = scratch.path() + "/work";
  std::filesystem::create_directory(work);
  int saved[3];
  int flags_before[3];
  const std::string input = scratch.path() + "/stdin";
  { std::FILE* f = std::fopen(input.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("00:00:00.00\n", f); std::fclose(f); }
  std::fflush(nullptr);
  for (int fd = 0; fd < 3; ++fd) {
    saved[fd] = dup(fd);
    const std::string path = scratch.path() + "/handle" + std::to_string(fd);
    const int file = fd == 0 ? open(input.c_str(), O_RDONLY) : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, fd);
    close(file);
    flags_before[fd] = fcntl(fd, F_GETFL);
  }
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(work);

  const gendata::DataSet set = gendata::dataset("23:59:59.99");
  const gendata::Finding found = gendata::find_reading(set.file);
  const gendata::Finding refused = gendata::find_reading(set.file.substr(1));
  bool refused_bad_reading = false;
  try {
    gendata::dataset("24:00:00.00");
  } catch (const std::invalid_argument&) {
    refused_bad_reading = true;
  }

  std::filesystem::current_path(cwd);
  off_t offsets[3];
  int flags_after[3];
  for (int fd = 0; fd < 3; ++fd) {
    offsets[fd] = lseek(fd, 0, SEEK_CUR);
    flags_after[fd] = fcntl(fd, F_GETFL);
    dup2(saved[fd], fd);
    close(saved[fd]);
  }
  EXPECT_TRUE(found.reading.has_value());
  EXPECT_FALSE(refused.reading.has_value());
  EXPECT_TRUE(refused_bad_reading);
  for (int fd = 0; fd < 3; ++fd) {
    EXPECT_EQ(offsets[fd], 0) << "handle " << fd;
    EXPECT_EQ(flags_after[fd], flags_before[fd]) << "handle " << fd;
  }
  EXPECT_EQ(support::ReadFile(scratch.path() + "/handle1"), "");
  EXPECT_EQ(support::ReadFile(scratch.path() + "/handle2"), "");
  EXPECT_TRUE(std::filesystem::is_empty(work));
}

}  // namespace
