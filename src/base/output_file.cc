#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>

#include "base/console.h"
#include "base/open_inputs.h"
#include "base/text.h"

namespace tolven {

OutputFile::~OutputFile() {
  abandon();
  if (file_ != nullptr) std::fclose(file_);
}

void OutputFile::abandon() {
  if (preparedFd_ < 0) return;
  // Remove the file this object created only while it is still the empty file it made.
  struct stat opened {};
  struct stat named {};
  if (created_ && ::fstat(preparedFd_, &opened) == 0 && opened.st_size == 0 &&
      ::lstat(name_.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
      named.st_ino == opened.st_ino) {
    ::unlink(name_.c_str());
  }
  ::close(preparedFd_);
  preparedFd_ = -1;
  created_ = false;
}

bool OutputFile::refuse(Console& console) {
  abandon();
  console.say("Error opening file %s\n", shownName_.c_str());
  return false;
}

bool OutputFile::create(Console& console, const char* name, const char* shownName) {
  return prepare(console, name, shownName) && start(console);
}

bool OutputFile::append(Console& console, const char* name, const char* shownName) {
  return prepare(console, name, shownName) && begin(console, true);
}

bool OutputFile::prepare(Console& console, const char* name, const char* shownName) {
  abandon();
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  name_ = name;
  shownName_ = shownName;
  failed_ = false;

  // Never wait for a reader (a FIFO) and never empty anything before the checks.
  constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int fd = ::open(name, kFlags | O_CREAT | O_EXCL, 0666);
  created_ = fd >= 0;
  if (fd < 0) fd = ::open(name, kFlags | O_CREAT, 0666);
  if (fd < 0) return refuse(console);
  preparedFd_ = fd;

  struct stat st {};
  if (::fstat(fd, &st) != 0) return refuse(console);
  // A regular file, or a character device such as the null device; never a FIFO or a socket
  // (which would wait for a reader, or mix the output into another program's input), nor a
  // disk.
  regular_ = S_ISREG(st.st_mode);
  if (!regular_ && !S_ISCHR(st.st_mode)) return refuse(console);
  const FileIdentity identity{static_cast<std::uint64_t>(st.st_dev),
                              static_cast<std::uint64_t>(st.st_ino)};
  if (regular_ && isOpenInput(identity)) return refuse(console);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(console);
  return true;
}

bool OutputFile::begin(Console& console, bool atEnd) {
  if (preparedFd_ < 0) return refuse(console);
  if (atEnd) {
    const int flags = ::fcntl(preparedFd_, F_GETFL);
    if (flags < 0 || ::fcntl(preparedFd_, F_SETFL, flags | O_APPEND) != 0) return refuse(console);
  } else if (regular_ && ::ftruncate(preparedFd_, 0) != 0) {
    return refuse(console);
  }
  file_ = ::fdopen(preparedFd_, atEnd ? "a" : "w");
  if (file_ == nullptr) return refuse(console);
  preparedFd_ = -1;
  created_ = false;
  std::setvbuf(file_, nullptr, _IOFBF, 64 * 1024);
  return true;
}

void OutputFile::write(std::string_view text) {
  // An empty text may have no bytes at all behind it, which fwrite must not be given.
  if (file_ == nullptr || failed_ || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

void OutputFile::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vstrFormat(format, args);
  va_end(args);
  write(text);
}

bool OutputFile::close(Console& console) {
  abandon();
  if (file_ == nullptr) return !failed_;
  bool ok = !failed();
  if (std::fclose(file_) != 0) ok = false;
  file_ = nullptr;
  if (!ok) console.say("Error writing file %s\n", shownName_.c_str());
  failed_ = !ok;
  return ok;
}

}  // namespace tolven
