// A user break and a termination request taken at the same system call: the request
// decides, so the run ends by the request's signal (the parent sees what ended it), not
// with the break's status 255. Pending before a line's write-out in device mode, or
// arriving together during a record write; the held text is written out either way.
#include <string>

#include "runtime/runtime_state.h"
#include "synthesis/synthesis.h"
#include "tests/unit/harness.h"

namespace {

void Write(const std::string& text) { WriteCharacters(text.data(), static_cast<int>(text.size())); }

TEST(EndRequests, ARequestTakenWithABreakDecidesTheEnd) {
  // Both pending before the line's write-out.
  fake::Platform& device = fake::Reset();
  device.characterDevice = true;
  Startup();
  device.breakPending = true;
  device.requestPending = true;
  Write("line");
  const fake::ProcessExit atTheLine = EndOf([] { EndLine(); });
  EXPECT_TRUE(atTheLine.byRequest) << "status " << atTheLine.status;
  EXPECT_EQ(device.output[1], "line\r\n");

  // Both arriving during the same write: the data file's third record.
  fake::Platform& file = fake::Reset();
  file.breakAfterWrites = 3;
  file.requestAfterWrites = 3;
  const fake::ProcessExit atTheRecord = EndOf([] {
    Startup();
    RunSequence();
  });
  EXPECT_TRUE(atTheRecord.byRequest) << "status " << atTheRecord.status;
  EXPECT_EQ(file.output[1].size(), 75u);
}

} // namespace
