// The platform binding on Windows: Win32 handles throughout, so the C runtime's text mode
// never touches a byte (the table, the CSV and the messages end their lines with LF, as
// on POSIX). File names are the arguments as the process got them, in the ANSI code page.
//
// A file's identity is its volume serial number and file index. A reason is worded as
// the C runtime words the POSIX reason that means the same (so most messages read as on
// POSIX), or in the system's own words where there is none.
//
// ReplacementFile keeps the target's directory open, shared for reading and writing but
// not for deleting, so the directory cannot be renamed or removed while the plot is made:
// the names below it, which base_ and temporary_ hold in full, keep meaning the same
// place. The new file is made with CREATE_NEW, which fails on any existing name, a
// symbolic link included; a break or a close of the console before it is renamed into
// place removes it.
#define _CRT_RAND_S // rand_s, the system's generator, declared by stdlib.h
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX // the C++ library may have defined it already
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <string_view>

#include "src/platform/platform.h"

namespace dtaview::platform {

namespace {

// The POSIX reason that means what a system error code means, or 0, so that a failure
// reads as it does on POSIX (strerror's text). Not gendata's table
// (runtime/platform/error_number.cpp), though both name these codes: that one maps
// reasons several to one onto gendata's error numbers (ENOTDIR, ENAMETOOLONG and ELOOP
// are all "path not found"), which cannot tell the POSIX reason back, and it has no
// row for the names this one must tell apart (an existing file, a bad drive or path).
int posix_reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    default: return 0;
  }
}

std::string reason_of_errno(int error) { return std::strerror(error); }

std::string reason(DWORD error) {
  if (const int posix = posix_reason(error); posix != 0) return reason_of_errno(posix);
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                text, sizeof text, nullptr);
  while (length > 0 && std::strchr("\r\n. ", text[length - 1]) != nullptr) --length;
  if (length == 0) return "system error " + std::to_string(error);
  return std::string(text, length);
}

std::string last_reason() { return reason(GetLastError()); }

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t value_of(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }
constexpr std::intptr_t NoHandle = -1;

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What an open handle is. Nullopt when it cannot be examined.
std::optional<FileInfo> info_of(HANDLE handle) {
  FileInfo info;
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR: info.kind = FileKind::character_device; return info;
    case FILE_TYPE_PIPE: info.kind = FileKind::fifo; return info;
    case FILE_TYPE_DISK: break;
    default: return std::nullopt;
  }
  BY_HANDLE_FILE_INFORMATION file;
  if (!GetFileInformationByHandle(handle, &file)) return std::nullopt;
  if (file.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info.kind = FileKind::symbolic_link;
  } else if (file.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = FileKind::directory;
  } else {
    info.kind = FileKind::regular;
    info.size = static_cast<std::uint64_t>(file.nFileSizeHigh) << 32 | file.nFileSizeLow;
  }
  info.id = {file.dwVolumeSerialNumber, static_cast<std::uint64_t>(file.nFileIndexHigh) << 32 | file.nFileIndexLow};
  return info;
}

// Writes all of bytes; empty or the reason. A pipe another process set to PIPE_NOWAIT
// takes only what fits, and nothing while full, and calls that success: the rest is
// waited for as a blocking write would, a millisecond at a time; a reader that leaves
// makes the next write fail.
std::string write_all(HANDLE to, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(to, bytes.data(), asked, &written, nullptr)) return last_reason();
    bytes = bytes.subspan(written);
    if (written == 0 && !bytes.empty()) Sleep(1);
  }
  return {};
}

bool standard_output_was_closed = false;

HANDLE standard_handle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

// The temporary file to remove if the console asks the process to end before it is
// renamed. Only these are touched by the handler (on a thread of its own); the name is
// complete before armed is set.
char doomed_name[MAX_PATH * 2];
volatile LONG armed = 0;
bool handler_installed = false;

BOOL WINAPI remove_and_die(DWORD) {
  if (InterlockedCompareExchange(&armed, 0, 0) != 0) DeleteFileA(doomed_name);
  return FALSE; // the system's own handler ends the process
}

void install_handler() {
  if (!handler_installed) handler_installed = SetConsoleCtrlHandler(remove_and_die, TRUE) != 0;
}

void restore_handler() {
  InterlockedExchange(&armed, 0);
  if (handler_installed) SetConsoleCtrlHandler(remove_and_die, FALSE);
  handler_installed = false;
}

