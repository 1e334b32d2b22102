// Preloaded into the program by whole-program tests (LD_PRELOAD): reads of one file fail with
// EIO from a given byte on, as they do on a failing disk. The file is named by
// TOLVEN_TEST_FAIL_FILE (relative to the program's current directory) and the byte by
// TOLVEN_TEST_FAIL_AT; a read that would cross that byte stops short of it.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFunction = ssize_t (*)(int, void*, size_t);
using PreadFunction = ssize_t (*)(int, void*, size_t, off_t);

struct Target {
  bool looked = false;
  bool active = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t failAt = 0;
};

Target& target() {
  static Target t;
  if (!t.looked) {
    t.looked = true;
    const char* file = std::getenv("TOLVEN_TEST_FAIL_FILE");
    const char* at = std::getenv("TOLVEN_TEST_FAIL_AT");
    struct stat st {};
    if (file != nullptr && at != nullptr && ::stat(file, &st) == 0) {
      t.active = true;
      t.device = st.st_dev;
      t.inode = st.st_ino;
      t.failAt = static_cast<off_t>(std::atoll(at));
    }
  }
  return t;
}

ReadFunction realRead() {
  static ReadFunction real = nullptr;
  if (real == nullptr) {
    void* symbol = ::dlsym(RTLD_NEXT, "read");
    std::memcpy(&real, &symbol, sizeof real);
  }
  return real;
}

PreadFunction realPread() {
  static PreadFunction real = nullptr;
  if (real == nullptr) {
    void* symbol = ::dlsym(RTLD_NEXT, "pread");
    std::memcpy(&real, &symbol, sizeof real);
  }
  return real;
}

bool isTarget(int fd) {
  const Target& t = target();
  struct stat st {};
  return t.active && ::fstat(fd, &st) == 0 && st.st_dev == t.device && st.st_ino == t.inode;
}

}  // namespace

// A read at a given place fails the same way.
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t at) {
  if (isTarget(fd)) {
    const off_t failAt = target().failAt;
    if (at >= failAt) {
      errno = EIO;
      return -1;
    }
    if (static_cast<off_t>(count) > failAt - at) count = static_cast<size_t>(failAt - at);
  }
  return realPread()(fd, buffer, count, at);
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  const Target& t = target();
  struct stat st {};
  if (t.active && ::fstat(fd, &st) == 0 && st.st_dev == t.device && st.st_ino == t.inode) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= t.failAt) {
      errno = EIO;
      return -1;
    }
    if (static_cast<off_t>(count) > t.failAt - at) count = static_cast<size_t>(t.failAt - at);
  }
  return realRead()(fd, buffer, count);
}
