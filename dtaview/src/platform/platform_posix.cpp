// The platform binding on POSIX systems (Linux first: O_PATH where there is one).
// Sizes and offsets in 64 bits on 32-bit systems too, so files past 2 GiB open.
#define _FILE_OFFSET_BITS 64

#include "src/platform/platform.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace dtaview::platform {

namespace {

std::string reason(int error) { return std::strerror(error); }

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symbolic_link;
  if (S_ISCHR(mode)) return FileKind::character_device;
  if (S_ISBLK(mode)) return FileKind::block_device;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
}

FileInfo info_of(const struct stat& s) {
  FileInfo info;
  info.kind = kind_of(s.st_mode);
  info.id = {static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino)};
  if (info.kind == FileKind::regular) info.size = static_cast<std::uint64_t>(s.st_size);
  return info;
}

// The attributes of `name` in `directory` ("" for the directory itself) that stop a
// rename, where the system tells them; unknown ones stay false.
void add_attributes(int directory, const char* name, FileInfo& info) {
#ifdef STATX_ATTR_IMMUTABLE
  struct statx x {};
  const int flags = AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0);
  if (::statx(directory, name, flags, STATX_TYPE, &x) != 0) return;
  info.immutable = (x.stx_attributes_mask & x.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  info.append_only = (x.stx_attributes_mask & x.stx_attributes & STATX_ATTR_APPEND) != 0;
#else
  (void)directory, (void)name, (void)info;
#endif
}

NameInfo name_info(int status, const struct stat& s) {
  if (status == 0) return {info_of(s), {}};
  if (errno == ENOENT) return {};
  return {{}, reason(errno)};
}

NameInfo name_info_at(int directory, const char* name) {
  struct stat s {};
  NameInfo found = name_info(::fstatat(directory, name, &s, AT_SYMLINK_NOFOLLOW), s);
  if (found.error.empty() && found.info.kind != FileKind::absent) add_attributes(directory, name, found.info);
  return found;
}

int fd(std::intptr_t handle) { return static_cast<int>(handle); }

