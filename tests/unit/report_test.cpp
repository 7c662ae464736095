// The report's two statements, each checked at its own site: which line fails, what
// reached standard output before the message, and the location the message names.
#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>

#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"
#include "tests/unit/harness.h"

namespace {

const std::string VarianceLine = "Variance :  1.87500000000000E-0003\r\n";
const std::string ExpectationLine = "Expectation : -7.50000000000000E-0002\r\n";

std::string Message(int status, const char* site) {
  char message[40];
  std::snprintf(message, sizeof message, "Runtime error %03d at %s.\r\n", status, site);
  return message;
}

} // namespace

TEST(Report, EachLineIsCheckedAtItsOwnSite) {
  struct Case {
    const char* name;
    bool device;
    // Text already buffered: in file mode the report's checks can fail only when the
    // buffer fills, and this puts that write-out inside the first or the second line,
    // whose failure takes the buffered text with it (all of it, or all but what a short
    // write took).
    int buffered;
    std::deque<long> writeResults;
    int status;
    std::string output;
  };
  const std::string prefix(100, 'p');
  const Case cases[] = {
      {"device, both lines", true, 0, {}, 0, VarianceLine + ExpectationLine},
      {"device, first line fails", true, 0, {-EIO}, 162, Message(162, "0001:0001")},
      {"device, second line fails", true, 0, {36, -ENOSPC}, 101, VarianceLine + Message(101, "0001:0002")},
      {"file, both lines", false, 0, {}, 0, VarianceLine + ExpectationLine},
      {"file, full buffer in the first line fails", false, 100, {-EIO}, 162, Message(162, "0001:0001")},
      {"file, full buffer in the first line is short", false, 100, {8}, 101,
       prefix.substr(0, 8) + Message(101, "0001:0001")},
      {"file, full buffer in the second line fails", false, 60, {-EIO}, 162, Message(162, "0001:0002")},
      {"file, full buffer in the second line is short", false, 60, {8}, 101,
       prefix.substr(0, 8) + Message(101, "0001:0002")},
  };
  for (const Case& c : cases) {
    fake::Reset().characterDevice = c.device;
    Startup();
    Program.Variance = 0x1.eb851eb851eb8p-10;  // 0.001875
    Program.Expectation = -0x1.3333333333333p-4;  // -0.075
    WriteCharacters(prefix.data(), c.buffered);
    fake::Current().writeResults = c.writeResults;
    const int status = ExitStatusOf([] {
      WriteReport();
      FinishRun(0, nullptr);
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(fake::Current().output[1], c.output) << c.name;
  }
}
