// The statuses dtaview ends with.
#pragma once

namespace dtaview {

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;  // bad or unreadable input, a file that cannot be written
inline constexpr int ExitUsage = 2;

}  // namespace dtaview
