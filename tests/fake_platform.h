// A scripted platform for unit tests: the clock, handle 1's device query, system call
// results and the bytes written are all under the test's control. Exit throws
// ProcessExit so a test can observe the end of a run.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "runtime/platform/platform.h"

namespace fake {

struct ProcessExit {
  int status;             // the exit status; meaningless when byRequest
  bool byRequest = false; // ended as a termination request asked (EndAsRequested)
};

// A change of the unit's control word, or a clearing of its exception flags.
struct FpuEvent {
  enum class Kind : uint8_t { SetControl, ClearExceptions } kind;
  uint16_t control; // the word set; 0 for ClearExceptions
  bool operator==(const FpuEvent&) const = default;
};

// One scripted system-call result: >= 0 a byte count (write) or handle (open), < 0
// -errno (the reasons go through the real POSIX error table). Unscripted calls succeed
// in full.
struct Platform {
  clock_reading::Reading clock{};
  bool characterDevice = false;
  std::vector<std::string> environment;  // entries "NAME=value"
  std::deque<long> writeResults;         // consumed by each Write, in order
  std::deque<long> openResults;
  std::deque<long> lockResults;
  std::deque<long> truncateResults;
  std::deque<long> closeResults;
  int outputFileHandle = -1;             // SameFile(h, 1) holds for this handle
  // Pending until taken; set by a test, or after this many writes (-1: never).
  bool breakPending = false;
  bool requestPending = false;
  int breakAfterWrites = -1;
  int requestAfterWrites = -1;
  bool breakWhileLocking = false;        // a lock scripted -EINTR was cut short by a break
  std::string output[8];                 // bytes accepted, per handle
  std::vector<std::pair<int, size_t>> writes;  // (handle, count asked) per call
  std::vector<std::string> opened;
  std::vector<int> locked;               // LockFile's handle per call
  std::vector<int> truncated;
  std::vector<bool> truncatedLocked;     // per TruncateFile: the last lock was on that handle
  std::vector<int> closed;
  uint16_t fpuControl = 0x037F;
  uint32_t codeOffset = 0;               // what CodeOffset reports for any address
  std::vector<FpuEvent> fpuEvents;       // every SetFpuControl and ClearFpuExceptions, in order
  bool handlersInstalled = false;
  platform::ArithmeticFaultHandler arithmeticFaultHandler = nullptr; // as installed
  bool handlersRestored = false;
  int writesAtRestore = -1;              // writes made before the first RestoreHandlers
};

// Reset to a fresh platform; returns it for scripting.
Platform& Reset();
Platform& Current();

} // namespace fake
