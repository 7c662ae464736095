/*
 * Holds the one copy of the samples, statistics and file record that the run's steps share, and
 * can return it to its process-start zeros.
 */
#include "synthesis/run_state.h"

#include <cstring>

int16_t SampleCount;
double XMin;
double XMax;
SampleArray X;
SampleArray Y;
int16_t SampleIndex;
double Noise;
double Variance;
double Expectation;

ShortString DataFileName;
FileVariable DataFile;
SamplePoint PointBuffer;

void ClearRunState() {
  SampleCount = 0;
  XMin = XMax = 0.0;
  std::memset(&X, 0, sizeof X);
  std::memset(&Y, 0, sizeof Y);
  SampleIndex = 0;
  Noise = Variance = Expectation = 0.0;
  std::memset(&DataFileName, 0, sizeof DataFileName);
  // Overwrites the handle without closing it, so an open file must go through CloseFile first.
  std::memset(&DataFile, 0, sizeof DataFile);
  std::memset(&PointBuffer, 0, sizeof PointBuffer);
}
