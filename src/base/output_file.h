// The output files of the commands ("tlv.mm", "tlv.ged", ...), written in one pass.
//
// An output file is never one of the open working files (whatever name reaches it: a hard
// link, a symbolic link), and it is a regular file or a character device (the null device,
// say): a FIFO, a socket, a block device or a directory is refused with "Error opening file
// NAME", without waiting and without emptying anything. A command that writes two files prepares
// both before it empties either, so that a file that cannot be created leaves the other one as it
// was:
//
//   if (!a.prepare(console, "tlv.mm", "TLV.MM") || !b.prepare(console, "tlv.ged", "TLV.GED"))
//     return;
//   if (!a.start(console) || !b.start(console)) return;
//
// A file is unfinished from the moment it is emptied (or created) until it is closed. When a
// signal ends the program meanwhile, its handler calls removeUnfinishedOutputFiles, so that no
// file cut short is left looking complete: whatever the command was, the file is gone.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/format.h"

namespace tolven {

class Console;

class OutputFile {
 public:
  OutputFile() : buffer_(std::make_unique<char[]>(kBufferSize)) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  /// Creates (or empties) `name` in the current directory: prepare, then start. When that
  /// fails, says "Error opening file NAME" with `shownName` and returns false.
  bool create(Console& console, const char* name, const char* shownName);

  /// Opens `name` for writing and checks it, but leaves its bytes as they are. When it cannot
  /// be opened, or is an open working file, a FIFO, a socket, a block device or a directory,
  /// says "Error opening file NAME" with `shownName` and returns false.
  /// A file that this step created is removed again when the file is never started.
  bool prepare(Console& console, const char* name, const char* shownName);

  /// Empties the prepared file, ready for writing. False (with the message of prepare) when
  /// it cannot be emptied.
  bool start(Console& console);

  bool isOpen() const { return fd_ >= 0; }

  /// Writes go through a buffer of 64 KiB: the file gets them a full buffer at a time.
  void write(std::string_view text) {
    // An empty text may have no bytes at all behind it, which memcpy must not be given.
    if (text.empty()) return;
    if (text.size() <= kBufferSize - used_) {
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    writeLong(text);
  }
  /// Writes `args` laid out by a printf-style format (base/format.h).
  template <FormatText F, typename... Args>
  void print(const Args&... args) {
    Cursor cursor(*this);
    formatTo<F>(cursor, args...);
  }
  /// The parts of a laid-out line, for formatTo.
  void append(std::string_view text) { write(text); }
  void fill(char c, std::size_t count) {
    if (count <= kBufferSize - used_) {
      std::memset(buffer_.get() + used_, c, count);
      used_ += count;
      return;
    }
    fillLong(c, count);
  }

  /// True once a write has failed (a full disk, say).
  bool failed() const { return failed_; }

  /// Hands the buffered bytes to the file, which stays open and unfinished (for a file that a
  /// command writes in parts). When any write failed, says "Error writing file NAME" and
  /// returns false.
  bool flushChecked(Console& console);

  /// Closes the file. When any write failed, says "Error writing file NAME" and returns false.
  bool close(Console& console);

  /// Empties the started file again, what is buffered with it, for a command that begins its
  /// output anew (a device, such as the null device, keeps what it was handed). False once a
  /// write has failed, or when the file cannot be emptied (that counts as a failed write).
  bool restart();

 private:
  /// Lays a line out straight into the buffer. Its place is kept in locals while the line is
  /// laid out (the buffer's bytes could otherwise stand for the file's own fields, to be read
  /// again after every piece); a piece with no room left goes the long way.
  class Cursor {
   public:
    explicit Cursor(OutputFile& file)
        : file_(file),
          at_(file.buffer_.get() + file.used_),
          end_(file.buffer_.get() + kBufferSize) {}
    ~Cursor() { commit(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void append(std::string_view text) {
      if (text.size() <= static_cast<std::size_t>(end_ - at_)) {
        if (!text.empty()) std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
        return;
      }
      commit();
      file_.write(text);
      reload();
    }
    void fill(char c, std::size_t count) {
      if (count <= static_cast<std::size_t>(end_ - at_)) {
        std::memset(at_, c, count);
        at_ += count;
        return;
      }
      commit();
      file_.fillLong(c, count);
      reload();
    }

   private:
    void commit() { file_.used_ = static_cast<std::size_t>(at_ - file_.buffer_.get()); }
    void reload() {
      at_ = file_.buffer_.get() + file_.used_;
      end_ = file_.buffer_.get() + kBufferSize;
    }

    OutputFile& file_;
    char* at_;
    char* end_;
  };

  /// Closes a prepared file that was never started, removing it when prepare created it.
  void abandon();
  bool refuse(Console& console);
  /// Enters the open regular file in the list of unfinished outputs (once).
  void markUnfinished();
  /// Takes it out of that list, before its descriptor is closed.
  void markFinished();
  /// A write that does not fit the buffer's room.
  void writeLong(std::string_view text);
  /// A fill that does not fit the buffer's room.
  void fillLong(char c, std::size_t count);
  /// Hands the buffer's bytes to the file; false when that fails.
  bool flush();
  /// Flushes and closes the file; false when either fails.
  bool finish();

  static constexpr std::size_t kBufferSize = 64 * 1024;

  int fd_ = -1;  ///< the file being written
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = kBufferSize;  ///< bytes in the buffer; kBufferSize while no file is open
  int preparedFd_ = -1;             ///< opened and checked, not yet started
  bool created_ = false;            ///< the prepared file did not exist before
  bool regular_ = false;            ///< a regular file (emptied at start), not a device
  std::string name_;
  std::string shownName_;
  bool failed_ = false;
  int unfinishedEntry_ = -1;  ///< its place in the list of unfinished outputs, or -1
};

/// Empties every output file that is unfinished now (emptied or created, not yet closed) and
/// removes its name when the name still stands for it (a symbolic link of that name stays,
/// leading to the emptied file). Uses only calls that are safe in a signal handler, and keeps
/// errno.
void removeUnfinishedOutputFiles();

}  // namespace tolven
