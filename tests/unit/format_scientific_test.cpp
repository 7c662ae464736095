// Value -> exact text. Expected texts are the exact decimal expansions of the inputs,
// rounded half-up; none lies close enough to a rounding boundary for the scaled
// extended value to round differently.
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/runtime_state.h"
#include "synthesis/format_scientific.h"
#include "tests/unit/harness.h"

namespace {

std::string Format(Extended value, int digits) {
  char text[ScientificTextCapacity];
  const int length = FormatScientific(value, digits, text);
  return std::string(text, static_cast<size_t>(length));
}

struct Case {
  Extended value;
  const char* text;
};

} // namespace

TEST(FormatScientific, FifteenDigitsOfDoubles) {
  const Case cases[] = {
      {0x0p+0, " 0.00000000000000E+0000"},
      {-0x0p+0, "-0.00000000000000E+0000"},
      {0x1p+0, " 1.00000000000000E+0000"},
      {0x1.4p+3, " 1.00000000000000E+0001"},     // 10: the estimate is one low
      {0x1.9p+6, " 1.00000000000000E+0002"},     // 100
      {0x1.f4p+9, " 1.00000000000000E+0003"},    // 1000
      {0x1.eb851eb851eb8p-10, " 1.87500000000000E-0003"},
      {0x1.3ffffffffffffp+3, " 1.00000000000000E+0001"}, // 9.999999999999999: carries out
      {-0x1.4p+1, "-2.50000000000000E+0000"},
      {-0x1.3333333333333p-4, "-7.50000000000000E-0002"},
      {0x1.8p+1, " 3.00000000000000E+0000"},
      {0x1.5555555555555p-2, " 3.33333333333333E-0001"},
      {0x1.999999999999ap-4, " 1.00000000000000E-0001"},
      // The 16th digit exactly 5, then zeros: half rounds up, with and without carries.
      {0x1.c6bf526340028p+49, " 1.00000000000001E+0015"}, // 1000000000000005
      {0x1.c6bf526340020p+49, " 1.00000000000000E+0015"}, // 1000000000000004
      {0x1.c6bf52633fffcp+49, " 1.00000000000000E+0015"}, // 999999999999999.5
      // At and just below powers of ten.
      {0x1.4f8b588e368f1p-17, " 1.00000000000000E-0005"},
      {0x1.4f8b588e368f0p-17, " 1.00000000000000E-0005"},
      {0x1.249ad2594c37dp+332, " 1.00000000000000E+0100"},
      {0x1.52d02c7e14af6p+76, " 1.00000000000000E+0023"},
      {0x1.fffffffffffa6p-1, " 9.99999999999990E-0001"}, // 0.99999999999999
      {0x1.b69b4ba630f35p+56, " 1.23456789012346E+0017"},
      // Range ends.
      {0x1.fffffffffffffp+1023, " 1.79769313486232E+0308"},
      {0x1p-1022, " 2.22507385850720E-0308"},
      {0x1p-1074, " 4.94065645841247E-0324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.value, 15), c.text) << std::hexfloat << static_cast<long double>(c.value);
  }
}

TEST(FormatScientific, SpecialValuesAreJudgedOnTheExtendedForm) {
  struct BitsCase {
    uint64_t significand;
    uint16_t signExponent;
    const char* text;
  };
  const BitsCase cases[] = {
      {0x8000000000000000u, 0x7FFF, "INF"},
      {0x8000000000000000u, 0xFFFF, "-INF"},
      {0xC000000000000000u, 0x7FFF, "NAN"},
      {0xC000000000000000u, 0xFFFF, "NAN"},  // no sign for NaN
      {0x8000000000000001u, 0x7FFF, "INF"},  // only the top 16 significand bits count
      {0x8001000000000000u, 0x7FFF, "NAN"},
      {0x8000800000000000u, 0x7FFF, "INF"},  // the highest bit that does not count
      {0x8000FFFFFFFFFFFFu, 0xFFFF, "-INF"}, // every bit that does not count
      {0x0000000000000001u, 0x0000, " 0.00000000000000E+0000"}, // extended denormal
      {0x0000000000000001u, 0x8000, "-0.00000000000000E+0000"},
  };
  for (const BitsCase& c : cases) {
    EXPECT_EQ(Format(ExtendedFromBits(c.significand, c.signExponent), 15), c.text)
        << std::hex << c.signExponent << ":" << c.significand;
  }
}

TEST(FormatScientific, OtherDigitCounts) {
  struct DigitsCase {
    Extended value;
    int digits;
    const char* text;
  };
  const DigitsCase cases[] = {
      {0x1p-1L, 1, " 5E-0001"},
      {0x1.eb851eb851eb8p-10, 2, " 1.9E-0003"},
      {0x1.eb851eb851eb8p-10, 4, " 1.875E-0003"},
      {0x1.999999999999ap-4, 18, " 1.00000000000000006E-0001"},
      {0x1.999999999999ap-4, 17, " 1.0000000000000001E-0001"},
      {0x1.3ffffffffffffp+3, 16, " 9.999999999999998E+0000"},
      {0x1.3ffffffffffffp+3, 0, " 1E+0001"},    // below 1 means 1
      {0x1p-1L, 0, " 5E-0001"},                  // below 1 means 1: a 5 is not rounded away
      {0x1p-1L, -3, " 5E-0001"},
      {0x1.999999999999ap-4, 30, " 1.00000000000000006E-0001"}, // above 18 means 18
  };
  for (const DigitsCase& c : cases) {
    EXPECT_EQ(Format(c.value, c.digits), c.text) << std::hexfloat << static_cast<long double>(c.value) << " " << c.digits;
  }
}

TEST(FormatScientific, ExtendedRangeEnds) {
  const Case cases[] = {
      {ExtendedFromBits(0xFFFFFFFFFFFFFFFFu, 0x7FFE), " 1.18973149535723E+4932"},
      {ExtendedFromBits(0x8000000000000000u, 0x0001), " 3.36210314311209E-4932"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.value, 15), c.text);
}

// The unit as the conversion leaves it, and every change it makes on the way: masked
// only where the caller's word could trap on the value or computes otherwise; then the
// flags cleared before the caller's word comes back, since restoring a word that unmasks
// a raised flag would trap. (That the masked conversion cannot trap on the real unit is
// shown by the end-to-end probe.)
std::string FpuEvents() {
  std::string events;
  char word[8];
  for (const fake::FpuEvent& event : fake::Current().fpuEvents) {
    if (!events.empty()) events += ", ";
    if (event.kind == fake::FpuEvent::Kind::ClearExceptions) {
      events += "clear";
    } else {
      std::snprintf(word, sizeof word, "%04X", event.control);
      events += std::string("set ") + word;
    }
  }
  return events;
}

TEST(FormatScientific, MasksTheUnitOnlyWhereTheCallersWordCouldTrapOrRoundOtherwise) {
  const Extended unnormal = ExtendedFromBits(0x4000000000000000u, 0x4000);
  const Extended denormal = ExtendedFromBits(0x0000000000000001u, 0x0000);
  struct ControlCase {
    const char* name;
    uint16_t control;
    Extended value;
    const char* events;
  };
  const ControlCase cases[] = {
      // The run's word: extended, to nearest, inexact masked.
      {"normal under the run's word", x87::RunControl, 0x1p+0, ""},
      {"zero under the run's word", x87::RunControl, 0x0p+0, ""},
      {"extended denormal under the run's word", x87::RunControl, denormal, ""},
      {"infinity under the run's word", x87::RunControl, INFINITY, ""},
      {"NaN under the run's word", x87::RunControl, NAN, ""},
      {"unnormal under the run's word", x87::RunControl, unnormal, "set 037F, clear, set 1332"},
      // Everything masked already.
      {"unnormal under the masked word", x87::MaskedControl, unnormal, ""},
      // An older unit's word: denormal operands trap, which a normal value cannot raise.
      {"normal under 1330", 0x1330, 0x1p+0, ""},
      {"unnormal under 1330", 0x1330, unnormal, "set 037F, clear, set 1330"},
      // Inexact unmasked: every normal value's rounding would trap.
      {"normal with inexact unmasked", 0x1312, 0x1p+0, "set 037F, clear, set 1312"},
      {"zero with inexact unmasked", 0x1312, 0x0p+0, ""},
      // Another rounding or precision: masked to compute alike, whatever the value.
      {"normal toward zero", 0x0F7F, 0x1p+0, "set 037F, clear, set 0F7F"},
      {"zero toward zero", 0x0F7F, 0x0p+0, "set 037F, clear, set 0F7F"},
      {"normal in single precision", 0x007F, 0x1p+0, "set 037F, clear, set 007F"},
      {"normal in double precision", 0x027F, -0x1.8p+3, "set 037F, clear, set 027F"},
  };
  for (const ControlCase& c : cases) {
    fake::Reset().fpuControl = c.control;
    Format(c.value, 15);
    EXPECT_EQ(FpuEvents(), c.events) << c.name;
    EXPECT_EQ(fake::Current().fpuControl, c.control) << c.name;
  }
}

TEST(WriteRealField, RightJustifiesInTheField) {
  struct FieldCase {
    Extended value;
    int width;
    const char* bytes;
  };
  const FieldCase cases[] = {
      {0x1.eb851eb851eb8p-10, 23, " 1.87500000000000E-0003"},
      {NAN, 23, "                    NAN"},
      {INFINITY, 23, "                    INF"},
      {-INFINITY, 23, "                   -INF"},
      {0x1.eb851eb851eb8p-10, 10, " 1.9E-0003"}, // 2 digits
      {0x1.eb851eb851eb8p-10, 5, " 1.9E-0003"},  // at least 2 digits; no padding
      {0x1.eb851eb851eb8p-10, 30, "     1.87499999999999993E-0003"}, // at most 18
  };
  for (const FieldCase& c : cases) {
    fake::Reset();
    Startup();
    WriteRealField(c.value, c.width);
    CloseStandardChannels();
    EXPECT_EQ(fake::Current().output[1], c.bytes) << c.width;
  }
}
