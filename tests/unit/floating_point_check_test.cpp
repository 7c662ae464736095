/*
 * Runs Startup over the fake platform with one environment per case and checks whether it returns
 * or ends the process. In the table, the value's first character decides: "87=yes" goes on, while
 * "87= Y" and the empty "87=" end the run.
 */
#include <string>
#include <vector>

#include "runtime/runtime_state.h"
#include "tests/unit/harness.h"

TEST(FloatingPointCheck, TheEntry87DecidesAndAnythingElseIsIgnored) {
  struct Case {
    std::vector<std::string> environment;
    bool present;
  };
  const Case cases[] = {
      {{}, true},
      {{"PATH=/bin", "HOME=/root"}, true},
      {{"87=Y"}, true},
      {{"87=y"}, true},
      {{"87=yes"}, true},
      {{"87=N"}, false},
      {{"87=n"}, false},
      {{"87="}, false},
      {{"87= Y"}, false},
      {{"87=1"}, false},
      {{"X87=N"}, true},
      {{"87N=1"}, true},
      {{"87"}, true},
      {{"A=1", "87=N", "87=Y"}, false}, // the first entry decides
      {{"87=y", "87=N"}, true},
  };
  for (const Case& c : cases) {
    fake::Platform& platform = fake::Reset();
    platform.environment = c.environment;
    std::string context;
    for (const std::string& entry : c.environment) context += entry + " ";
    if (c.present) {
      Startup();
      EXPECT_EQ(platform.fpuControl, x87::RunControl) << context;
      EXPECT_TRUE(platform.writes.empty()) << context;
    } else {
      // The fake exit arrives as an exception, so the loop can go on. A user break also gives 255,
      // so the text tells this end apart.
      EXPECT_EQ(ExitStatusOf([] { Startup(); }), 255) << context;
      EXPECT_EQ(platform.output[1], "Numeric co-processor required\r\n") << context;
      EXPECT_EQ(platform.writes.size(), 1u) << context;
    }
  }
}
