#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>

#include "base/console.h"
#include "base/open_inputs.h"
#include "base/text.h"

namespace tolven {

namespace {

// The unfinished output files, for the signal handlers: plain statics that an entry enters
// only once it is filled in, and leaves before its descriptor is closed. A command writes at
// most two files at a time.
struct UnfinishedOutput {
  volatile std::sig_atomic_t inUse = 0;
  int fd = -1;
  const char* name = nullptr;  // the OutputFile's own copy, unchanged while the entry is in use
  dev_t device = 0;
  ino_t inode = 0;
};

UnfinishedOutput gUnfinished[4];

}  // namespace

void removeUnfinishedOutputFiles() {
  const int savedErrno = errno;
  for (UnfinishedOutput& entry : gUnfinished) {
    if (!entry.inUse) continue;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // Emptied first: another name (a hard link, the target of a symbolic link) may lead to it.
    [[maybe_unused]] const int emptied = ::ftruncate(entry.fd, 0);
    struct stat named {};
    if (::lstat(entry.name, &named) == 0 && named.st_dev == entry.device &&
        named.st_ino == entry.inode) {
      ::unlink(entry.name);
    }
  }
  errno = savedErrno;
}

void OutputFile::markUnfinished() {
  const int fd = fd_ >= 0 ? fd_ : preparedFd_;
  if (unfinishedEntry_ >= 0 || fd < 0 || !regular_) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return;
  for (std::size_t k = 0; k < std::size(gUnfinished); ++k) {
    UnfinishedOutput& entry = gUnfinished[k];
    if (entry.inUse) continue;
    entry.fd = fd;
    entry.name = name_.c_str();
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    entry.inUse = 1;
    unfinishedEntry_ = static_cast<int>(k);
    return;
  }
}

void OutputFile::markFinished() {
  if (unfinishedEntry_ < 0) return;
  gUnfinished[unfinishedEntry_].inUse = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  unfinishedEntry_ = -1;
}

OutputFile::~OutputFile() {
  abandon();
  finish();
}

bool OutputFile::flush() {
  std::size_t done = 0;
  while (done < used_ && !failed_) {
    const ssize_t n = ::write(fd_, buffer_.get() + done, used_ - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
  return !failed_;
}

bool OutputFile::finish() {
  if (fd_ < 0) return !failed_;
  flush();
  markFinished();
  if (::close(fd_) != 0) failed_ = true;
  fd_ = -1;
  used_ = kBufferSize;  // no room: writes go to writeLong, which drops them
  return !failed_;
}

void OutputFile::writeLong(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  // The buffer is filled up and handed on, as often as the text fills it.
  while (!text.empty()) {
    const std::size_t room = kBufferSize - used_;
    const std::size_t part = std::min(room, text.size());
    std::memcpy(buffer_.get() + used_, text.data(), part);
    used_ += part;
    text.remove_prefix(part);
    if (used_ == kBufferSize && !flush()) return;
  }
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
  markFinished();
  ::close(preparedFd_);
  preparedFd_ = -1;
  created_ = false;
}

bool OutputFile::refuse(Console& console) {
  abandon();
  console.say<"Error opening file %s\n">(shownName_.c_str());
  return false;
}

bool OutputFile::create(Console& console, const char* name, const char* shownName) {
  return prepare(console, name, shownName) && start(console);
}

bool OutputFile::prepare(Console& console, const char* name, const char* shownName) {
  abandon();
  finish();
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
  // A file made here is an unfinished output already: a signal before start removes it too.
  if (created_) markUnfinished();
  return true;
}

bool OutputFile::start(Console& console) {
  if (preparedFd_ < 0) return refuse(console);
  // Entered before it is emptied, so that no moment finds it emptied and not entered.
  markUnfinished();
  if (regular_ && ::ftruncate(preparedFd_, 0) != 0) return refuse(console);
  fd_ = preparedFd_;
  preparedFd_ = -1;
  created_ = false;
  used_ = 0;
  return true;
}

void OutputFile::fillLong(char c, std::size_t count) {
  char piece[64];
  std::memset(piece, c, sizeof piece);
  for (; count > sizeof piece; count -= sizeof piece) write(std::string_view(piece, sizeof piece));
  write(std::string_view(piece, count));
}

bool OutputFile::flushChecked(Console& console) {
  if (fd_ >= 0) flush();
  if (failed_) console.say<"Error writing file %s\n">(shownName_.c_str());
  return !failed_;
}

bool OutputFile::restart() {
  if (fd_ < 0 || failed_) return false;
  used_ = 0;
  if (regular_ && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)) failed_ = true;
  return !failed_;
}

bool OutputFile::close(Console& console) {
  abandon();
  if (fd_ < 0) return !failed_;
  const bool ok = finish();
  if (!ok) console.say<"Error writing file %s\n">(shownName_.c_str());
  return ok;
}

}  // namespace tolven