// Sixteen hex digits, from the system's generator or, failing that, the clock and pid.
std::string unique_suffix(unsigned attempt) {
  unsigned low = 0, high = 0;
  std::uint64_t bits;
  if (rand_s(&low) == 0 && rand_s(&high) == 0) {
    bits = static_cast<std::uint64_t>(high) << 32 | low;
  } else {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    bits = static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u ^
           static_cast<std::uint64_t>(GetCurrentProcessId()) << 32 ^ attempt;
  }
  std::string out(16, '0');
  for (char& c : out) {
    c = "0123456789abcdef"[bits & 0xF];
    bits >>= 4;
  }
  return out;
}

constexpr std::size_t NameMax = 255; // a component, as the file systems allow
constexpr std::string_view TemporaryInfix = ".dtaview-";
constexpr std::size_t SuffixLength = 16;
static_assert(sizeof doomed_name > 2 * MAX_PATH - 1, "a full temporary name fits");

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

NameInfo inspect(const std::string& path) {
  // Attributes only, a final reparse point (a symbolic link, a junction) not followed.
  const HANDLE handle =
      CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (is_missing(error)) return {};
    return {{}, reason(error)};
  }
  const std::optional<FileInfo> info = info_of(handle);
  CloseHandle(handle);
  if (!info) return {{FileKind::other, {}, 0}, {}};
  return {*info, {}};
}

void reserve_standard_handles() {
  // A closed standard handle has no value for a later file to take here: Win32 handles
  // are not numbered from the lowest free one. Only the fact is kept.
  const HANDLE out = standard_handle(STD_OUTPUT_HANDLE);
  standard_output_was_closed = out == nullptr;
}

std::optional<FileInfo> standard_output_info() {
  if (standard_output_was_closed) return std::nullopt;
  return info_of(standard_handle(STD_OUTPUT_HANDLE));
}

void widen_standard_output_pipe() {}  // a pipe's buffer is fixed when it is made

std::string write_standard_output(std::span<const char> bytes) {
  const HANDLE out = standard_handle(STD_OUTPUT_HANDLE);
  if (standard_output_was_closed || out == nullptr) return reason_of_errno(EBADF);
  return write_all(out, bytes);
}

void write_standard_error(std::span<const char> bytes) {
  if (const HANDLE err = standard_handle(STD_ERROR_HANDLE); err != nullptr) write_all(err, bytes);
}

InputFile::~InputFile() {
  if (handle_ != NoHandle && owned_) CloseHandle(handle_of(handle_));
}

std::string InputFile::open(const std::string& path) {
  // Backup semantics: a directory opens too, as it does on POSIX, and fails to read.
  const HANDLE opened =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_reason();
  handle_ = value_of(opened);
  const std::optional<FileInfo> info = info_of(opened);
  if (!info) return last_reason();
  info_ = *info;
  return {};
}

std::string InputFile::open_standard_input() {
  const HANDLE in = standard_handle(STD_INPUT_HANDLE);
  if (in == nullptr) return reason_of_errno(EBADF);
  handle_ = value_of(in);
  owned_ = false;
  const std::optional<FileInfo> info = info_of(in);
  if (!info) return last_reason();
  info_ = *info;
  return {};
}

InputFile::Read InputFile::read(std::span<unsigned char> buffer) {
  if (info_.kind == FileKind::directory) return {0, reason_of_errno(EISDIR)};
  DWORD got = 0;
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
  if (ReadFile(handle_of(handle_), buffer.data(), asked, &got, nullptr)) return {got, {}};
  const DWORD error = GetLastError();
  // A pipe whose writer has gone is at its end.
  if (error == ERROR_BROKEN_PIPE) return {0, {}};
  return {0, reason(error)};
}

ReplacementFile::~ReplacementFile() {
  discard();
  if (directory_ != NoHandle) CloseHandle(handle_of(directory_));
}

