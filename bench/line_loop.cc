// The baseline of the benchmarks: the least a program can do to read a file line by line.
// Reads each file named on the command line in blocks of 64 KiB and finds every line end
// with memchr; prints the count of lines and bytes, so that the work cannot be left out.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  std::vector<char> buffer(64 * 1024);
  unsigned long long lines = 0;
  unsigned long long bytes = 0;
  for (int k = 1; k < argc; ++k) {
    const int fd = ::open(argv[k], O_RDONLY);
    if (fd < 0) {
      std::perror(argv[k]);
      return 1;
    }
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0) {
        std::perror(argv[k]);
        return 1;
      }
      if (n == 0) break;
      bytes += static_cast<unsigned long long>(n);
      const char* p = buffer.data();
      const char* end = p + n;
      while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
        ++lines;
        p = static_cast<const char*>(lf) + 1;
      }
    }
    ::close(fd);
  }
  std::printf("%llu lines, %llu bytes\n", lines, bytes);
  return 0;
}
