// The rejection of a GENDATA_CLOCK value shows the value one byte at a time: the
// printable ASCII bytes 0x20 to 0x7E as they are (but the quote and the backslash), every
// other byte as \xHH; the first 64 bytes of the value, then "..." when there are more.
// Each byte at the edges of those ranges, and the value at the edge of the cut.
#include <string>

#include "tests/unit/harness.h"

namespace {

std::string Rejection(const std::string& shown) {
  return "gendata: GENDATA_CLOCK=\"" + shown +
         "\" is not a clock reading; expected HH:MM:SS.hh (hours 00-23, minutes 00-59, "
         "seconds 00-59, hundredths 00-99)\r\n";
}

std::string ShownAs(const std::string& value) {
  fake::Platform& platform = fake::Reset();
  platform.environment = {"GENDATA_CLOCK=" + value};
  EXPECT_EQ(ExitStatusOf([] { Startup(); }), 254) << value;
  return platform.output[2];
}

TEST(ClockMessage, EachByteAtTheEdgesOfThePrintableRange) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const Case cases[] = {
      {"\x01", "\\x01"}, {"\x1F", "\\x1F"}, {" ", " "},   {"!", "!"},       {"\"", "\\x22"},
      {"#", "#"},        {"[", "["},        {"\\", "\\x5C"}, {"]", "]"},     {"~", "~"},
      {"\x7F", "\\x7F"}, {"\x80", "\\x80"}, {"\xA0", "\\xA0"}, {"\xFF", "\\xFF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownAs("1" + c.value), Rejection("1" + c.shown)) << static_cast<int>(static_cast<unsigned char>(c.value[0]));
  }
}

TEST(ClockMessage, TheFirst64BytesAreShownThenTheCut) {
  struct Case {
    std::string value;
    std::string shown;
  };
  const std::string del64(64, '\x7F');
  std::string escaped64;
  for (int i = 0; i < 64; ++i) escaped64 += "\\x7F";
  const Case cases[] = {
      {std::string(63, '9'), std::string(63, '9')},
      {std::string(64, '9'), std::string(64, '9')},
      {std::string(65, '9'), std::string(64, '9') + "..."},
      // Escaped bytes count as one byte each: the longest message there is.
      {del64, escaped64},
      {del64 + "\x7F", escaped64 + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownAs(c.value), Rejection(c.shown)) << c.value.size() << " bytes";
  }
}

} // namespace