std::string ReplacementFile::prepare(const std::string& target) {
  std::size_t split = target.size();
  while (split > 0 && !is_separator(target[split - 1])) --split;
  std::string directory = target.substr(0, split);
  std::string name = target.substr(split);
  if (directory.empty() && target.size() >= 2 && target[1] == ':') { // C:name, in C:'s current directory
    directory = target.substr(0, 2);
    name = target.substr(2);
  }
  if (name.empty() || name == "." || name == "..") return reason_of_errno(EISDIR);
  if (name.size() > NameMax) return reason_of_errno(ENAMETOOLONG);
  base_ = directory + name;
  // Opening the directory for adding files is the check that files may be made in it;
  // nothing is created.
  const std::string opened_as = directory.empty() ? "." : directory.size() == 2 && directory[1] == ':' ? directory + "." : directory;
  const HANDLE opened = CreateFileA(opened_as.c_str(), FILE_ADD_FILE | FILE_TRAVERSE | FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) return last_reason();
  directory_ = value_of(opened);
  const std::optional<FileInfo> info = info_of(opened);
  if (info && info->kind != FileKind::directory) return reason_of_errno(ENOTDIR);
  return {};
}

NameInfo ReplacementFile::target() const { return inspect(base_); }

FileInfo ReplacementFile::directory() const {
  const std::optional<FileInfo> info = info_of(handle_of(directory_));
  return info ? *info : FileInfo{};
}

std::string ReplacementFile::create() {
  std::size_t split = base_.size();
  while (split > 0 && !is_separator(base_[split - 1]) && !(split == 2 && base_[1] == ':')) --split;
  const std::string directory = base_.substr(0, split);
  const std::string name = base_.substr(split);
  // The name keeps the target's as its start, shortened to leave room for the rest.
  const std::string stem = name.substr(0, std::min(name.size(), NameMax - TemporaryInfix.size() - SuffixLength));
  install_handler();
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
       ++attempt) {
    temporary_ = directory + stem + std::string(TemporaryInfix) + unique_suffix(attempt);
    if (temporary_.size() >= sizeof doomed_name) {
      error = ERROR_FILENAME_EXCED_RANGE;
      break;
    }
    // Not armed until the handler may remove the name: the handler reads the name only
    // once armed, and armed only ever holds the name of a file this object made.
    InterlockedExchange(&armed, 0);
    const HANDLE opened = CreateFileA(temporary_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      continue;
    }
    error = ERROR_SUCCESS;
    handle_ = value_of(opened);
    created_ = true;
    std::memcpy(doomed_name, temporary_.c_str(), temporary_.size() + 1);
    InterlockedExchange(&armed, 1);
  }
  if (error != ERROR_SUCCESS) {
    restore_handler();
    return reason(error);
  }
  const std::optional<FileInfo> info = info_of(handle_of(handle_));
  if (!info) {
    const std::string failure = last_reason();
    discard();
    return failure;
  }
  temporary_id_ = info->id;
  return {};
}

std::string ReplacementFile::write(std::span<const char> bytes) { return write_all(handle_of(handle_), bytes); }

std::string ReplacementFile::keep_attributes() { return {}; }

std::string ReplacementFile::close() {
  const HANDLE closing = handle_of(handle_);
  handle_ = NoHandle;
  // A write the system held back fails here, if it fails at all.
  const bool flushed = FlushFileBuffers(closing) != 0;
  const DWORD error = GetLastError();
  const bool closed = CloseHandle(closing) != 0;
  if (!flushed) return reason(error);
  return closed ? std::string() : last_reason();
}

std::string ReplacementFile::commit() {
  const NameInfo now = inspect(temporary_);
  if (!now.error.empty()) return now.error;
  if (now.info.kind == FileKind::absent) return reason_of_errno(ENOENT);
  if (now.info.id != temporary_id_) return "its temporary file was replaced";
  // std::rename refuses an existing target here; this replaces it in one step.
  if (!MoveFileExA(temporary_.c_str(), base_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return last_reason();
  }
  created_ = false;
  restore_handler();
  return {};
}

// MOVEFILE_WRITE_THROUGH returned only once the rename was on the disk.
std::string ReplacementFile::sync_directory() { return {}; }

void ReplacementFile::discard() {
  if (handle_ != NoHandle) {
    // Not flushed: the file goes.
    CloseHandle(handle_of(handle_));
    handle_ = NoHandle;
  }
  if (created_) {
    // Only the file this object made: a name that now holds another is left alone.
    const NameInfo now = inspect(temporary_);
    if (now.error.empty() && now.info.kind == FileKind::regular && now.info.id == temporary_id_) {
      DeleteFileA(temporary_.c_str());
    }
    created_ = false;
  }
  restore_handler();
}

}  // namespace dtaview::platform
