// Writes the data files dtaview is compared on across processors, beside the ones gendata
// writes: records that take the model, the statistics, the axes and the number text to
// their edges (denormals, the ends of the range, many decades, no defined error), and
// files dtaview must refuse. Values are given as bit patterns, written little-endian.
//
// usage: edge_files DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Pair {
  uint64_t x;
  uint64_t y;
};

bool Write(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

std::vector<unsigned char> Records(const std::vector<Pair>& pairs) {
  std::vector<unsigned char> bytes;
  for (const Pair& p : pairs) {
    for (const uint64_t bits : {p.x, p.y}) {
      for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    }
  }
  return bytes;
}

constexpr uint64_t Bits(double value) { return __builtin_bit_cast(uint64_t, value); }

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: edge_files DIR\n");
    return 2;
  }
  const std::string dir = argv[1];

  // Many decades of x, each with y near the curve and off it: the model's arctangent
  // over its whole domain, and axes spanning ten orders of magnitude.
  std::vector<Pair> decades;
  double x = 3.7e-5;
  for (int i = 0; i < 48; ++i, x *= 1.9) {
    decades.push_back({Bits(i % 2 == 0 ? x : -x), Bits(i % 3 == 0 ? 1.5 : -0.7 + 0.01 * i)});
  }
  // A narrow window far from zero: negative decades on the x axis, large y.
  std::vector<Pair> narrow;
  for (int i = 0; i < 20; ++i) narrow.push_back({Bits(1e-7 + 1e-8 * i), Bits(123456.7 + 0.01 * i)});

  // Axes whose labels need an offset (x about 1 234 567 in steps of 0.05) and a common
  // exponent beside it (the two largest doubles), and a subnormal range.
  std::vector<Pair> offset;
  for (int i = 0; i < 41; ++i) offset.push_back({Bits(1234567 + 0.05 * i), Bits(1.5 + 0.001 * i)});
  std::vector<Pair> subnormal;
  for (int i = 0; i < 5; ++i) subnormal.push_back({Bits(1e-310 + 5e-311 * i), Bits(2e-310 - 2.5e-311 * i)});

  // Abscissae whose arctangent of x / 0.1 the C library (glibc 2.36) rounds differently
  // on x86-64 and on armel, armhf and mips64el, or on i386.
  std::vector<Pair> libm;
  for (const uint64_t x : {0x3FECDB49BB6CCC00u, 0x3FE0E00DA6CA9520u, 0x3FE3A78E89884FA0u, 0xBFDFE1B665FB4580u,
                           0x401AAD47FD96181Cu, 0xC018FC5E0DE26CC0u, 0x3FD2D661B2A22780u, 0xBFF79D1FBFB2E6E0u,
                           0xC0166B376213C350u}) {
    libm.push_back({x, Bits(1.25)});
  }

  // For --strd: a fit whose b1 lies within 10^-16 of a rounding boundary of its 11th
  // digit (decided at a higher precision), the fewest records, and a step, which it
  // refuses.
  std::vector<Pair> boundary, step;
  for (int i = -20; i <= 20; ++i) {
    const double at = i / 2.0;
    boundary.push_back({Bits(at), Bits(1.23456789015 * std::atan(at / 0.1))});
    step.push_back({Bits(at), Bits(i < 0 ? -1.5 : i > 0 ? 1.5 : 0.0)});
  }

  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } files[] = {
      {"decades.dta", Records(decades)},
      {"narrow.dta", Records(narrow)},
      {"libm-atan.dta", Records(libm)},
      {"offset.dta", Records(offset)},
      {"subnormal-range.dta", Records(subnormal)},
      {"largest.dta", Records({{0x7FEFFFFFFFFFFFFFu, Bits(1.0)}, {0x7FEFFFFFFFFFFFFEu, Bits(1.0)}})},
      {"denormal.dta", Records({{0, 1}})},                                  // (0, 5e-324)
      {"denormal-x.dta", Records({{1, Bits(1.0)}, {2, Bits(1.5)}})},        // x 5e-324 and 1e-323
      {"extremes.dta", Records({{Bits(-1.7e308), Bits(1e-300)}, {Bits(1.7e308), Bits(-1e-300)}})},
      // An x offset below the lowest double; x steps of a few subnormals, one unit apart
      // and 217 units apart near the smallest normal.
      {"lowest-offset.dta", Records({{0xFFEFFFFFFFFFFFFFu, 0x7FEFFFFFFFFFFFFFu}, {0xFFEFFFFF69FFFFFFu, 0x0000000069696969u}})},
      {"subnormal-step.dta", Records({{0x0000400000000000u, 0x3FF0000000000059u}, {0x0000400000000001u, 0x3FF0000000000059u}})},
      {"subnormal-step-normal.dta",
       Records({{0x007FEFFFFFFFFFFFu, 0xFE3FF00000000000u}, {0x007FEFFFFFFFFF26u, 0x3F3FF00000000000u}})},
      {"no-error.dta", Records({{0, 0}, {Bits(-0.0), Bits(1.0)}})},         // the model 0 everywhere
      {"one.dta", Records({{Bits(2.5), Bits(1.4)}})},
      {"empty.dta", {}},
      {"short.dta", std::vector<unsigned char>(15, 0)},
      {"nan.dta", Records({{Bits(1.0), Bits(1.0)}, {Bits(2.0), 0x7FF8000000000000u}})},
      {"strd-boundary.dta", Records(boundary)},
      {"strd-three.dta", Records({{Bits(-1.0), Bits(-0.9)}, {Bits(0.5), Bits(0.8)}, {Bits(2.0), Bits(1.4)}})},
      {"strd-step.dta", Records(step)},
  };
  for (const auto& file : files) {
    if (!Write(dir + "/" + file.name, file.bytes)) {
      std::perror(file.name);
      return 1;
    }
  }
  return 0;
}
