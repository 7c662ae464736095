// Shared state and procedures of the run-time services. Private to runtime/ (tests look
// at the state too); all zero at process start and cleared again by Startup.
#pragma once

#include <cstdint>

#include "runtime/platform/platform.h"
#include "runtime/reading/clock_reading.h"
#include "runtime/runtime.h"
#include "runtime/state/program_wide.h"
#include "runtime/x87/x87_format.h"

enum class ChannelMode : uint8_t { Device, File };

struct TextChannel {
  bool open;
  ChannelMode mode; // Device: written out at each line end; File: when full or closed
  uint16_t fill;    // 0..TextBufferSize
  char buffer[TextBufferSize];
};

// The end of the run, recorded by FinishRun.
struct Termination {
  bool entered;
  bool byRequest; // a termination request: the run ends by its signal, not by `status`
  uint16_t status;
  bool hasLocation;
  ErrorLocation location;
};

// The reading GENDATA_CLOCK set at start-up, taken in place of the clock's when `set`.
struct ClockSetting {
  bool set;
  clock_reading::Reading reading;
};

// The run-time's program-wide state, all of it: zero at process start, and reset as a
// whole by Startup.
struct RunTimeState {
  // Code of the last failed I/O operation; 0 means none. Sticky: never cleared in a run.
  uint16_t PendingIoError;
  uint32_t GeneratorState; // the random source's
  TextChannel StandardOutput;
  Termination RunEnd;
  ClockSetting ClockOverride;
};

extern GENDATA_PROGRAM_WIDE RunTimeState RunTime;

// A system call as the run-time sees it: when `errorNumber` is 0, `value` (>= 0) is the
// byte count or handle; otherwise the call failed with that program error number.
struct IoResult {
  long value;
  uint16_t errorNumber;
};

// Standard output, where the report and the messages go.
inline constexpr int StandardOutputHandle = 1;

// System calls that act on a user break or a termination request that arrived before
// or during them, and make an interrupted call again. SystemWrite acts only on what came
// before the call: its caller first records what the write did (the text channel counts
// its bytes as sent), then calls PollEndRequests, so that the end of the run neither
// loses held text nor sends it twice.
IoResult SystemWrite(int handle, const void* bytes, long count);
IoResult SystemOpen(const char* name);
IoResult SystemLock(int handle);
IoResult SystemTruncate(int handle);
IoResult SystemClose(int handle);

// Ends the run when a termination request (first) or a user break has arrived, unless
// it is already ending: that path writes out the held text and ends as it was going to.
void PollEndRequests();
// The end asked for by a termination request: FinishRun's path, without a message, then
// the request's own end (its signal) instead of an exit status.
[[noreturn]] void FinishOnRequest();

// Opens the standard channels on the inherited handles (one device query).
void OpenStandardChannels();
// Writes out what standard output holds and closes both standard channels; returns
// the error number of a failed write-out, or 0.
uint16_t CloseStandardChannels();

// The run-time's handler for the platform's arithmetic faults; ends the run.
void HardwareFaulted(const platform::ArithmeticFault& fault);

// Reads a GENDATA_CLOCK entry into ClockOverride; a malformed one ends the run with
// ClockSettingStatus and one line on standard error.
void ReadClockSetting();
void FloatingPointCheck();
