// What a test does when a tool it runs (strace, setpriv) was not found when the build was
// configured. One rule for the whole suite: the test is skipped with the tool's name and
// how to install it, unless tools are required, in which case it fails. Tools are
// required when the environment variable CI is set to anything but the empty string, or
// the build was configured with -DGENDATA_REQUIRE_TEST_TOOLS=ON.
#pragma once

#include <gtest/gtest.h>

namespace support {

// True when a missing tool fails a test instead of skipping it.
bool TestToolsRequired();

inline constexpr char MissingToolAdvice[] = " was not found when the build was configured: run scripts/install-test-tools.sh";

} // namespace support

// In a test's body: ends the test (skipped, or failed when tools are required) when
// `path`, the tool's configured path, is empty.
#define SUPPORT_REQUIRE_TOOL(name, path)                                            \
  do {                                                                              \
    if ((path)[0] == '\0') {                                                        \
      if (::support::TestToolsRequired()) FAIL() << (name) << ::support::MissingToolAdvice; \
      GTEST_SKIP() << (name) << ::support::MissingToolAdvice;                       \
    }                                                                               \
  } while (false)
