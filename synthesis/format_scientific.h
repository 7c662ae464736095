// Scientific notation of an extended value: [sign][d].[d...]E[+-]dddd.
#pragma once

#include "runtime/unit/extended.h"

// The most significant digits a text has: those of the value scaled to an integer of
// this many digits (format_scientific.cpp's StringDigits is this number).
inline constexpr int ScientificMaxDigits = 18;
// Longest text: sign, 18 digits, point, "E", exponent sign, 4 exponent digits = 26.
inline constexpr int ScientificTextCapacity = 1 + ScientificMaxDigits + 1 + 1 + 1 + 4;

// Writes the text of `value` with `digits` significant digits (1-18) into `text` and
// returns its length: digits + 8 for digits > 1, 8 for digits = 1, or 3-4 for NAN, INF
// and -INF. Never traps: where the value's arithmetic could trap under the caller's
// control word, the unit is masked for the duration and restored afterwards.
int FormatScientific(Extended value, int digits, char (&text)[ScientificTextCapacity]);

// Writes `value` right-justified in `width` characters on standard output with
// width - 8 significant digits (2 to 18).
void WriteRealField(Extended value, int width);
