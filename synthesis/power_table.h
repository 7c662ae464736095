// The powers of ten the number text scales by: 10^(8 * 2^k) for k = 0..9, each the
// extended value nearest to the power (10^8 and 10^16 are exact). Entry k serves bit k of
// the scale's |n| div 8; the last, 10^4096, also takes the one step for |n| > 4096.
#pragma once

#include "runtime/unit/extended.h"

inline constexpr int PowerTableSize = 10;

inline constexpr Extended PowerTable[PowerTableSize] = {
    MakeExtended(0xBEBC200000000000u, -37),   // 10^8
    MakeExtended(0x8E1BC9BF04000000u, -10),   // 10^16
    MakeExtended(0x9DC5ADA82B70B59Eu, 43),    // 10^32
    MakeExtended(0xC2781F49FFCFA6D5u, 149),   // 10^64
    MakeExtended(0x93BA47C980E98CE0u, 362),   // 10^128
    MakeExtended(0xAA7EEBFB9DF9DE8Eu, 787),   // 10^256
    MakeExtended(0xE319A0AEA60E91C7u, 1637),  // 10^512
    MakeExtended(0xC976758681750C17u, 3338),  // 10^1024
    MakeExtended(0x9E8B3B5DC53D5DE5u, 6740),  // 10^2048
    MakeExtended(0xC46052028A20979Bu, 13543), // 10^4096
};
