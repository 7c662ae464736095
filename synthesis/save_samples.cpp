// "TEST.DTA": one 16-byte record per sample, in index order, nothing else. 41 separate
// writes reach the system; each statement is checked. The doubles are stored
// little-endian on every host.
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

void SaveSamples() {
  AssignShortString(DataFileName, Text("TEST.DTA"));
  BindFile(DataFile, DataFileName, sizeof(SamplePoint));
  CreateFile(DataFile);
  CheckIo(CreateDataFileSite);

  // Its own index: the run state is read-only from the report on.
  int16_t i = 0;
  ForEachSample(i, [&i] {
    PointBuffer.x = ToLittleEndian(X[i]);
    PointBuffer.y = ToLittleEndian(Y[i]);
    WriteRecord(DataFile, &PointBuffer);
    CheckIo(WriteRecordSite);
  });

  CloseFile(DataFile);
  CheckIo(CloseDataFileSite);
}
