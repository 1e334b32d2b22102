// Buffered sequential reading of a text file, line by line, with any of the four line ends.
//
// The lines are found in a large read buffer and handed out as views into it: nothing is
// copied on the way. A view is valid until the next read, except for the lines at or after
// the place given to hold(): those stay in the buffer (a refill moves them to its front) until
// the hold is moved on or released, so that a record's lines can be kept as views while the
// record is loaded. Whoever keeps lines that way keeps their file offsets, not pointers, and
// asks bytesAt() for them after a read (the bytes move when the buffer is refilled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/open_inputs.h"
#include "engine/byte_scan.h"
#include "engine/utf16_input.h"

namespace tolven {

class LineSource;

/// A text looked for in the bytes of a file as they stand in a reader's buffer. The search
/// runs over the bytes ahead at once and lists the places where the text begins; the list
/// serves the lines that follow until the reading passes it: a walk that asks for every line
/// of the file costs one search per few dozen occurrences or per buffer, not one per line.
class TextFinder {
 public:
  explicit TextFinder(std::string text);
  TextFinder(const TextFinder&) = delete;
  TextFinder& operator=(const TextFinder&) = delete;
  const std::string& text() const { return text_; }

 private:
  friend class LineSource;
  static constexpr std::uint64_t kNone = UINT64_MAX;
  static constexpr std::size_t kMostPlaces = 64;

  std::string text_;
  scan::Needle needle_;           ///< the text as the search looks for it
  std::uint64_t generation_ = 0;  ///< the reader's generation the list belongs to (0: none)
  /// The stretch of file offsets listed: every one in [from_, to_) where the text begins is
  /// in places_.
  std::uint64_t from_ = 0;
  std::uint64_t to_ = 0;
  std::uint64_t places_[kMostPlaces] = {};
  std::size_t placeCount_ = 0;
  std::size_t nextPlace_ = 0;  ///< the first place not passed by the last look-up
};

class LineSource {
 public:
  /// The longest line kept; the rest of a longer line is dropped.
  static constexpr std::size_t kMaxLine = 65535;
  /// The size of the read buffer.
  static constexpr std::size_t kBufferSize = 1024 * 1024;

  LineSource() = default;
  ~LineSource();

  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  /// Opens `path` for reading; false when it cannot be opened. `bufferSize` is for tests and
  /// measurements that want the buffer's edges often; it grows when a line needs more room.
  ///
  /// A UTF-16 file (see utf16OrderOf) is read as UTF-8 text, converted as it is read: the
  /// lines, the offsets and the searches below are those of the converted text. Every other
  /// file is read as its bytes stand.
  bool open(const std::string& path, std::size_t bufferSize = kBufferSize);
  bool isOpen() const { return fd_ >= 0; }
  void close();

  /// The identity of the open file (device and inode); nothing when none is open.
  std::optional<FileIdentity> identity() const;

  /// Back to the first byte; clears the end-of-file and the read-error indications and the
  /// hold.
  void rewind();

  /// Where in the file the next line begins: the count of bytes consumed so far.
  std::uint64_t offset() const { return bufferStart_ + pos_; }
  /// Goes on reading at byte `at` (an offset() seen before); clears the end-of-file
  /// indication. False when the file cannot be positioned there. A place that the buffer
  /// still holds is taken from it, without reading the file again; the hold is kept then.
  /// Otherwise the first read there takes a small block: `expected` bytes and a few more when
  /// the reader knows that it needs about that many (the bytes of a record up to the line
  /// after it, say), 64 KiB when it is 0; the reading goes on as usual when it needs more.
  bool seek(std::uint64_t at, std::size_t expected = 0);
  /// True when seek(at) would take the place from the buffer.
  bool buffered(std::uint64_t at) const;

