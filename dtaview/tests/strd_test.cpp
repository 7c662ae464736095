// --strd: the layout by line number, each refusal, the recomputation near a rounding
// boundary, and certify from several threads. The certified digits themselves are held
// against an independent computation (mpmath) by dtaview/tests/strd/strd_check.py.
#include "certify/layout/strd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "certify/certify.h"
#include "certify/arctangent.h"
#include "certify/precision.h"
#include "certify/records.h"
#include "certify/rounding.h"
#include "certify/search.h"
#include "certify/solve_impl.h"
#include "src/cli.h"
#include "src/records.h"
#include "replay/seed.h"
#include "tests/test_files.h"
#include "tests/whole_file.h"

namespace dtaview {
namespace {

// The bytes from the top are seconds, hundredths, hours and minutes: 0x38 = 56, 0x4E = 78, 0x0C =
// 12, 0x22 = 34.
constexpr std::uint32_t Seed = 0x384E0C22u;  // 12:34:56.78

// Records split into the two sequences that strd_text and certify take; x[i] and y[i] must stay
// from the same record.
struct Columns {
  std::vector<double> x, y;
};

Columns columns(const std::vector<Record>& records) {
  Columns c;
  for (const Record& r : records) {
    c.x.push_back(r.x);
    c.y.push_back(r.y);
  }
  return c;
}

// A view, not a copy: the string must outlive the span. Passing a temporary works just within the
// one full expression that uses it.
std::span<const unsigned char> bytes_of(const std::string& s) {
  return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Replays the generator in memory, without running gendata or touching the disk. The temporary
// holding data_file lives until the end of the statement, so the span is still valid while
// decode_records reads it.
std::vector<Record> gendata_records(std::uint32_t seed) {
  return decode_records(bytes_of(replay_run(seed).data_file)).records;
}

// The gendata file of 12:34:56.78: every line before the data, and the first record
// (y first, as the file's double in its shortest form). Its certified digits agree with
// mpmath's.
const char* const GoldenHead =
R"(dtaview --strd: a certified nonlinear regression problem in the StRD layout
Dataset Name:  gendata-12:34:56.78  (TEST.DTA)

File Format:   ASCII
               Starting Values   (lines 41 to 42)
               Certified Values  (lines 41 to 47)
               Data              (lines 61 to 101)

Procedure:     Nonlinear Least Squares Regression

Description:   The 41 records of the file named above, as gendata wrote
               them at the clock reading 12:34:56.78 (generator seed 0x384E0C22);
               the command GENDATA_CLOCK=12:34:56.78 gendata writes them again.
               The model is gendata's curve arctan(x / 0.1) with its amplitude
               b1 and its width b2 set free (gendata's values: 1 and 0.1).
               The argument to the ARCTAN function is in radians.

Reference:     Certified values: the exact least-squares solution with
               b2 > 0 for the stored doubles, correctly rounded to 11 digits,
               computed by dtaview --strd in 106-bit double-double arithmetic:
               the minimum bracketed where the slope's sign is proved, every
               value's error bounded. Starting values: Start 2 is each certified
               value to one digit, Start 1 is b1 twice and b2 ten times that.

Data:          1 Response  (y)
               1 Predictor (x)
               41 Observations
               Lower Level of Difficulty
               Generated Data

Model:         Miscellaneous Class
               2 Parameters (b1 and b2)

               y = b1 * arctan(x / b2)  +  e



          Starting Values                  Certified Values

        Start 1     Start 2           Parameter     Standard Deviation
  b1 =        2           1    9.8794023690E-01  9.2120985388E-03
  b2 =      0.8        0.08    8.4099207615E-02  2.5915304688E-02

Residual Sum of Squares:                    1.9173475238E-01
Residual Standard Deviation:                7.0116158637E-02
Degrees of Freedom:                                 39
Number of Observations:                             41












Data:   y           x
     -1.5103538258340947                       -10
     -1.4825295261526303                      -9.5
)";

TEST(Strd, GendataFileInTheReferenceLayout) {
  const std::string file = replay_run(Seed).data_file;
  const Columns c = columns(decode_records(bytes_of(file)).records);
  const std::optional<clock_reading::Reading> made_by = gendata_reading(bytes_of(file));
  ASSERT_TRUE(made_by);
  const StrdText t = strd_text(c.x, c.y, "TEST.DTA", made_by);
  ASSERT_EQ(t.error, "");
  EXPECT_EQ(t.text.substr(0, std::string(GoldenHead).size()), GoldenHead);
  // Lines 61 to 60 + N: one record each, then the end.
  std::size_t lines = 0;
  for (const char ch : t.text) {
    lines += ch == '\n';
    EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << static_cast<int>(ch);
  }
  EXPECT_EQ(lines, 60 + GendataRecordCount);
  EXPECT_TRUE(t.text.ends_with("       1.473358097112811                        10\n")) << t.text;
}

// The name mixes a two-byte UTF-8 letter, a lone byte 0xE0, a newline and a backslash. They are
// shown byte by byte as \xHH, while the space stays as it is; escaping the backslash itself keeps
// a literal \x in a name distinct from an escape.
TEST(Strd, AFileNotFromGendataSaysSoAndShowsItsNameInAscii) {
  const Columns c = columns({{-1, -0.9}, {0.5, 0.8}, {2, 1.4}});
  const StrdText t = strd_text(c.x, c.y, "d\xc3\xa9j\xe0 vu\n\\.dta", std::nullopt);
  ASSERT_EQ(t.error, "");
  EXPECT_NE(t.text.find("\nDataset Name:  arctan  (d\\xC3\\xA9j\\xE0 vu\\x0A\\x5C.dta)\n"), std::string::npos) << t.text;
  EXPECT_NE(t.text.find("\nDescription:   The 3 records of the file named above. They were not\n"
                        "               made by gendata: no run of gendata writes these bytes.\n"
                        "               Each record is 16 bytes: x, then y, little-endian binary64.\n"
                        "               The model is"),
            std::string::npos);
  EXPECT_NE(t.text.find("\n               Data              (lines 61 to 63)\n"), std::string::npos);
  // The nullopt passed to strd_text above is also what gendata_reading finds for these three
  // records.
  EXPECT_EQ(gendata_reading(encode_records(std::vector<Record>{{-1, -0.9}, {0.5, 0.8}, {2, 1.4}})), std::nullopt);
}

TEST(Strd, ValuesNearARoundingBoundaryAreDecidedAtAHigherPrecision) {
  // y = a arctan(x / 0.1) rounded to doubles: b1 is a to within 10^-16. The first
  // precision decides a value whose digits past the 11th lie 10^-4 units of that digit
  // from the half-way point or farther; nearer, the next one does.
  struct Case {
    double amplitude;
    unsigned bits;
  };
  const Case cases[] = {
      {1.23456789015, 256},      // within 10^-16 of 1.2345678901|5
      {1.234567890150005, 256},  // 5 x 10^-5 units from it
      {1.23456789015003, 128},   // 3 x 10^-4 units from it
  };
  for (const Case& k : cases) {
    std::vector<double> x, y;
    for (int i = -20; i <= 20; ++i) {
      x.push_back(i / 2.0);
      y.push_back(k.amplitude * std::atan(x.back() / 0.1));
    }
    const Certification c = certify(x, y);
    ASSERT_TRUE(c.fit) << c.error;
    EXPECT_EQ(c.fit->precision_bits, k.bits) << k.amplitude;
  }
  // Records at x = 0 whose squares sum to 10000000000.5, on a rounding boundary of the
  // sum of squares' 11th digit, beside a fit whose own sum of squares R is about 10^-29
  // (a = 1e-14): decided, up, at 512 bits (10^-60 of the boundary), not at 256 (10^-20);
  // about 10^-71 (a = 1e-35): on the boundary for every precision, refused.
  struct Tie {
    double amplitude;
    unsigned bits;  // 0: refused
  };
  for (const Tie& k : {Tie{1e-14, 512}, Tie{1e-35, 0}}) {
    std::vector<double> x = {0, 0, 0}, y = {100000, 0.5, 0.5};
    for (int i = -20; i <= 20; ++i) {
      if (i == 0) continue;
      x.push_back(i / 2.0);
      y.push_back(k.amplitude * std::atan(x.back() / 0.1) * (1 + 0x1p-4 * (i % 3)));
    }
    const Certification c = certify(x, y);
    if (k.bits == 0) {
      EXPECT_FALSE(c.fit) << k.amplitude;
      EXPECT_EQ(c.error, "a certified value lies on a rounding boundary of its 11th digit") << k.amplitude;
      continue;
    }
    ASSERT_TRUE(c.fit) << c.error;
    EXPECT_EQ(c.fit->precision_bits, k.bits) << k.amplitude;
    EXPECT_EQ(c.fit->rss_text, "1.0000000001E+10") << k.amplitude;
  }
  // A gendata file is decided in doubles, by the double-double bracket.
  const Columns g = columns(gendata_records(Seed));
  const Certification first = certify(g.x, g.y);
  ASSERT_TRUE(first.fit) << first.error;
  EXPECT_EQ(first.fit->precision_bits, DoubleDoubleBits);
}

struct Rounding {
  const char* expansion;
  int digits, guard;
  Rounded::Kind kind;
  const char* rounded;  // where decided
};

TEST(Strd, RoundScientific) {
  using K = Rounded::Kind;
  const Rounding cases[] = {
      {"1.23456789014899e+00", 11, 2, K::Decided, "1.2345678901E+00"},
      {"1.23456789015101e+00", 11, 2, K::Decided, "1.2345678902E+00"},
      {"1.234567890150009e+00", 11, 4, K::TooNear, ""},
      {"1.234567890149991e+00", 11, 4, K::TooNear, ""},
      {"1.234567890150010e+00", 11, 4, K::Decided, "1.2345678902E+00"},  // 10^-4 from half: decided
      {"9.99999999996e-05", 11, 0, K::Decided, "1.0000000000E-04"},
      {"-9.99999999996e+99", 11, 0, K::Decided, "-1.0000000000E+100"},
      {"2.5e-301", 1, 0, K::Decided, "3E-301"},
      {"2.4e+07", 1, 0, K::Decided, "2E+07"},
      {"0.000000000000e+00", 11, 1, K::Decided, "0.0000000000E+00"},
      {"1.2e+00", 11, 0, K::TooFewDigits, ""},  // too few digits to round
      {"1.23456789012345", 11, 0, K::TooFewDigits, ""},  // no exponent
  };
  for (const Rounding& r : cases) {
    const Rounded got = round_scientific(r.expansion, r.digits, r.guard);
    EXPECT_EQ(got.kind, r.kind) << r.expansion;
    EXPECT_EQ(got.text, r.rounded) << r.expansion;
  }
}

struct Refusal {
  const char* name;
  std::vector<Record> records;
  const char* message;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Samples f at the 41 points -10, -9.5, ..., 10, with x = 0 among them. The parameter is a plain
// function pointer, so a lambda passed here must capture nothing.
std::vector<Record> on_grid(double (*f)(double)) {
  std::vector<Record> r;
  for (int i = -20; i <= 20; ++i) r.push_back({i / 2.0, f(i / 2.0)});
  return r;
}

// 100 000 records of x = 10 sin(k), k = 1, 2, ...: as many sizes of x.
std::vector<Record> many(double (*f)(double)) {
  std::vector<Record> r;
  for (int k = 1; k <= 100'000; ++k) r.push_back({10 * std::sin(k), f(10 * std::sin(k))});
  return r;
}

class StrdRefusals : public ::testing::TestWithParam<Refusal> {};

// One line on standard error, status 1, nothing on standard output.
TEST_P(StrdRefusals, ExitOneWithOneLine) {
  // The records go through a real file and the whole command, called in this process with both
  // outputs captured, so refusals by the reader and by the fit are held to the same form: program,
  // path, message.
  support::TempDirectory dir;
  const std::string path = dir.file("in.dta");
  fixture::write_records(path, GetParam().records);
  StringSink out, err;
  EXPECT_EQ(run({"--strd", path}, {out, err, std::nullopt}), 1);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(err.text, "dtaview: " + path + ": " + GetParam().message + "\n");
}

const double NaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Strd, StrdRefusals,
    ::testing::Values(
        Refusal{"Empty", {}, "file is empty (0 bytes); expected 16-byte records"},
        Refusal{"TwoRecords", {{1, 1}, {2, 1.2}},
                "fewer than 3 records (2): no degree of freedom is left for two parameters"},
        Refusal{"NotFinite", {{1, 1}, {2, NaN}, {3, 1.3}}, "record 2 (counting from 1): y is NaN"},
        Refusal{"EveryXZero", {{0, 1}, {0, 2}, {0, -3}}, "every x is 0: the model is 0 whatever b1 and b2"},
        Refusal{"EveryYZero", {{-1, 0}, {2, 0}, {3, -0.0}}, "every y is 0: b1 = 0 fits with any b2"},
        Refusal{"OneSizeOfX", {{-2, -1}, {2, 1}, {2, 1.1}, {0, 0}},
                "every x other than 0 has the same size: b1 and b2 are not both determined"},
        Refusal{"AStep", on_grid([](double x) { return x < 0 ? -1.5 : x > 0 ? 1.5 : 0; }),
                "no minimum with b2 > 0: the sum of squares falls as b2 -> 0 (a step fits best)"},
        Refusal{"ALine", on_grid([](double x) { return 0.3 * x; }),
                "no minimum with b2 > 0: the sum of squares falls as b2 -> infinity (a straight line fits best)"},
        // As many records as may be certified: refused for the same reasons, not at the
        // work limit while the search looks between the ends for a point that beats them.
        Refusal{"AStepOfManyRecords", many([](double x) { return x < 0 ? -1.5 : x > 0 ? 1.5 : 0; }),
                "no minimum with b2 > 0: the sum of squares falls as b2 -> 0 (a step fits best)"},
        Refusal{"ALineOfManyRecords", many([](double x) { return 0.01 * x * x * x; }),
                "no minimum with b2 > 0: the sum of squares falls as b2 -> infinity (a straight line fits best)"},
        // A scatter about 0 and one record far out (a fuzz input): h within the doubles'
        // error of its value at the upper end over a stretch of b2, which the search
        // halves only so far before refusing as the end says, not to the work limit.
        Refusal{"ALineThroughOneFarRecord",
                {{-0x1.8f5c28f5c28f6p+0, -0x1.1333333333333p+0}, {-0x1.bd70a3d70a3d7p-1, 0x1.47ae147ae147bp-7},
                 {0x1.7ae147ae147aep+1, 0x1.9fbe76c8b4396p-3},   {0x1.3ae147ae147aep+0, 0x1.6353d7ced9168p-2},
                 {-0x1.7eb851eb851ecp+1, -0x1.ef9db22d0e56p-3},  {-0x1.30a3d70a3d70ap+2, -0x1.570a3d70a3d71p-2},
                 {0x1.11eb851eb851fp+0, -0x1.89374bc6a7efap-4},  {0x1.2e147ae147ae1p+0, -0x1.999999999999ap-6},
                 {-0x1.a7ae147ae147bp+23, 0x1p+0},               {-0x1.a0000000008ffp+1, -0x1.12f1a9fbe76c9p-1},
                 {0x1.8f5c28f5c28f6p+1, 0x1.916872b020c4ap-2},   {-0x1.999999999999ap-3, -0x1.ad0e560418937p-2},
                 {-0x1.199999999999ap+1, 0x1.d2f1a9fbe76c9p-4},  {-0x1.ee147ae147ae1p+0, -0x1.fbe76c8b43958p-6}},
                "no minimum with b2 > 0: the sum of squares falls as b2 -> infinity (a straight line fits best)"},
        Refusal{"YOnlyAtZero", {{0, 1}, {-1, 0}, {2, 0}, {0, -2}},
                "no minimum with b2 > 0: the sum of squares is the same for every b2 (b1 = 0 fits best)"},
        Refusal{"TooMany", std::vector<Record>(CertifyMaxRecords + 1, Record{1, 1}),
                "more than 100000 records: too many to certify"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading stops at the first record past the limit: a file of 1 GiB (sparse, 2^26
// records of zeros) is refused under 64 MiB of address space.
TEST(Strd, AHugeFileIsRefusedInBoundedMemory) {
  if (fixture::Sanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  support::TempDirectory dir;
  // resize_file needs an existing file, so an empty one is made first; growing it then writes no
  // data.
  fixture::write_bytes(dir.file("huge.dta"), {});
  std::filesystem::resize_file(dir.file("huge.dta"), std::uintmax_t{1} << 30);
  support::Command command = fixture::dtaview_command({"--strd", "huge.dta"}, dir.path());
  // The limit is in bytes: 2^26, a sixteenth of the file, so loading the file whole could not
  // succeed.
  command.addressSpaceLimit = 65536L * 1024; // as ulimit -v 65536
  const fixture::Outcome r = fixture::run(command);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // These records also have x = 0 throughout, so the expected message shows that the count is
  // refused before the values are judged.
  EXPECT_EQ(r.err, "dtaview: huge.dta: more than 100000 records: too many to certify\n");
}

// Calls certify directly, without a file. It names the record, counted from 1, so index 2 is
// record 3, and its message has no program or path in front.
TEST(Strd, CertifyRefusesWhatTheReaderWouldHaveStopped) {
  const std::vector<double> x = {1, 2, std::numeric_limits<double>::infinity()};
  const std::vector<double> y = {1, 2, 3};
  EXPECT_EQ(certify(x, y).error, "record 3 holds a value that is not finite");
  EXPECT_EQ(certify(std::vector<double>(CertifyMaxRecords + 1, 1.0), std::vector<double>(CertifyMaxRecords + 1, 1.0)).error,
            "more than 100000 records: too many to certify");
}

// Pure: the same digits from four threads at once as from one.
TEST(Strd, CertifyFromSeveralThreadsAtOnce) {
  std::vector<Columns> files;
  // Adding 0x10000 steps the hundredths byte, so the eight files are those of 12:34:56.78 to
  // 12:34:56.85.
  for (std::uint32_t k = 0; k < 8; ++k) files.push_back(columns(gendata_records(Seed + 0x10000u * k)));
  std::vector<std::string> alone;
  for (const Columns& c : files) alone.push_back(certify(c.x, c.y).fit->b2_text);
  // Sized before a thread starts: the threads write to distinct elements and the vector does not
  // reallocate, so no lock is needed.
  std::vector<std::string> together(files.size());
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it; the vectors are captured by
    // reference and outlive the joins. Thread t takes files t and t + 4.
    threads.emplace_back([&, t] {
      for (std::size_t i = t; i < files.size(); i += 4) together[i] = certify(files[i].x, files[i].y).fit->b2_text;
    });
  }
  // Joining comes before the comparison, which reads what the threads wrote; destroying a thread
  // still joinable would end the program.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(together, alone);
}

// Every double, subnormals included, converts back from 64 bits as itself, and a value
// half-way between two doubles goes to the even one: Boost's own conversion asserts on a
// subnormal result and rounds it wrongly in a release build.
TEST(Strd, NearestDoubleIsExactForEveryDouble) {
  using certified::nearest_double;
  using certified::ScanReal;
  const double doubles[] = {0x1p-1074, 0x3p-1074, 0x1.fffffffffffffp-1023, 0x1p-1022, 0x1.0000000000001p-1022,
                            1e-315, 4.79e-322, 0.1, 1, 0x1.fffffffffffffp+1023, -0x5p-1074, -2.5};
  for (const double d : doubles) {
    EXPECT_EQ(nearest_double(ScanReal(d)), d) << d;
    // Half-way to the next double up (in magnitude): to the one whose last bit is 0.
    const double next = std::nextafter(d, d < 0 ? -HUGE_VAL : HUGE_VAL);
    if (!std::isfinite(next)) continue;
    const double half = nearest_double((ScanReal(d) + ScanReal(next)) / 2);
    std::uint64_t bits;
    std::memcpy(&bits, &half, sizeof bits);
    EXPECT_TRUE(half == d || half == next) << d;
    EXPECT_EQ(bits & 1, 0u) << d;
    // A little above half-way: up.
    EXPECT_EQ(nearest_double((ScanReal(d) + ScanReal(next)) / 2 + (ScanReal(next) - ScanReal(d)) / 1024), next) << d;
  }
  // Below half the least subnormal: 0; half of it: 0 (even); a little above: the least.
  EXPECT_EQ(nearest_double(ldexp(ScanReal(1), -1076)), 0.0);
  EXPECT_EQ(nearest_double(ldexp(ScanReal(1), -1075)), 0.0);
  EXPECT_EQ(nearest_double(ldexp(ScanReal(1), -1075) * (1 + ldexp(ScanReal(1), -60))), 0x1p-1074);
  // Past the largest double: infinity, from half-way up.
  EXPECT_EQ(nearest_double(ldexp(ScanReal(2) - ldexp(ScanReal(1), -53), 1023)), HUGE_VAL);
  EXPECT_EQ(nearest_double(ldexp(ScanReal(-1), 1100)), -HUGE_VAL);
  EXPECT_EQ(nearest_double(certified::Real<128>("1e-315")), 1e-315);
  EXPECT_EQ(nearest_double(certified::Real<128>("-3e-320")), -3e-320);
}

// The search's arctangent in doubles within its stated relative error of the exact one,
// at the ends of its reduction's pieces, far out, and at 20 000 points over 1200 binades.
TEST(Strd, ScanArctangentWithinItsBound) {
  using certified::Real;
  std::vector<double> z = {0x1p-1074, 0x1p-1022, 0x1p-60, 1.0 / 16, std::nextafter(1.0 / 16, 1.0), 0.1, 0.5, 1 - 0x1p-53,
                           1, 1 + 0x1p-52, 15.9999, 16, 1e8, 0x1p600, 0x1.fffffffffffffp+1023};
  for (int k = 0; k <= 8; ++k) {
    for (const double d : {-1.0 / 16, 1.0 / 16}) {
      if (k / 8.0 + d > 0) z.push_back(std::nextafter(k / 8.0 + d, 0.5));
    }
  }
  for (int i = 0; i < 20000; ++i) z.push_back(std::ldexp(1 + (i % 97) / 97.0, i % 1200 - 600));
  for (const double v : z) {
    const Real<128> exact = atan(Real<128>(v));
    const Real<128> error = abs(Real<128>(certified::arctangent(v)) - exact);
    EXPECT_LE(error, exact * certified::ArctanError) << std::hexfloat << v;
  }
}

// The search's grid: b2 at a label t is exact and within LabelError of 2^t in log2, for
// fractions of one bit up to all 52 (the most factors), whole parts near the ends of the
// doubles' exponents and negative labels.
TEST(Strd, SearchGridB2WithinItsLabelError) {
  using certified::Real;
  namespace internals = certified::search_internals;
  const Real<128> ln2 = log(Real<128>(2));
  for (const double t : {0.0, 0.5, 0x1p-37, 1 - 0x1p-37, 1 - 0x1p-52, 0x1.5555555555555p-1, -0x1.5555555555555p-1,
                         -3.75, 17.3125, -1022.5, 1023 - 0x1p-44, -1070 - 0x1p-30, 0x1.fffffffffffffp+1}) {
    const certified::Binary b = internals::grid_b2(t);
    EXPECT_GE(b.mantissa, 1) << t;
    EXPECT_LT(b.mantissa, 2) << t;
    const Real<128> error = abs(log(Real<128>(b.mantissa)) / ln2 + b.exponent - Real<128>(t));
    EXPECT_LE(error, Real<128>(internals::LabelError)) << std::hexfloat << t;
  }
}

// The bounds the search proves over an interval of b2 hold there: the largest |h'|,
// |h''|, |h'''|, h and -h found at 33 points of it (derivatives in ln b2 by differences
// at 128 bits) lie within them. The table holds each bound's edge: y across a at the
// interval's start (h = 0 there: |h'| and h's rise as large as |â'| allows), y along a
// there (h = 1: |h''| = |â'|^2, the curvature bound's leading term), y along a at the
// interval's middle (h's largest, 1, between its ends, where the bound along â's turn
// must reach it), and a fit with noise, each below, within and above the data's range of
// b2, over intervals of a 64th, an eighth and one binade; and, for the width alone,
// intervals of 2^-36 below labels of few bits (the narrowest the search halves).
TEST(Strd, SearchBoundsHoldOverTheirInterval) {
  using F = certified::Real<128>;
  namespace internals = certified::search_internals;
  const std::vector<double> x = {0.3, 0.7, 1.1, 1.6, 2.5, 3.2, 4.1, 5.5, 7.3, 9.0};  // x / 8 in [1/32, 2)
  enum class Shape { Across, Along, AlongMiddle, Noisy };
  struct Case {
    Shape shape;
    double lo, width;  // labels: log2 of b2 / 8
  };
  std::vector<Case> cases;
  for (const Shape shape : {Shape::Across, Shape::Along, Shape::AlongMiddle, Shape::Noisy}) {
    for (const double lo : {-9.0, -3.0, -1.0, 2.0}) {
      for (const double width : {0x1p-6, 0x1p-3, 1.0}) cases.push_back({shape, lo, width});
    }
  }
  const auto h_at = [&](const std::vector<double>& y, const F& ln_b2) {
    const F b2 = exp(ln_b2);
    F ya = 0, aa = 0, yy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      const F a = atan(F(x[i]) / b2);
      ya += F(y[i]) * a;
      aa += a * a;
      yy += F(y[i]) * F(y[i]);
    }
    return ya / sqrt(aa * yy);
  };
  const F ln2 = log(F(2));
  const auto ln_b2 = [&](double label) {
    const certified::Binary b = internals::grid_b2(label);
    return log(F(b.mantissa)) + (b.exponent + 3) * ln2;
  };
  for (const Case& c : cases) {
    const std::string name = "shape " + std::to_string(static_cast<int>(c.shape)) + " lo " + std::to_string(c.lo) +
                             " width " + std::to_string(c.width);
    // y from a and a' at the interval's start (its middle for AlongMiddle).
    const certified::Binary at = internals::grid_b2(c.shape == Shape::AlongMiddle ? c.lo + c.width / 2 : c.lo);
    const double b2_lo = std::ldexp(at.mantissa, at.exponent + 3);
    std::vector<double> a, da, y;
    for (const double v : x) {
      const double u = v / b2_lo;
      a.push_back(std::atan(u));
      da.push_back(-u / (1 + u * u));
    }
    double a_da = 0, a_a = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
      a_da += a[i] * da[i];
      a_a += a[i] * a[i];
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
      switch (c.shape) {
        case Shape::Across: y.push_back(da[i] - a_da / a_a * a[i]); break;
        case Shape::Along:
        case Shape::AlongMiddle: y.push_back(a[i]); break;
        case Shape::Noisy: y.push_back(1.3 * a[i] * (1 + 0.05 * std::sin(7.0 * static_cast<double>(i)))); break;
      }
    }
    const certified::Grouping g = certified::group_records(x, y);
    const internals::IntervalBounds b = internals::interval_bounds(g, c.lo, c.lo + c.width);
    ASSERT_EQ(b.x_scale, 3) << name;
    const F start = ln_b2(c.lo), end = ln_b2(c.lo + c.width);
    const F step = ldexp(F(1), -20);
    F slope = 0, curvature = 0, third = 0, above = -2, below = -2;
    for (int k = 0; k <= 32; ++k) {
      const F t = start + (end - start) * k / 32;
      const F h0 = h_at(y, t), hp = h_at(y, t + step), hm = h_at(y, t - step);
      const F hp2 = h_at(y, t + 2 * step), hm2 = h_at(y, t - 2 * step);
      slope = std::max(slope, F(abs((hp - hm) / (2 * step))));
      curvature = std::max(curvature, F(abs((hp - 2 * h0 + hm) / (step * step))));
      third = std::max(third, F(abs((hp2 - 2 * hp + 2 * hm - hm2) / (2 * step * step * step))));
      above = std::max(above, h0);
      below = std::max(below, F(-h0));
    }
    EXPECT_LE(end - start, F(b.width)) << name;
    EXPECT_LE(slope, F(b.slope)) << name;
    EXPECT_LE(curvature, F(b.curvature)) << name;
    EXPECT_LE(third, F(b.third)) << name;
    EXPECT_LE(above, F(b.above)) << name;
    EXPECT_LE(below, F(b.below)) << name;
    // The cases stand at the edges they are for: within the data's range of b2 and over a
    // 64th of a binade, the slope's bound within twice the largest |h'| across a, the
    // curvature's within twice the largest |h''| along a (below the data, and within), and
    // the bound on h across a above the largest h by less than half of h's rise.
    if (c.width == 0x1p-6 && c.lo < 0 && c.shape == Shape::Across) {
      EXPECT_GE(slope * 2, F(b.slope)) << name;
      EXPECT_LE(F(b.above) - above, (above - h_at(y, start)) / 2) << name;
    }
    if (c.width == 0x1p-6 && c.lo < -2 && c.shape == Shape::Along) {
      EXPECT_GE(curvature * 2, F(b.curvature)) << name;
    }
  }
  const std::vector<double> y(x.size(), 1.0);
  const certified::Grouping g = certified::group_records(x, y);
  // Below a whole or a half label the lower end's b2 is a product of up to 36 factors, the
  // upper one's of none or one.
  for (const double hi : {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5, 2.0, 3.0, -0x1.5555555554p+0, 0x1.2345678988p-1}) {
    const double lo = hi - 0x1p-36;
    EXPECT_LE(ln_b2(hi) - ln_b2(lo), F(internals::interval_bounds(g, lo, hi).width)) << std::hexfloat << lo;
  }
}

// A group at -x takes its mirror's arctangent and derivatives negated: every sum of an
// evaluation is the same, bit for bit, as where each group computes its own. A mirror
// found where there is none, the wrong one, or a sign lost changes a sum.
template <unsigned Bits>
void expect_mirrors_change_no_bit() {
  using F = certified::Real<Bits>;
  // Pairs at -+x, an x without its mirror at each side, x = 0, and repeated records.
  const std::vector<double> x = {-10, -0x1.8p-3, -0.1, -0x1p-40, 0, 0x1p-40, 0.1, 0.1, 0x1.8p-3, 0.3, 10, -7};
  const std::vector<double> y = {-1.5, -0.9, -0.8, -0x1p-30, 0.01, 0x1p-31, 0.7, 0.8, 0.95, 1.2, 1.6, -1.4};
  const certified::Grouping g = certified::group_records(x, y);
  const certified::RecordsAt<F> mirrored = certified::records_at<F>(g);
  certified::RecordsAt<F> alone = mirrored;
  std::size_t mirrors = 0;
  for (certified::GroupAt<F>& group : alone.groups) {
    if (group.mirror == certified::NoMirror) continue;
    ++mirrors;
    EXPECT_EQ(mirrored.groups[group.mirror].x, -group.x);
    group.mirror = certified::NoMirror;
  }
  EXPECT_EQ(mirrors, 4u);
  for (const auto& [b1, b2] : {std::pair{0x1.02p+0, 0x1.7p-4}, std::pair{-0x1.8p+1, 0x1.2p+3}}) {
    const auto a = certified::evaluate(mirrored, F(b1), F(b2));
    const auto b = certified::evaluate(alone, F(b1), F(b2));
    const F certified::Sums<F>::*const sums[] = {&certified::Sums<F>::s,     &certified::Sums<F>::g1,
                                                 &certified::Sums<F>::g2,    &certified::Sums<F>::h11,
                                                 &certified::Sums<F>::h12,   &certified::Sums<F>::h22,
                                                 &certified::Sums<F>::j11,   &certified::Sums<F>::j12,
                                                 &certified::Sums<F>::j22,   &certified::Sums<F>::size1,
                                                 &certified::Sums<F>::size2};
    for (std::size_t i = 0; i < std::size(sums); ++i) EXPECT_EQ(a.*sums[i], b.*sums[i]) << Bits << " bits, sum " << i;
  }
}

TEST(Strd, MirroredGroupsChangeNoBitOfAnEvaluation) {
  expect_mirrors_change_no_bit<64>();
  expect_mirrors_change_no_bit<128>();
  expect_mirrors_change_no_bit<256>();
}

// The starting values are decimal texts: Start 1 is exactly twice and ten times Start 2,
// whatever the double nearest it, and the values beyond a double's range are texts too.
TEST(Strd, StartsAreExactDecimalTexts) {
  struct Case {
    const char* certified;  // as printed
    const char* start2;
    const char* twice;
    const char* ten_times;
  };
  const Case cases[] = {
      {"7.3456789012E-02", "0.07", "0.14", "0.7"},  // 10 x 0.07 is 0.7000000000000001 in doubles
      {"8.9E-02", "0.09", "0.18", "0.9"},           // and 0.8999999999999999
      {"9.8794023690E-01", "1", "2", "10"},
      {"-4.5E+00", "-5", "-10", "-50"},
      {"6.2E+00", "6", "12", "60"},
      {"1.2345E-05", "1e-05", "2e-05", "1e-04"},
      {"3.14E-320", "3e-320", "6e-320", "3e-319"},
      {"1.6E+308", "2e+308", "4e+308", "2e+309"},
      {"2.5E-400", "3e-400", "6e-400", "3e-399"},
  };
  for (const Case& c : cases) {
    const Decimal d = one_digit(c.certified);
    EXPECT_EQ(decimal_text(d), c.start2) << c.certified;
    EXPECT_EQ(decimal_text(times(d, 2)), c.twice) << c.certified;
    EXPECT_EQ(decimal_text(times(d, 10)), c.ten_times) << c.certified;
  }
  // A gendata file whose Start 1 was 0.7000000000000001: its line in line.
  const Columns g = columns(gendata_records(clock_reading::SeedOf({20, 40, 17, 52})));
  const StrdText t = strd_text(g.x, g.y, "TEST.DTA", std::nullopt);
  ASSERT_EQ(t.error, "");
  EXPECT_NE(t.text.find("\n  b2 =      0.7        0.07    6.6414734127E-02"), std::string::npos) << t.text.substr(0, 3000);
}

}  // namespace
}  // namespace dtaview
