// A file of fixed-size records: bind, create, write one record, close. Every failure is
// left in PendingIoError for the check that follows the statement.
#include <cstring>

#include "runtime/runtime_state.h"

namespace {

// Handles the run-time never closes at the system level.
constexpr int LastStandardHandle = 2;

bool Failed(IoResult result) {
  if (result.errorNumber == 0) return false;
  RunTime.PendingIoError = result.errorNumber;
  return true;
}

// A handle the create will not use; its close cannot fail the create further.
void Release(int handle) {
  if (handle > LastStandardHandle) SystemClose(handle);
}

} // namespace

void AssignShortString(ShortString& target, TextView text) {
  target.length = text.length;
  std::memcpy(target.chars, text.chars, text.length);
}

void BindFile(FileVariable& file, const ShortString& name, uint16_t recordSize) {
  std::memset(&file, 0, sizeof file);
  int length = 0;
  while (length < name.length && length < BoundNameCapacity && name.chars[length] != '\0') {
    file.name[length] = name.chars[length];
    ++length;
  }
  file.name[length] = '\0';
  file.recordSize = recordSize;
  file.handle = -1;
  file.state = FileState::Closed;
}

void CreateFile(FileVariable& file) {
  if (RunTime.PendingIoError != 0) return;
  if (file.state == FileState::Unbound) {
    RunTime.PendingIoError = FileNotAssigned;
    return;
  }
  if (file.state == FileState::Open) CloseFile(file);
  if (RunTime.PendingIoError != 0) return;
  // Opened without cutting, so that nothing of an existing file is lost while the create
  // may still fail; cut once the handle is known to be usable and another file than
  // standard output's, and under the lock that keeps another run from writing the file
  // until this one has closed it (a run that finds it locked waits its turn).
  const IoResult opened = SystemOpen(file.name);
  if (Failed(opened)) return;
  const int handle = static_cast<int>(opened.value);
  // Standard output on this very file (`> NAME`, `>> NAME`, or through another name or
  // link): the records would overwrite the text and the text the records.
  if (platform::SameFile(handle, StandardOutputHandle)) {
    RunTime.PendingIoError = platform::AccessDenied;
    Release(handle);
    return;
  }
  if (Failed(SystemLock(handle)) || Failed(SystemTruncate(handle))) {
    Release(handle);
    return;
  }
  file.handle = handle;
  file.state = FileState::Open;
}

void WriteRecord(FileVariable& file, const void* record) {
  if (RunTime.PendingIoError != 0) return;
  if (file.state != FileState::Open) {
    RunTime.PendingIoError = FileNotOpen;
    return;
  }
  const IoResult written = SystemWrite(file.handle, record, file.recordSize);
  PollEndRequests();
  if (Failed(written)) return;
  if (written.value < file.recordSize) RunTime.PendingIoError = platform::ShortWrite;
}

void CloseFile(FileVariable& file) {
  if (RunTime.PendingIoError != 0) return;
  if (file.state != FileState::Open) {
    RunTime.PendingIoError = FileNotOpen;
    return;
  }
  file.state = FileState::Closed;
  if (file.handle > LastStandardHandle) Failed(SystemClose(file.handle));
  file.handle = -1;
}