  /// Reads the characters up to the next line end and consumes the line end: LF, CR, CR LF
  /// or LF CR; a run of CRs right before an LF belongs to that line end (CR CR LF is one line
  /// end). A UTF-8 byte order mark at the very start of the file is passed over. Returns
  /// false when the file has nothing more. Reaching the end of the file sets endOfFile(): the
  /// read that finds nothing, and already the read that delivers a last line without a line
  /// end.
  ///
  /// `line` is a view into the buffer (see inBuffer()) that its reader may change in place
  /// (the line stays within its bytes). It is valid until the next read; lines at or after
  /// the hold stay in the buffer.
  ///
  /// A read that fails (EIO on a failing disk, say) ends the file there as well: next()
  /// returns false, the partial line read before the failure is dropped, and readFailed()
  /// stays true until the next rewind.
  bool next(std::span<char>& line) {
    // The common case at once.
    Peek peek;
    if (peekLine(peek)) {
      take(peek);
      line = peek.line;
      return true;
    }
    return nextSlow(line);
  }

  /// The next line, looked at without reading it.
  struct Peek {
    std::span<char> line;
    std::uint64_t offset = 0;  ///< the file offset of its first byte
    std::size_t after = 0;     ///< where the reading goes on when it is taken
  };
  /// Looks at the next line when it is of the common kind: it stands in the buffer with its
  /// line end (LF, LF CR or CR LF) and the byte after that. False (nothing looked at) for
  /// any other, which next() reads.
  bool peekLine(Peek& peek) {
    if (pendingEmpty_ != 0 || pos_ >= end_) return false;
    const std::size_t stop = findLineEnd(pos_);
    if (stop + 1 >= end_) return false;
    char* base = buffer_.data();
    const bool lf = base[stop] == '\n';
    if (!lf && base[stop + 1] != '\n') return false;
    peek.line = std::span<char>(base + pos_, std::min(stop - pos_, kMaxLine));
    peek.offset = bufferStart_ + pos_;
    peek.after = stop + 1 + (lf ? base[stop + 1] == '\r' : 1);
    return true;
  }
  /// Reads the line looked at last with peekLine (nothing else read since).
  void take(const Peek& peek) {
    lineOffset_ = peek.offset;
    inBuffer_ = true;
    pos_ = peek.after;
  }
  /// Reads, one after another, the lines of the common kind (see peekLine) that
  /// `accept(line, offset)` takes, as peekLine and take would one by one; `offset` is the
  /// file offset of the line's first byte. The first line that it refuses, and any line of
  /// another kind, is left unread. Returns the number of lines read. The reading state stays
  /// in local variables meanwhile: this is the loop for walks that pass over many lines.
  template <class Accept>
  std::size_t takeWhile(Accept&& accept);

  /// The same, with the line copied into `line`; `line` is left as it was at the end.
  bool next(std::string& line);

  /// True when the line that next() delivered last stands in the buffer at lineOffset(); a
  /// line longer than kMaxLine that did not fit the buffer is kept elsewhere until the next
  /// read.
  bool inBuffer() const { return inBuffer_; }
  /// The file offset of the first byte of the line that next() delivered last.
  std::uint64_t lineOffset() const { return lineOffset_; }

  /// Keeps every byte from file offset `at` on (a place at or after the buffer's start) in
  /// the buffer until the hold is moved or released.
  void hold(std::uint64_t at) { hold_ = at; }
  void release() { hold_ = kNoHold; }
  /// The bytes kept by the hold so far (from the hold to where the reading stands).
  std::uint64_t heldBytes() const { return hold_ == kNoHold ? 0 : offset() - hold_; }
  std::size_t capacity() const { return buffer_.size() - kPadding; }

  /// The buffer's bytes at file offset `at`, which must be a held place (or a place of the
  /// line delivered last); valid until the next read.
  const char* bytesAt(std::uint64_t at) const {
    return buffer_.data() + static_cast<std::size_t>(at - bufferStart_);
  }
  /// True when the buffer holds the bytes [from, to) of the file.
  bool holds(std::uint64_t from, std::uint64_t to) const {
    return from >= bufferStart_ && to <= bufferStart_ + end_;
  }

