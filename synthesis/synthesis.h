// The program's own logic: run sequence, model curve, report and sample file.
#pragma once

#include "runtime/runtime.h"

// arctan(x / ModelScale), evaluated in extended precision, rounded to double.
double ModelCurve(double x);

// The run up to the report: the grid, the seeded noise, the ordinates and both
// statistics.
void BuildSamples();
// The whole run after start-up: BuildSamples, the report, the sample file, normal end.
[[noreturn]] void RunSequence();

// The two report lines on standard output, each followed by its check: 36 and 39 bytes,
// CR LF included.
void WriteReport();
inline constexpr int ReportSize = 36 + 39;
// Writes "TEST.DTA": create, one 16-byte record per sample, close; each checked.
void SaveSamples();

// Check sites, one fixed pair each.
inline constexpr ErrorLocation VarianceLineSite{0x0001, 0x0001};
inline constexpr ErrorLocation ExpectationLineSite{0x0001, 0x0002};
inline constexpr ErrorLocation CreateDataFileSite{0x0002, 0x0001};
inline constexpr ErrorLocation WriteRecordSite{0x0002, 0x0002};
inline constexpr ErrorLocation CloseDataFileSite{0x0002, 0x0003};