// Writes all of bytes to fd; empty or the reason. An output that another
// process made non-blocking and that is full is waited for, as a blocking write would
// be: a reader that leaves ends the wait (POLLERR), and the next write then fails.
std::string write_all(int to, std::span<const char> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(to, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return reason(errno);
      pollfd ready{to, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return reason(errno);
      continue;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

bool standard_input_was_closed = false;
bool standard_output_was_closed = false;

// The temporary file to remove if a termination signal arrives before it is renamed.
// Only these are touched by the handler, and the name is complete before armed is set.
char doomed_name[256];
int doomed_directory = -1;
volatile sig_atomic_t armed = 0;

constexpr int TerminationSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ, SIGXCPU};
struct sigaction previous_actions[std::size(TerminationSignals)];
bool handlers_installed = false;

void remove_and_die(int sig) {
  if (armed) ::unlinkat(doomed_directory, doomed_name, 0);
  ::signal(sig, SIG_DFL);
  ::raise(sig);  // delivered on return, with the default action
}

// Only signals whose default action is in force: an ignored one stays ignored.
void install_handlers() {
  for (std::size_t i = 0; i < std::size(TerminationSignals); ++i) {
    struct sigaction current {};
    ::sigaction(TerminationSignals[i], nullptr, &current);
    previous_actions[i] = current;
    if (current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_die;
    sigemptyset(&action.sa_mask);
    ::sigaction(TerminationSignals[i], &action, nullptr);
  }
  handlers_installed = true;
}

void restore_handlers() {
  armed = 0;
  if (!handlers_installed) return;
  for (std::size_t i = 0; i < std::size(TerminationSignals); ++i) {
    ::sigaction(TerminationSignals[i], &previous_actions[i], nullptr);
  }
  handlers_installed = false;
}

// Sixteen hex digits, from the system's entropy or, failing that, the clock and pid.
std::string unique_suffix(unsigned attempt) {
  std::uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
           static_cast<std::uint64_t>(now.tv_sec) ^
           (static_cast<std::uint64_t>(::getpid()) << 32) ^ attempt;
  }
  std::string out(16, '0');
  for (char& c : out) {
    c = "0123456789abcdef"[bits & 0xF];
    bits >>= 4;
  }
  return out;
}

constexpr std::size_t NameMax = sizeof doomed_name - 1;
constexpr std::string_view TemporaryInfix = ".dtaview-";
constexpr std::size_t SuffixLength = 16;
static_assert(NameMax >= 2 * (TemporaryInfix.size() + SuffixLength));

}  // namespace

NameInfo inspect(const std::string& path) { return name_info_at(AT_FDCWD, path.c_str()); }

void reserve_standard_handles() {
  for (int handle = 0; handle <= 2; ++handle) {
    if (::fcntl(handle, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only: a write to it fails as a write to a closed handle does.
    const int placeholder = ::open("/dev/null", O_RDONLY);
    if (placeholder != handle && placeholder >= 0) ::close(placeholder);
    if (handle == 0) standard_input_was_closed = true;
    if (handle == 1) standard_output_was_closed = true;
  }
}

std::optional<FileInfo> standard_output_info() {
  struct stat s {};
  if (standard_output_was_closed || ::fstat(1, &s) != 0) return std::nullopt;
  return info_of(s);
}

void widen_standard_output_pipe() {
#if defined(F_SETPIPE_SZ)
  struct stat s {};
  if (!standard_output_was_closed && ::fstat(1, &s) == 0 && S_ISFIFO(s.st_mode)) {
    ::fcntl(1, F_SETPIPE_SZ, 1 << 20);  // a refusal leaves the pipe as it was
  }
#endif
}

std::string write_standard_output(std::span<const char> bytes) {
  if (standard_output_was_closed) return reason(EBADF);
  return write_all(1, bytes);
}

void write_standard_error(std::span<const char> bytes) { write_all(2, bytes); }

InputFile::~InputFile() {
  if (handle_ >= 0 && owned_) ::close(fd(handle_));
}

std::string InputFile::open(const std::string& path) {
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (opened < 0) return reason(errno);
  handle_ = opened;
  struct stat s {};
  if (::fstat(opened, &s) != 0) return reason(errno);
  info_ = info_of(s);
  return {};
}

std::string InputFile::open_standard_input() {
  if (standard_input_was_closed) return reason(EBADF);
  handle_ = 0;
  owned_ = false;
  struct stat s {};
  if (::fstat(0, &s) != 0) return reason(errno);
  info_ = info_of(s);
  return {};
}

InputFile::Read InputFile::read(std::span<unsigned char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd(handle_), buffer.data(), buffer.size());
    if (n >= 0) return {static_cast<std::size_t>(n), {}};
    if (errno != EINTR) return {0, reason(errno)};
  }
}

ReplacementFile::~ReplacementFile() {
  discard();
  if (directory_ >= 0) ::close(fd(directory_));
  if (readable_directory_ >= 0) ::close(fd(readable_directory_));
}

std::string ReplacementFile::prepare(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  base_ = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base_.empty() || base_ == "." || base_ == "..") return reason(EISDIR);
  if (base_.size() > NameMax) return reason(ENAMETOOLONG);
#ifdef O_PATH
  const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  const int opened = ::open(directory.c_str(), flags);
  if (opened < 0) return reason(errno);
  directory_ = opened;
  // With the effective ids, as the create will be judged; a read-only file system fails
  // here too.
  if (::faccessat(opened, ".", W_OK | X_OK, AT_EACCESS) != 0) return reason(errno);
  // Only a descriptor open for reading can sync the directory. Not every directory that
  // may be written to may be read: one that may not is not synced.
  readable_directory_ = ::openat(opened, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return {};
}

NameInfo ReplacementFile::target() const { return name_info_at(fd(directory_), base_.c_str()); }

FileInfo ReplacementFile::directory() const {
  struct stat s {};
  if (::fstat(fd(directory_), &s) != 0) return {};
  FileInfo info = info_of(s);
  add_attributes(fd(directory_), "", info);
  return info;
}

std::string ReplacementFile::create() {
  // The name keeps the target's as its start, shortened to leave room for the rest.
  const std::string stem =
      base_.substr(0, std::min(base_.size(), NameMax - TemporaryInfix.size() - SuffixLength));
  install_handlers();
  // Blocked between the create and arming the handler, so no signal can leave the file.
  sigset_t all, previous;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &previous);
  int error = EEXIST;
  for (unsigned attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    temporary_ = stem + std::string(TemporaryInfix) + unique_suffix(attempt);
    // O_EXCL with O_CREAT fails on any existing name, a symbolic link included.
    const int opened = ::openat(fd(directory_), temporary_.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (opened < 0) {
      error = errno;
      continue;
    }
    error = 0;
    handle_ = opened;
    created_ = true;
    std::memcpy(doomed_name, temporary_.c_str(), temporary_.size() + 1);
    doomed_directory = fd(directory_);
    armed = 1;
  }
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (error != 0) {
    restore_handlers();
    return reason(error);
  }
  struct stat s {};
  if (::fstat(fd(handle_), &s) != 0) {
    const int failure = errno;
    close();
    ::unlinkat(fd(directory_), temporary_.c_str(), 0);
    created_ = false;
    restore_handlers();
    return reason(failure);
  }
  temporary_id_ = info_of(s).id;
  return {};
}

std::string ReplacementFile::write(std::span<const char> bytes) {
  return write_all(fd(handle_), bytes);
}

std::string ReplacementFile::keep_attributes() {
  struct stat target {};
  if (::fstatat(fd(directory_), base_.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? std::string() : reason(errno);
  }
  if (!S_ISREG(target.st_mode)) return {};
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits that
  // the mode then gives back. Refused changes are tried one part at a time.
  if (::fchown(fd(handle_), target.st_uid, target.st_gid) != 0 &&
      ::fchown(fd(handle_), static_cast<uid_t>(-1), target.st_gid) != 0 && errno != EPERM) {
    return reason(errno);
  }
  if (::fchmod(fd(handle_), target.st_mode & 07777) != 0) return reason(errno);
  return {};
}

std::string ReplacementFile::close() {
  const int closing = fd(handle_);
  handle_ = -1;
  const int synced = ::fsync(closing) == 0 ? 0 : errno;
  // The descriptor is released even when close reports an error.
  const int closed = ::close(closing) == 0 ? 0 : errno;
  if (synced != 0) return reason(synced);
  return closed == 0 ? std::string() : reason(closed);
}

std::string ReplacementFile::commit() {
  struct stat s {};
  if (::fstatat(fd(directory_), temporary_.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
    return reason(errno);
  }
  if (info_of(s).id != temporary_id_) return "its temporary file was replaced";
  if (::renameat(fd(directory_), temporary_.c_str(), fd(directory_), base_.c_str()) != 0) {
    return reason(errno);
  }
  created_ = false;
  restore_handlers();
  return {};
}

std::string ReplacementFile::sync_directory() {
  if (readable_directory_ < 0) return {};
  // EINVAL: a file system that has no way to sync a directory.
  if (::fsync(fd(readable_directory_)) != 0 && errno != EINVAL) return reason(errno);
  return {};
}

void ReplacementFile::discard() {
  if (handle_ >= 0) {
    // Not synced: the file goes.
    ::close(fd(handle_));
    handle_ = -1;
  }
  if (created_) {
    // Only the file this object made: a name that now holds another is left alone.
    struct stat s {};
    if (::fstatat(fd(directory_), temporary_.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0 &&
        info_of(s).id == temporary_id_) {
      ::unlinkat(fd(directory_), temporary_.c_str(), 0);
    }
    created_ = false;
  }
  restore_handlers();
}

}  // namespace dtaview::platform