  /// True when `finder`'s text occurs within the bytes [from, to) of the file, which the
  /// buffer must hold. The bytes are taken as they stand in the buffer: for a line that its
  /// reader has changed in place, test the line itself.
  bool occursWithin(TextFinder& finder, std::uint64_t from, std::uint64_t to) const {
    const std::size_t m = finder.text_.size();
    if (m == 0) return true;
    if (to < from || to - from < m) return false;
    const std::uint64_t at = nextOccurrence(finder, from);
    return at != TextFinder::kNone && at + m <= to;
  }

  /// Where `finder`'s text first begins at or after file offset `from` (a place the buffer
  /// holds) in the bytes that the buffer holds now, or UINT64_MAX when it does not occur there
  /// (the bytes are taken as occursWithin takes them).
  std::uint64_t nextOccurrence(TextFinder& finder, std::uint64_t from) const {
    const std::size_t m = finder.text_.size();
    if (m == 0) return from;
    const std::uint64_t end = bufferStart_ + end_;
    if (end < from + m) return TextFinder::kNone;
    for (;;) {
      if (finder.generation_ == generation_ && from >= finder.from_ && from < finder.to_) {
        std::size_t k = finder.nextPlace_;
        if (k > 0 && finder.places_[k - 1] >= from) k = 0;
        while (k < finder.placeCount_ && finder.places_[k] < from) ++k;
        finder.nextPlace_ = k;
        if (k < finder.placeCount_) return finder.places_[k];
        // None listed from `from` on: none in the buffer, when the list reaches its end.
        if (finder.to_ > end - m) return TextFinder::kNone;
      }
      listOccurrences(finder, from);
    }
  }

  bool endOfFile() const { return endOfFile_; }
  bool readFailed() const { return readFailed_; }
  /// True for a file read as UTF-16.
  bool convertsUtf16() const { return utf16_ != nullptr; }
  /// True for a file that begins with the UTF-8 byte order mark.
  bool beginsWithUtf8Mark() const { return utf8Mark_; }
  /// True once the reading of a UTF-16 file has met its end inside a character (an odd count
  /// of bytes): its last byte is passed over.
  bool endedInsideCharacter() const { return utf16_ != nullptr && utf16_->endedInsideCharacter(); }

 private:
  static constexpr std::uint64_t kNoHold = UINT64_MAX;
  static constexpr std::size_t kNoKeep = SIZE_MAX;
  /// Bytes after the buffer's room, so that the line ends can be looked for 64 bytes at a time.
  static constexpr std::size_t kPadding = 64;

  bool nextSlow(std::span<char>& line);
  /// Lists the places of `finder`'s text in the buffer from file offset `from` on.
  void listOccurrences(TextFinder& finder, std::uint64_t from) const;

  /// Where the first LF or CR at or after buffer index `from` stands; end_ when the buffer
  /// has none. The line ends are found for 4 KiB of the buffer at once, 64 bytes at a time,
  /// and kept in a list that the lines after take them from: a file without CRs costs
  /// nothing for them.
  std::size_t findLineEnd(std::size_t from) {
    for (;;) {
      while (endsAt_ < endsCount_) {
        const std::size_t stop = ends_[endsAt_];
        if (stop >= from) return stop < end_ ? stop : end_;
        ++endsAt_;
      }
      if (indexedTo_ >= end_) return end_;
      indexLineEnds(from);
    }
  }
  /// Lists the line ends of the next 4 KiB of the buffer, from `from` on at the least.
  void indexLineEnds(std::size_t from);
  /// Forgets the listed line ends (the buffer's bytes moved, or the reading goes back).
  void forgetLineEnds() { listedFrom_ = indexedTo_ = endsAt_ = endsCount_ = 0; }

  /// Reads more of the file behind the bytes in the buffer, first moving the bytes that are
  /// still needed (from the hold and from buffer index `keep` on) to the buffer's front;
  /// `keep` and the reading place move with them. False at the end of the file (or on a read
  /// error); the bytes still needed are kept then as well.
  bool refill(std::size_t& keep);
  /// Forgets the buffer's bytes; the next read starts at file offset `at`.
  void resetAt(std::uint64_t at);

