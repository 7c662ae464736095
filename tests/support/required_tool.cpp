/*
 * Decides whether test tools are mandatory, from build switch and CI variable.
 */
#include "tests/support/required_tool.h"

#include <cstdlib>

namespace support {

bool TestToolsRequired() {
  const char* ci = std::getenv("CI");
  return GENDATA_REQUIRE_TEST_TOOLS || (ci != nullptr && ci[0] != '\0');
}

} // namespace support
