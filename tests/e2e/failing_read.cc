// A library for LD_PRELOAD in tests: read() on a file whose path ends with the text of
// TOLVEN_FAIL_READ fails with EIO from the offset TOLVEN_FAIL_READ_AT on (0 when unset), as on
// a failing disk. A read that would cross that offset stops at it. Every other read is passed
// on unchanged.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);

// True when `fd` is open on a file whose path ends with `suffix`.
bool pathEndsWith(int fd, const char* suffix) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const std::size_t length = std::strlen(suffix);
  return static_cast<std::size_t>(n) >= length &&
         std::strcmp(target + n - static_cast<ssize_t>(length), suffix) == 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  static const auto realRead = reinterpret_cast<ReadFunction>(::dlsym(RTLD_NEXT, "read"));
  const char* suffix = std::getenv("TOLVEN_FAIL_READ");
  if (suffix != nullptr && suffix[0] != '\0' && pathEndsWith(fd, suffix)) {
    const char* from = std::getenv("TOLVEN_FAIL_READ_AT");
    const off_t failAt = from != nullptr ? std::atoll(from) : 0;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= failAt) {
      errno = EIO;
      return -1;
    }
    if (at + static_cast<off_t>(count) > failAt) count = static_cast<size_t>(failAt - at);
  }
  return realRead(fd, buffer, count);
}