  int fd_ = -1;
  std::vector<char> buffer_;
  std::size_t bufferSize_ = kBufferSize;
  std::uint64_t bufferStart_ = 0;  ///< file offset of the buffer's first byte
  std::size_t pos_ = 0;            ///< next unread byte
  std::size_t end_ = 0;            ///< end of the bytes in the buffer
  static constexpr std::size_t kIndexBytes = 4096;
  static constexpr std::size_t kFirstIndexBytes = 512;
  /// The buffer indices of the LFs and CRs from where the list began up to indexedTo_ (the
  /// last 64 bytes may lie behind end_: an index there is no line end).
  std::uint32_t ends_[kIndexBytes + 128];
  std::size_t endsAt_ = 0;  ///< the first of them not yet passed
  std::size_t endsCount_ = 0;
  std::size_t listedFrom_ = 0;  ///< where the list began
  std::size_t indexedTo_ = 0;
  /// The bytes that the next listing covers: all of kIndexBytes when reading on, fewer after
  /// a seek, which may read only one record there before it seeks again.
  std::size_t indexBytes_ = kIndexBytes;
  bool exhausted_ = false;  ///< the file has no bytes beyond the buffer
  bool endOfFile_ = false;
  bool readFailed_ = false;        ///< a read of the file failed
  bool atStart_ = true;            ///< the next block is the file's first one
  bool utf8Mark_ = false;          ///< the file begins with the UTF-8 byte order mark
  bool shortRead_ = false;         ///< the next read takes a small block (after a seek)
  std::size_t shortReadSize_ = 0;  ///< the size of that block
  /// Where the file's own position stands (a file read as its bytes stand): a read that
  /// goes on from there is a plain read, any other one says where it reads.
  std::uint64_t filePosition_ = 0;
  std::size_t pendingEmpty_ = 0;  ///< empty lines (lone CRs) read but not yet delivered
  std::uint64_t hold_ = kNoHold;
  std::uint64_t lineOffset_ = 0;
  bool inBuffer_ = true;
  std::uint64_t generation_ = 1;  ///< counts the times the buffer was emptied
  std::string scratch_;           ///< a line longer than kMaxLine that did not fit the buffer
  /// The conversion of a UTF-16 file; none for any other.
  std::unique_ptr<Utf16Input> utf16_;
};

template <class Accept>
std::size_t LineSource::takeWhile(Accept&& accept) {
  if (pendingEmpty_ != 0) return 0;
  char* const base = buffer_.data();
  const std::size_t end = end_;
  const std::uint64_t start = bufferStart_;
  std::size_t pos = pos_;
  std::size_t at = endsAt_;
  std::size_t count = endsCount_;
  std::size_t taken = 0;
  std::uint64_t lastOffset = 0;
  for (;;) {
    // The next line end at or after pos: from the list, listing more of the buffer when it
    // runs out (as findLineEnd does).
    while (at < count && ends_[at] < pos) ++at;
    if (at == count) {
      if (indexedTo_ >= end) break;
      endsAt_ = at;
      indexLineEnds(pos);
      at = endsAt_;
      count = endsCount_;
      continue;
    }
    const std::size_t stop = ends_[at];
    if (stop + 1 >= end) break;
    const bool lf = base[stop] == '\n';
    if (!lf && base[stop + 1] != '\n') break;
    const std::span<char> line(base + pos, std::min(stop - pos, kMaxLine));
    if (!accept(line, start + pos)) break;
    lastOffset = start + pos;
    pos = stop + 1 + (lf ? base[stop + 1] == '\r' : 1);
    ++taken;
  }
  endsAt_ = at;
  if (taken != 0) {
    pos_ = pos;
    lineOffset_ = lastOffset;
    inBuffer_ = true;
  }
  return taken;
}

}  // namespace tolven
