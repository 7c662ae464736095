// --seed's candidates: the draws next to the one the first y points at are replayed too,
// and a y just past either end of the generator's range still has the end's run as its
// closest. Files made from the runs of chosen first draws, at the ends of the range and
// beside a reading's own draw, with the first y moved by a chosen part of a draw's step.
#include "replay/seed.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "runtime/runtime.h"

namespace dtaview {
namespace {

constexpr std::uint32_t TopBit = 0x80000000u;
constexpr std::size_t FirstY = 8; // the first record's y, at bytes 8 to 15

// The seed whose run draws `draw` (a uniform numerator) first.
std::uint32_t seed_drawing(std::uint32_t draw) { return GeneratorStateBefore(draw ^ TopBit); }

std::string run_drawing(std::uint32_t draw) {
  const ReplayedRun run = replay_run(seed_drawing(draw));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.data_file.size(), GendataFileSize);
  return run.data_file;
}

double first_y(const std::string& file) {
  std::uint64_t bits = 0;
  for (std::size_t i = 8; i-- > 0;) bits = (bits << 8) | static_cast<unsigned char>(file[FirstY + i]);
  return std::bit_cast<double>(bits);
}

std::string with_first_y(std::string file, double y) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(y);
  for (std::size_t i = 0; i < 8; ++i, bits >>= 8) file[FirstY + i] = static_cast<char>(bits & 0xFF);
  return file;
}

std::string hex8(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

SeedFinding find_in(const std::string& file) {
  return find_seed(std::span(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
}

constexpr char NoReading[] = "no clock reading gives this file: ";

// The runs of the first and last draws are found as they are: each is named as the run of
// its seed (none of these seeds is a clock reading).
TEST(SeedCandidates, TheRunsAtTheEndsOfTheDrawsAreFound) {
  for (const std::uint32_t draw : {0u, 1u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    const SeedFinding found = find_in(run_drawing(draw));
    EXPECT_EQ(found.seed, found.reading ? seed_drawing(draw) : 0u) << draw;
    if (!found.reading) {
      EXPECT_EQ(found.error.rfind(std::string(NoReading) + "it is the run from generator seed " +
                                      hex8(seed_drawing(draw)) + ", which is no clock reading (", 0),
                0u)
          << draw << ": " << found.error;
    }
  }
}

// A first y moved past an end of the range: within a draw and a half of the end the end's
// draw is still a candidate, and its run the closest; further out no draw is.
TEST(SeedCandidates, JustPastAnEndTheEndsRunIsTheClosest) {
  struct Case {
    std::uint32_t end;
    std::uint32_t inside; // the end's neighbour, for the size and direction of a step
    double steps;         // how far past the end the first y is moved, in draws
    bool end_is_candidate;
  };
  const Case cases[] = {
      {0u, 1u, 0.75, true},
      {0u, 1u, 1.25, true},
      {0u, 1u, 1.75, false},
      {0u, 1u, 3.0, false},
      {0xFFFFFFFFu, 0xFFFFFFFEu, 0.75, true},
      {0xFFFFFFFFu, 0xFFFFFFFEu, 1.25, true},
      {0xFFFFFFFFu, 0xFFFFFFFEu, 1.75, false},
      {0xFFFFFFFFu, 0xFFFFFFFEu, 3.0, false},
  };
  for (const Case& c : cases) {
    const std::string run = run_drawing(c.end);
    const double end_y = first_y(run);
    const double step = end_y - first_y(run_drawing(c.inside)); // one draw outwards
    const SeedFinding found = find_in(with_first_y(run, end_y + c.steps * step));
    EXPECT_FALSE(found.reading);
    const std::string why =
        c.end_is_candidate ? "record 1 (counting from 1): y differs from the closest run's (generator seed " +
                                 hex8(seed_drawing(c.end)) + ")"
                           : "record 1 (counting from 1): no draw of the generator gives its y";
    EXPECT_EQ(found.error, NoReading + why) << c.end << " + " << c.steps << " draws";
  }
}

// A first y nearer the draw below a reading's own, but sharing the low 16 bits of the
// reading's own y: the reading's run agrees with the file longer than the nearest draw's
// run does, so it is the closest run, found only by replaying the nearest draw's
// neighbours.
TEST(SeedCandidates, ANeighbourOfTheNearestDrawCanBeTheClosestRun) {
  const std::uint32_t seed = clock_reading::SeedOf({12, 34, 56, 78});
  const std::uint32_t draw = (seed * GeneratorMultiplier + GeneratorIncrement) ^ TopBit; // its first draw
  const std::string own = run_drawing(draw);
  ASSERT_EQ(seed_drawing(draw), seed);
  const std::uint64_t own_bits = std::bit_cast<std::uint64_t>(first_y(own));
  const std::uint64_t below_bits = std::bit_cast<std::uint64_t>(first_y(run_drawing(draw - 1)));
  // Two units of the third byte towards the draw below: more than half of the way.
  const std::uint64_t moved = below_bits < own_bits ? own_bits - 0x20000u : own_bits + 0x20000u;
  const auto distance = [](std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; };
  ASSERT_LT(distance(moved, below_bits), distance(moved, own_bits));
  ASSERT_NE(moved & 0xFF, below_bits & 0xFF); // the nearest draw's run differs at byte 8
  const SeedFinding found = find_in(with_first_y(own, std::bit_cast<double>(moved)));
  EXPECT_FALSE(found.reading);
  EXPECT_EQ(found.error, NoReading + std::string("record 1 (counting from 1): y differs from the closest "
                                                 "run's (generator seed ") +
                             hex8(seed) + ")");
}

} // namespace
} // namespace dtaview
