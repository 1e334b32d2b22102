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

std::optional<FileIdentity> LineSource::identity() const {
  if (fd_ < 0) return std::nullopt;
  return identityOf(fd_);
}

void LineSource::rewind() {
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  bufferStart_ = 0;
  pos_ = end_ = 0;
  lfKnown_ = false;
  exhausted_ = fd_ < 0;
  endOfFile_ = false;
  readFailed_ = false;
  atStart_ = true;
  pendingEmpty_ = 0;
}

bool LineSource::seek(std::uint64_t at) {
  if (fd_ < 0 || ::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  bufferStart_ = at;
  pos_ = end_ = 0;
  lfKnown_ = false;
  exhausted_ = false;
  endOfFile_ = false;
  readFailed_ = false;
  atStart_ = at == 0;
  pendingEmpty_ = 0;
  return true;
}

bool LineSource::fill() {
  bufferStart_ += end_;
  pos_ = end_ = 0;
  lfKnown_ = false;
  while (!exhausted_) {
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data(), buffer_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      exhausted_ = true;
      if (n < 0) readFailed_ = true;
      break;
    }
    end_ = static_cast<std::size_t>(n);
    // A UTF-8 byte order mark is no part of the first line.
    if (atStart_) {
      atStart_ = false;
      if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    if (pos_ < end_) return true;
  }
  pos_ = end_ = 0;
  return false;
}

bool LineSource::next(std::string& line) {
  if (pendingEmpty_ > 0) {
    --pendingEmpty_;
    line.clear();
    return true;
  }
  std::string& text = scratch_;
  text.clear();
  bool consumed = false;
  for (;;) {
    if (pos_ == end_ && !fill()) {
      endOfFile_ = true;
      // A line cut short by a failed read is not delivered.
      if (!consumed || readFailed_) return false;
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
    pos_ = stop + 1;
    if (base[stop] == '\n') {
      // LF, or LF CR.
      if (pos_ == end_) fill();
      if (pos_ < end_ && buffer_[pos_] == '\r') ++pos_;
    } else {
      // CR. A run of CRs that an LF follows is one line end (CR LF, and CR CR LF from a file
      // converted twice); otherwise every CR of the run ends a line, the later ones empty lines.
      std::size_t moreCrs = 0;
      for (;;) {
        while (pos_ < end_ && buffer_[pos_] == '\r') {
          ++pos_;
          ++moreCrs;
        }
        if (pos_ < end_ || !fill()) break;
      }
      if (pos_ < end_ && buffer_[pos_] == '\n') {
        ++pos_;
      } else {
        pendingEmpty_ = moreCrs;
      }
    }
    line.swap(text);
    return true;
  }
}

}  // namespace tolven
