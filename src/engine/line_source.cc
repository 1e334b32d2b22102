#include "engine/line_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolven {

namespace {
constexpr std::size_t kBlockSize = 256 * 1024;
}

LineSource::~LineSource() {
  close();
}

bool LineSource::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  buffer_.resize(kBlockSize);
  rewind();
  return true;
}

void LineSource::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void LineSource::rewind() {
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  bufferStart_ = 0;
  pos_ = end_ = 0;
  lfKnown_ = false;
  exhausted_ = fd_ < 0;
  endOfFile_ = false;
}

bool LineSource::seek(std::uint64_t at) {
  if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  bufferStart_ = at;
  pos_ = end_ = 0;
  lfKnown_ = false;
  exhausted_ = false;
  endOfFile_ = false;
  return true;
}

bool LineSource::fill() {
  bufferStart_ += end_;
  pos_ = end_ = 0;
  lfKnown_ = false;
  if (exhausted_) return false;
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    exhausted_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  return true;
}

bool LineSource::next(std::string& line) {
  std::string& text = scratch_;
  text.clear();
  bool consumed = false;
  for (;;) {
    if (pos_ == end_ && !fill()) {
      endOfFile_ = true;
      if (!consumed) return false;
      line.swap(text);
      return true;
    }
    const char* base = buffer_.data();
    if (!lfKnown_ || nextLf_ < pos_) {
      const void* lf = std::memchr(base + pos_, '\n', end_ - pos_);
      nextLf_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : end_;
      lfKnown_ = true;
    }
    const void* cr = std::memchr(base + pos_, '\r', nextLf_ - pos_);
    const std::size_t stop =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - base) : nextLf_;
    if (text.size() < kMaxLine) {
      text.append(base + pos_, std::min(stop - pos_, kMaxLine - text.size()));
    }
    consumed = true;
    if (stop == end_) {
      pos_ = end_;
      continue;
    }
    // A line end: one CR or LF, and the other one of the pair when it follows at once.
    const char other = base[stop] == '\r' ? '\n' : '\r';
    pos_ = stop + 1;
    if (pos_ == end_) fill();
    if (pos_ < end_ && buffer_[pos_] == other) ++pos_;
    line.swap(text);
    return true;
  }
}

}  // namespace tolven
