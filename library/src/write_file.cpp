#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "gendata/gendata.h"

namespace gendata {

namespace {

// The temporary file's name: the start of the target's name, the infix, 16 hex digits
// of the clock, the process and the attempt. It fits in NAME_MAX however long the
// target's name is; a name taken already is never opened (O_EXCL), another is tried.
constexpr std::string_view TemporaryInfix = ".gendata-";
constexpr std::size_t SuffixLength = 16;
constexpr std::size_t NameMax = NAME_MAX;
static_assert(NameMax >= 2 * (TemporaryInfix.size() + SuffixLength));
constexpr unsigned CreateAttempts = 100;

[[noreturn]] void fail(int error, std::string_view path, std::string step) {
  throw FileError(error, std::string(path), std::move(step));
}

std::string suffix(unsigned attempt) {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::uint64_t bits = static_cast<std::uint64_t>(now) * 0x9E3779B97F4A7C15u ^
                       (static_cast<std::uint64_t>(::getpid()) << 32) ^ attempt;
  std::string out(SuffixLength, '0');
  for (char& c : out) {
    c = "0123456789abcdef"[bits & 0xF];
    bits >>= 4;
  }
  return out;
}

// Why a name holding `mode` may not be replaced (errno), or 0.
int refusal(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISLNK(mode)) return ELOOP;
  return EINVAL;
}

const char* kind_name(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISLNK(mode)) return "is a symbolic link";
  if (S_ISCHR(mode)) return "is a character device";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// The target as it is now in `directory`: its status, or absent (st_mode 0).
struct stat target_status(int directory, const std::string& base, std::string_view path) {
  struct stat s {};
  if (::fstatat(directory, base.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) fail(errno, path, "cannot inspect it");
    s.st_mode = 0;
  }
  return s;
}

void judge(const struct stat& target, std::string_view path) {
  if (target.st_mode == 0) return;
  if (const int error = refusal(target.st_mode); error != 0) {
    fail(error, path, std::string(kind_name(target.st_mode)) + "; not replacing it");
  }
}

// The new file: created exclusively beside the target, under a name of its own, and
// removed again unless it was renamed into place.
class Temporary {
 public:
  Temporary(int directory, const std::string& base, std::string_view path) : directory_(directory) {
    const std::string stem =
        base.substr(0, std::min(base.size(), NameMax - TemporaryInfix.size() - SuffixLength));
    int error = EEXIST;
    for (unsigned attempt = 0; attempt < CreateAttempts && error == EEXIST; ++attempt) {
      name_ = stem + std::string(TemporaryInfix) + suffix(attempt);
      // O_EXCL with O_CREAT fails on any existing name, a symbolic link included.
      fd_ = ::openat(directory, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      error = fd_ < 0 ? errno : 0;
    }
    if (error != 0) fail(error, path, "cannot create a new file beside it");
  }
  ~Temporary() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlinkat(directory_, name_.c_str(), 0);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Closes the file, reporting a delayed write error (errno), or 0.
  int close() {
    const int closing = fd_;
    fd_ = -1;
    return ::close(closing) == 0 ? 0 : errno;
  }
  void placed() { placed_ = true; }

 private:
  int directory_;
  std::string name_;
  int fd_ = -1;
  bool placed_ = false;
};

void write_all(int fd, std::string_view bytes, std::string_view path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n == 0 ? EIO : errno, path, "write error");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The replaced file's permission bits, and its owner and group as far as this process
// may (an unprivileged process keeps its own user, and the group only if it is in it).
void keep_attributes(int fd, const struct stat& target, std::string_view path) {
  if (!S_ISREG(target.st_mode)) return;
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits that
  // the mode then gives back.
  if (::fchown(fd, target.st_uid, target.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), target.st_gid) != 0 && errno != EPERM) {
    fail(errno, path, "cannot give the new file the owner of the one it replaces");
  }
  if (::fchmod(fd, target.st_mode & 07777) != 0) {
    fail(errno, path, "cannot give the new file the mode of the one it replaces");
  }
}

// The directory of `path`, open for reading where it may be read (to sync it), else
// only for lookups, and the name in it.
class Place {
 public:
  explicit Place(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    base_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base_.empty() || base_ == "." || base_ == "..") fail(EISDIR, path, "is a directory");
    if (base_.size() > NameMax) fail(ENAMETOOLONG, path, "cannot create it");
    fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    readable_ = fd_ >= 0;
#ifdef O_PATH
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (fd_ < 0) fail(errno, path, "cannot open its directory");
  }
  ~Place() { ::close(fd_); }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

  int directory() const { return fd_; }
  bool readable() const { return readable_; }
  const std::string& base() const { return base_; }

 private:
  int fd_ = -1;
  bool readable_ = false;
  std::string base_;
};

}  // namespace

FileError::FileError(int error, std::string path, std::string step)
    : std::system_error(error, std::generic_category(), path + ": " + step),
      path_(std::move(path)),
      step_(std::move(step)) {}

void write_file(std::string_view path, std::string_view bytes) {
  if (path.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("expected a path without a NUL byte");
  }
  const std::string name(path);
  const Place place(name);
  const int directory = place.directory();
  const struct stat before = target_status(directory, place.base(), path);
  judge(before, path);
  Temporary file(directory, place.base(), path);
  write_all(file.fd(), bytes, path);
  keep_attributes(file.fd(), before, path);
  if (::fsync(file.fd()) != 0) fail(errno, path, "write error");
  if (const int error = file.close(); error != 0) fail(error, path, "write error");
  // As the name is now: it may have changed while the file was written.
  judge(target_status(directory, place.base(), path), path);
  if (::renameat(directory, file.name().c_str(), directory, place.base().c_str()) != 0) {
    fail(errno, path, "cannot rename the new file into place");
  }
  file.placed();
  // EINVAL: a file system that has no way to sync a directory.
  if (place.readable() && ::fsync(directory) != 0 && errno != EINVAL) {
    fail(errno, path, "the file is in place, but its directory cannot be synced");
  }
}

}  // namespace gendata
