#include "engine/line_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/byte_scan.h"

namespace tolven {

namespace {

// The first read after a seek to a place the buffer does not hold takes a small block: a
// search that jumps from record to record reads little more than the record it wants.
constexpr std::size_t kShortRead = 64 * 1024;
// What a first read after such a seek takes beyond the bytes the reader expects to need: the
// line after a record (the next record's first line) and the byte after its line end.
constexpr std::size_t kExpectedSlack = 256;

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
  unsigned char head[12];
  const ssize_t headSize = ::pread(fd_, head, sizeof head, 0);
  utf8Mark_ = headSize >= 3 && std::memcmp(head, "\xEF\xBB\xBF", 3) == 0;
  if (headSize > 0) {
    if (const std::optional<Utf16Order> order =
            utf16OrderOf(head, static_cast<std::size_t>(headSize))) {
      utf16_ = std::make_unique<Utf16Input>(fd_, *order);
    }
  }
  bufferSize_ = std::max<std::size_t>(bufferSize, 16);
  buffer_.assign(bufferSize_ + kPadding, '\0');
  rewind();
  return true;
}

void LineSource::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  utf16_.reset();
}

std::optional<FileIdentity> LineSource::identity() const {
  if (fd_ < 0) return std::nullopt;
  return identityOf(fd_);
}

void LineSource::resetAt(std::uint64_t at) {
  bufferStart_ = at;
  pos_ = end_ = 0;
  forgetLineEnds();
  exhausted_ = fd_ < 0;
  endOfFile_ = false;
  readFailed_ = false;
  atStart_ = at == 0;
  pendingEmpty_ = 0;
  hold_ = kNoHold;
  generation_ = newGeneration();
}

void LineSource::rewind() {
  if (utf16_ != nullptr) {
    utf16_->seek(0);
  } else if (fd_ >= 0) {
    ::lseek(fd_, 0, SEEK_SET);
    filePosition_ = 0;
  }
  resetAt(0);
  shortRead_ = false;
}

bool LineSource::buffered(std::uint64_t at) const {
  // The very start is read again, for its byte order mark.
  return at > 0 && at >= bufferStart_ && at <= bufferStart_ + end_;
}

bool LineSource::seek(std::uint64_t at, std::size_t expected) {
  if (fd_ < 0) return false;
  if (buffered(at)) {
    // The bytes from `at` on are as the file holds them: lines before it that their reader
    // changed in place lie wholly before it.
    pos_ = static_cast<std::size_t>(at - bufferStart_);
    if (endsCount_ != 0 && pos_ >= listedFrom_ && pos_ < indexedTo_) {
      // The place lies in the listed stretch: its line ends are taken from the list.
      endsAt_ = static_cast<std::size_t>(
          std::lower_bound(ends_, ends_ + endsCount_, static_cast<std::uint32_t>(pos_)) - ends_);
    } else {
      forgetLineEnds();
      indexBytes_ = kFirstIndexBytes;
    }
    endOfFile_ = false;
    pendingEmpty_ = 0;
    // A read that failed is tried again.
    if (readFailed_) exhausted_ = false;
    readFailed_ = false;
    return true;
  }
  // A file read as its bytes stand is read at the place by the next read itself.
  if (utf16_ != nullptr && !utf16_->seek(at)) return false;
  if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  resetAt(at);
  shortRead_ = true;
  shortReadSize_ =
      expected == 0 ? kShortRead : std::max<std::size_t>(expected + kExpectedSlack, 1024);
  return true;
}

bool LineSource::refill(std::size_t& keep) {
  if (exhausted_) return false;
  // Everything from the first byte still needed on moves to the buffer's front, once the room
  // behind the bytes grows short.
  std::size_t from = capacity() - end_ >= bufferSize_ / 4 ? 0 : std::min(keep, end_);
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
  forgetLineEnds();
  for (;;) {
    // A buffer full of bytes still needed grows; normally the hold is given up long before.
    if (end_ == capacity()) buffer_.resize(capacity() * 2 + kPadding);
    std::size_t room = capacity() - end_;
    if (shortRead_) room = std::min(room, shortReadSize_);
    shortRead_ = false;
    ssize_t n;
    const std::uint64_t at = bufferStart_ + end_;
    do {
      if (utf16_ != nullptr) {
        n = utf16_->read(buffer_.data() + end_, room);
      } else if (at == filePosition_) {
        n = ::read(fd_, buffer_.data() + end_, room);
        if (n > 0) filePosition_ += static_cast<std::uint64_t>(n);
      } else {
        n = ::pread(fd_, buffer_.data() + end_, room, static_cast<off_t>(at));
      }
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      exhausted_ = true;
      if (n < 0) readFailed_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    // A UTF-8 byte order mark is no part of the first line (the first read is made for a
    // line that has not begun yet). The UTF-16 one is converted to it.
    if (atStart_) {
      atStart_ = false;
      if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    }
    if (pos_ < end_) return true;
  }
}

void LineSource::indexLineEnds(std::size_t from) {
  std::size_t at = std::max(indexedTo_, from);
  const std::size_t stop = std::min(at + indexBytes_, end_);
  // Reading on from a seek lists more at each step, up to the whole stretch.
  indexBytes_ = std::min(indexBytes_ * 2, kIndexBytes);
  listedFrom_ = at;
  const std::size_t count = scan::listLineEnds(buffer_.data(), at, stop, ends_);
  endsAt_ = 0;
  endsCount_ = count;
  indexedTo_ = at;
}

bool LineSource::nextSlow(std::span<char>& line) {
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
    const std::size_t stop = findLineEnd(pos_);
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

TextFinder::TextFinder(std::string text) : text_(std::move(text)), needle_(text_) {}

void LineSource::listOccurrences(TextFinder& finder, std::uint64_t from) const {
  const std::size_t m = finder.text_.size();
  std::size_t at = static_cast<std::size_t>(from - bufferStart_);
  std::size_t found[TextFinder::kMostPlaces];
  const std::size_t count = scan::listText(buffer_.data(), end_ - m + 1, at, finder.needle_, found,
                                           TextFinder::kMostPlaces);
  finder.generation_ = generation_;
  finder.from_ = from;
  finder.to_ = bufferStart_ + at;
  for (std::size_t k = 0; k < count; ++k) finder.places_[k] = bufferStart_ + found[k];
  finder.placeCount_ = count;
  finder.nextPlace_ = 0;
}

}  // namespace tolven
