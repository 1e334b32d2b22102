#include "engine/line_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tolven {

namespace {

// The first read after a seek to a place the buffer does not hold takes a small block: a
// search that jumps from record to record reads little more than the record it wants.
constexpr std::size_t kShortRead = 64 * 1024;

// The generations of all readers come from one count, so that a finder never takes the
// result of one reader's bytes for another's.
std::uint64_t newGeneration() {
  static std::uint64_t count = 0;
  return ++count;
}

}  // namespace

LineSource::~LineSource() {
  close();
}

bool LineSource::open(const std::string& path, std::size_t bufferSize) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  bufferSize_ = std::max<std::size_t>(bufferSize, 16);
  buffer_.assign(bufferSize_, '\0');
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

void LineSource::resetAt(std::uint64_t at) {
  bufferStart_ = at;
  pos_ = end_ = 0;
  lfKnown_ = crKnown_ = false;
  exhausted_ = fd_ < 0;
  endOfFile_ = false;
  readFailed_ = false;
  atStart_ = at == 0;
  pendingEmpty_ = 0;
  hold_ = kNoHold;
  generation_ = newGeneration();
}

void LineSource::rewind() {
  if (fd_ >= 0) ::lseek(fd_, 0, SEEK_SET);
  resetAt(0);
  shortRead_ = false;
}

bool LineSource::buffered(std::uint64_t at) const {
  // The very start is read again, for its byte order mark.
  return at > 0 && at >= bufferStart_ && at <= bufferStart_ + end_;
}

bool LineSource::seek(std::uint64_t at) {
  if (fd_ < 0) return false;
  if (buffered(at)) {
    // The bytes from `at` on are as the file holds them: lines before it that their reader
    // changed in place lie wholly before it.
    pos_ = static_cast<std::size_t>(at - bufferStart_);
    lfKnown_ = crKnown_ = false;
    endOfFile_ = false;
    pendingEmpty_ = 0;
    // A read that failed is tried again.
    if (readFailed_) exhausted_ = false;
    readFailed_ = false;
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(at), SEEK_SET) < 0) return false;
  resetAt(at);
  shortRead_ = true;
  return true;
}

bool LineSource::refill(std::size_t& keep) {
  if (exhausted_) return false;
  // Everything from the first byte still needed on moves to the buffer's front, once the room
  // behind the bytes grows short.
  std::size_t from = buffer_.size() - end_ >= bufferSize_ / 4 ? 0 : std::min(keep, end_);
  if (hold_ != kNoHold && hold_ >= bufferStart_ && hold_ < bufferStart_ + end_) {
    from = std::min(from, static_cast<std::size_t>(hold_ - bufferStart_));
  }
  if (from > 0) {
    std::memmove(buffer_.data(), buffer_.data() + from, end_ - from);
    bufferStart_ += from;
    end_ -= from;
    pos_ -= from;
    if (keep != kNoKeep) keep -= from;
  }
  lfKnown_ = crKnown_ = false;
  for (;;) {
    // A buffer full of bytes still needed grows; normally the hold is given up long before.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    std::size_t room = buffer_.size() - end_;
    if (shortRead_) room = std::min(room, kShortRead);
    shortRead_ = false;
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data() + end_, room);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      exhausted_ = true;
      if (n < 0) readFailed_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    // A UTF-8 byte order mark is no part of the first line (the first read is made for a
    // line that has not begun yet).
    if (atStart_) {
      atStart_ = false;
      if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    if (pos_ < end_) return true;
  }
}

