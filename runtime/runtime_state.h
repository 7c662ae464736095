// Shared state of the run-time services. Private to runtime/; all zero at process start
// and cleared again by Startup.
#pragma once

#include <cstdint>

#include "runtime/runtime.h"

// Standard output's buffer: the 75 bytes of the report fit, so in file mode they reach
// the system in one write when the run ends.
inline constexpr int TextBufferSize = 128;
static_assert(36 + 39 <= TextBufferSize, "both report lines fit the buffer");

enum class ChannelMode : uint8_t { Device, File };

struct TextChannel {
  bool open;
  ChannelMode mode; // Device: written out at each line end; File: when full or closed
  uint16_t fill;    // 0..TextBufferSize
  char buffer[TextBufferSize];
};

extern TextChannel StandardOutput;
extern bool StandardInputOpen;

// The end of the run, recorded by FinishRun.
struct Termination {
  bool entered;
  uint16_t status;
  bool hasLocation;
  ErrorLocation location;
};
extern Termination RunEnd;

// x87 control word the run executes with: extended precision, round to nearest, traps
// for invalid operation, division by zero and overflow.
inline constexpr uint16_t RunFpuControl = 0x1332;
// All exceptions masked, extended precision, round to nearest.
inline constexpr uint16_t MaskedFpuControl = 0x037F;

// System calls with user-break polling and interrupted calls retried.
// Each returns a count or handle >= 0, or the program's error number negated.
long SystemWrite(int handle, const void* bytes, long count);
long SystemCreate(const char* name);
long SystemClose(int handle);
// Ends the run when a user break has arrived.
void PollUserBreak();

// Opens the standard channels on the inherited handles (one device query).
void OpenStandardChannels();
// Writes out what standard output holds and closes both standard channels; returns
// the error number of a failed write-out, or 0.
uint16_t CloseStandardChannels();

void FloatingPointCheck();
