// Buffered sequential reading of a text file, line by line, with any of the four line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/open_inputs.h"

namespace tolven {

class LineSource {
 public:
  /// The longest line kept; the rest of a longer line is dropped.
  static constexpr std::size_t kMaxLine = 65535;

  LineSource() = default;
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  /// Opens `path` for reading; false when it cannot be opened.
  bool open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  void close();

  /// The identity of the open file (device and inode); nothing when none is open.
  std::optional<FileIdentity> identity() const;

  /// Back to the first byte; clears the end-of-file and the read-error indications.
  void rewind();

  /// Where in the file the next line begins: the count of bytes consumed so far.
  std::uint64_t offset() const { return bufferStart_ + pos_; }
  /// Goes on reading at byte `at` (an offset() seen before); clears the end-of-file
  /// indication. False when the file cannot be positioned there.
  bool seek(std::uint64_t at);

  /// Reads the characters up to the next line end into `line` and consumes the line end: LF,
  /// CR, CR LF or LF CR; a run of CRs right before an LF belongs to that line end (CR CR LF
  /// is one line end). A UTF-8 byte order mark at the very start of the file is passed over.
  /// Returns false, leaving `line` as it was, when the file has nothing more. Reaching the
  /// end of the file sets endOfFile(): the read that finds nothing, and already the read that
  /// delivers a last line without a line end.
  ///
  /// A read that fails (EIO on a failing disk, say) ends the file there as well: next()
  /// returns false, the partial line read before the failure is dropped, and readFailed()
  /// stays true until the next rewind.
  bool next(std::string& line);

  bool endOfFile() const { return endOfFile_; }
  bool readFailed() const { return readFailed_; }

 private:
  /// Reads the next block; false at the end of the file.
  bool fill();

  int fd_ = -1;
  std::vector<char> buffer_;
  std::uint64_t bufferStart_ = 0;  ///< file offset of the buffer's first byte
  std::size_t pos_ = 0;            ///< next unread byte
  std::size_t end_ = 0;            ///< end of the bytes in the buffer
  std::size_t nextLf_ = 0;         ///< where the next LF at or after pos_ stands (end_: none)
  bool lfKnown_ = false;           ///< nextLf_ is valid for this block
  bool exhausted_ = false;         ///< the file has no bytes beyond the buffer
  bool endOfFile_ = false;
  bool readFailed_ = false;       ///< a read of the file failed
  bool atStart_ = true;           ///< the next block is the file's first one
  std::size_t pendingEmpty_ = 0;  ///< empty lines (lone CRs) read but not yet delivered
  std::string scratch_;
};

}  // namespace tolven