bool LineSource::next(std::span<char>& line) {
  if (pendingEmpty_ > 0) {
    --pendingEmpty_;
    line = {};
    inBuffer_ = true;
    lineOffset_ = offset();
    return true;
  }
  std::size_t none = kNoKeep;
  if (pos_ == end_ && !refill(none)) {
    endOfFile_ = true;
    return false;
  }
  std::size_t start = pos_;  // the line's first byte; kNoKeep once it is kept in scratch_
  const std::uint64_t startOffset = offset();
  std::size_t lineEnd = 0;
  for (;;) {
    char* base = buffer_.data();
    if (!lfKnown_ || nextLf_ < pos_) {
      const void* lf = std::memchr(base + pos_, '\n', end_ - pos_);
      nextLf_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - base) : end_;
      lfKnown_ = true;
    }
    // The CRs are looked for once for all the lines of the buffer that have none.
    if (!crKnown_ || nextCr_ < pos_) {
      const void* cr = std::memchr(base + pos_, '\r', end_ - pos_);
      nextCr_ = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - base) : end_;
      crKnown_ = true;
    }
    const std::size_t stop = std::min(nextLf_, nextCr_);
    if (stop < end_) {
      lineEnd = stop;
      pos_ = stop + 1;
      break;
    }
    // No line end in the buffer: more of the file is needed. A line that has grown past the
    // longest kept is kept in scratch_, and the rest of it is read only to find its end.
    if (start != kNoKeep && end_ - start >= kMaxLine) {
      scratch_.assign(base + start, kMaxLine);
      start = kNoKeep;
    }
    pos_ = end_;
    if (!refill(start)) {
      endOfFile_ = true;
      // A line cut short by a failed read is not delivered.
      if (readFailed_) return false;
      lineEnd = end_;
      break;
    }
  }

  // The refills below move the line's bytes: `start` moves with them, its length stays.
  const std::size_t length = start == kNoKeep ? 0 : std::min(lineEnd - start, kMaxLine);

  // The line end: LF, or LF CR; CR, CR LF, or a run of CRs.
  const char* base = buffer_.data();
  if (lineEnd < end_ && base[lineEnd] == '\n') {
    if (pos_ == end_) refill(start);
    if (pos_ < end_ && buffer_[pos_] == '\r') ++pos_;
  } else if (lineEnd < end_) {
    // A run of CRs that an LF follows is one line end (CR LF, and CR CR LF from a file
    // converted twice); otherwise every CR of the run ends a line, the later ones empty lines.
    std::size_t moreCrs = 0;
    for (;;) {
      while (pos_ < end_ && buffer_[pos_] == '\r') {
        ++pos_;
        ++moreCrs;
      }
      if (pos_ < end_ || !refill(start)) break;
    }
    if (pos_ < end_ && buffer_[pos_] == '\n') {
      ++pos_;
    } else {
      pendingEmpty_ = moreCrs;
    }
  }
  lineOffset_ = startOffset;
  if (start == kNoKeep) {
    line = std::span<char>(scratch_.data(), scratch_.size());
    inBuffer_ = false;
    return true;
  }
  line = std::span<char>(buffer_.data() + start, length);
  inBuffer_ = true;
  return true;
}

bool LineSource::next(std::string& line) {
  std::span<char> view;
  if (!next(view)) return false;
  line.assign(view.data(), view.size());
  return true;
}

bool LineSource::occursWithin(TextFinder& finder, std::uint64_t from, std::uint64_t to) const {
  const std::string& text = finder.text_;
  const std::size_t m = text.size();
  if (m == 0) return true;
  if (to < from || to - from < m) return false;
  const bool known = finder.generation_ == generation_ && from >= finder.from_ &&
                     (finder.found_ == TextFinder::kNone ? to - m < finder.clearTo_
                                                         : finder.found_ >= from);
  if (!known) {
    const std::size_t at = static_cast<std::size_t>(from - bufferStart_);
    const char* base = buffer_.data();
    const void* hit = ::memmem(base + at, end_ - at, text.data(), m);
    finder.generation_ = generation_;
    finder.from_ = from;
    if (hit != nullptr) {
      finder.found_ = bufferStart_ + static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    } else {
      finder.found_ = TextFinder::kNone;
      finder.clearTo_ = bufferStart_ + end_ - m + 1;
    }
  }
  return finder.found_ != TextFinder::kNone && finder.found_ + m <= to;
}

}  // namespace tolven
