// Shared helpers for unit tests over the fake platform.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/runtime.h"
#include "tests/fake_platform.h"

// Runs `body` and returns how it ended the process; fails the test if the body returns
// instead.
inline fake::ProcessExit EndOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const fake::ProcessExit& exit) {
    return exit;
  }
  ADD_FAILURE() << "the run did not end";
  return fake::ProcessExit{-1, false};
}

// The exit status `body` ended the process with; -1 when it ended by request.
inline int ExitStatusOf(const std::function<void()>& body) {
  const fake::ProcessExit end = EndOf(body);
  return end.byRequest ? -1 : end.status;
}

// A fresh platform and a started run (no "87" entry, so the hardware is probed).
class StartedRun : public ::testing::Test {
protected:
  void SetUp() override {
    fake::Reset();
    Startup();
  }
  fake::Platform& platform() { return fake::Current(); }
  const std::string& output() { return fake::Current().output[1]; }
};
