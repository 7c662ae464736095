// The operating system as dtaview uses it: the data file (the table's, the CSV's, the
// plot's and --seed's), the standard streams, and the plot's directory and temporary
// file. platform_posix.cpp implements it on POSIX systems, platform_windows.cpp on
// Windows; dtaview reaches files and the standard streams only through this header, so
// another system needs only another implementation of it (and, where the table's rows
// are formatted on worker threads, the threads of row_batches.cpp). --seed's replay runs
// gendata's core under its own binding, replay_platform.h, which calls no system at
// all. Every failure is reported as the system's reason, e.g. "Permission denied"; an
// empty string means success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dtaview::platform {

// One file on one device, whatever name reaches it.
struct FileId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileId&) const = default;
};

enum class FileKind {
  absent,  // no such name
  regular,
  directory,
  symbolic_link,
  character_device,
  block_device,
  fifo,
  socket,
  other,
};

struct FileInfo {
  FileKind kind = FileKind::absent;
  FileId id{};
  std::uint64_t size = 0;  // regular files only
  // File attributes that stop a rename over the file or out of the directory, where the
  // system tells them (Linux: chattr +i, +a); false where it does not.
  bool immutable = false;
  bool append_only = false;
};

// What a name is, a final symbolic link not followed. A missing name (its directory
// missing too) is FileKind::absent, not an error.
struct NameInfo {
  FileInfo info;
  std::string error;
};
NameInfo inspect(const std::string& path);

// Puts placeholders on closed standard handles, so no file opened later takes their
// place; a closed standard output stays closed as far as writes are concerned (they
// fail). Called once, first thing.
void reserve_standard_handles();

// What standard output is; none when it was closed or cannot be examined.
std::optional<FileInfo> standard_output_info();

// When standard output is a pipe, asks the system for a larger buffer (1 MiB), so that
// a long output crosses it in fewer, larger steps (about three times faster here).
// Nothing changes where it is no pipe or the system refuses.
void widen_standard_output_pipe();
// Writes all of bytes, retrying after interruptions and, on an output another process
// made non-blocking, waiting for room as a blocking write would; empty or the reason.
std::string write_standard_output(std::span<const char> bytes);
void write_standard_error(std::span<const char> bytes);  // best effort

// A file opened for reading.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::string open(const std::string& path);
  // Standard input instead of a named file; it stays open when this object goes. Fails
  // when standard input was closed when the process started.
  std::string open_standard_input();
  const FileInfo& info() const { return info_; }

  struct Read {
    std::size_t count = 0;  // 0 at the end of the file
    std::string error;
  };
  Read read(std::span<unsigned char> buffer);

 private:
  std::intptr_t handle_ = -1;
  bool owned_ = true;
  FileInfo info_;
};

// A new file written beside a target and renamed over it: the target is never opened,
// and the new file is created under a fresh unique name, exclusively, so no existing
// name or planted link is written through. Until commit() the new file is removed by
// the destructor, and if a termination signal ends the process.
// At most one exists at a time.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Opens the target's directory and checks that this process may create files in it.
  // Nothing is created.
  std::string prepare(const std::string& target);
  // What the target's name is now, looked up in the prepared directory.
  NameInfo target() const;
  // The prepared directory itself (its attributes, for one).
  FileInfo directory() const;

  std::string create();
  std::string write(std::span<const char> bytes);
  // Gives the new file the permission bits of the regular file its target's name holds
  // now, and its owner and group as far as this process may (an unprivileged process
  // keeps its own user, and the group only if it belongs to it). Nothing to do when the
  // name holds no regular file. Windows: the new file keeps the directory's inherited
  // access control, as a file made there does.
  std::string keep_attributes();
  // Makes the written bytes durable (fsync, or FlushFileBuffers), then closes; reports a
  // delayed write error.
  std::string close();
  // Renames the closed file over the target's name, after checking that the name it
  // was created under still holds it.
  std::string commit();
  // After commit: makes the rename durable (fsync of the directory; on Windows the
  // rename was written through already). A file system that cannot sync a directory,
  // or a directory this process may not read, is left as it is.
  std::string sync_directory();

 private:
  void discard();  // removes the new file if it was created and not committed
  std::intptr_t directory_ = -1;
  std::intptr_t readable_directory_ = -1;  // the same directory opened for reading, to sync it
  std::intptr_t handle_ = -1;
  std::string base_;  // the target's last component
  std::string temporary_;
  FileId temporary_id_{};
  bool created_ = false;
};

}  // namespace dtaview::platform
