// "TEST.DTA": one 16-byte record per sample, in index order, nothing else. 41 separate
// writes reach the system; each statement is checked. The doubles are stored
// little-endian on every host.
#include "synthesis/run_state.h"
#include "synthesis/synthesis.h"

void SaveSamples() {
  AssignShortString(Program.DataFileName, Text("TEST.DTA"));
  BindFile(Program.DataFile, Program.DataFileName, sizeof(SamplePoint));
  CreateFile(Program.DataFile);
  CheckIo(CreateDataFileSite);

  // Its own index: the run state is read-only from the report on.
  int16_t i = 0;
  ForEachSample(i, [&i] {
    Program.PointBuffer.x = ToLittleEndian(Program.X[i]);
    Program.PointBuffer.y = ToLittleEndian(Program.Y[i]);
    WriteRecord(Program.DataFile, &Program.PointBuffer);
    CheckIo(WriteRecordSite);
  });

  CloseFile(Program.DataFile);
  CheckIo(CloseDataFileSite);
}
