// The reference loop for dtaview's throughput: what printing a data file as "x,y" lines
// costs at the least with the standard library's shortest conversion on one thread.
// Reads FILE (16-byte records, x then y, little-endian binary64) in 1 MiB blocks and
// writes "x,y\n" per record with std::to_chars into a 1 MiB buffer, handed to standard
// output whenever it is nearly full. No checks of the values, no header, no summary.
//
//   csv_loop FILE > OUT          exit status 1 when a read or write fails
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool write_all(const char* at, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(1, at, size);
    if (n < 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: csv_loop FILE\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  constexpr std::size_t Block = std::size_t{1} << 20, Line = 64;
  std::vector<unsigned char> in(Block);
  std::vector<char> out(Block);
  std::size_t used = 0, kept = 0;  // bytes in out; bytes of a record left over in in
  for (;;) {
    const ssize_t got = read(fd, in.data() + kept, Block - kept);
    if (got < 0) return 1;
    if (got == 0) break;
    const std::size_t have = kept + static_cast<std::size_t>(got);
    std::size_t at = 0;
    for (; have - at >= 16; at += 16) {
      double x, y;
      std::memcpy(&x, in.data() + at, 8);
      std::memcpy(&y, in.data() + at + 8, 8);
      if (Block - used < Line) {
        if (!write_all(out.data(), used)) return 1;
        used = 0;
      }
      char* p = out.data() + used;
      p = std::to_chars(p, p + 32, x).ptr;
      *p++ = ',';
      p = std::to_chars(p, p + 32, y).ptr;
      *p++ = '\n';
      used = static_cast<std::size_t>(p - out.data());
    }
    kept = have - at;
    std::memmove(in.data(), in.data() + at, kept);
  }
  return write_all(out.data(), used) && close(fd) == 0 ? 0 : 1;
}
