// A UTF-16 file read as UTF-8 text.
//
// GEDCOM files of the character set UNICODE are written in UTF-16, little- or big-endian, with
// a byte order mark or without one. The reader works on UTF-8 text: such a file is converted
// as it is read, and everything after the reader (line ends, searches, offsets) sees only the
// converted text. A byte order mark becomes the UTF-8 one, which the reader passes over as it
// does in a UTF-8 file.
//
// The offsets of the converted text are not those of the file. To go back to an offset of the
// text, the reading keeps a checkpoint every 64 KiB of text (the text offset and the file
// offset of a character that begins there, 16 bytes: 256 bytes per MB of text) and converts
// again from the last checkpoint at or before the offset.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tolven {

enum class Utf16Order : std::uint8_t { kLittleEndian, kBigEndian };

/// The byte order of a file whose first bytes are `head` (`size` of them, at least 12 where
/// the file has them) when it is a UTF-16 file: one that begins with a UTF-16 byte order mark,
/// or with "0 HEAD" in UTF-16 without one. Nothing for any other file.
std::optional<Utf16Order> utf16OrderOf(const unsigned char* head, std::size_t size);

/// What decodeUtf16 did: the bytes of UTF-16 it took and the bytes of UTF-8 it gave.
struct Utf16Step {
  std::size_t read = 0;
  std::size_t written = 0;
};

/// Converts the UTF-16 code units at `in` (`size` bytes) to UTF-8 at `out` (`room` bytes), as
/// many whole characters as both hold. It stops before a character whose UTF-8 bytes do not
/// fit the room left (4 bytes of room always take one), before a byte that makes no whole
/// code unit, and before a high surrogate that the last whole code unit is, unless `atEnd`
/// says that no more bytes follow (its low surrogate may stand in the bytes after). A
/// surrogate without its partner becomes U+FFFD.
Utf16Step decodeUtf16(Utf16Order order, const unsigned char* in, std::size_t size, char* out,
                      std::size_t room, bool atEnd);

/// An open UTF-16 file read as UTF-8 text.
class Utf16Input {
 public:
  /// The text between two checkpoints (at the least).
  static constexpr std::uint64_t kCheckpointBytes = 64 * 1024;

  Utf16Input(int fd, Utf16Order order);
  Utf16Input(const Utf16Input&) = delete;
  Utf16Input& operator=(const Utf16Input&) = delete;

  /// Reads up to `room` bytes of the text into `out`, as ::read reads a file: the count read,
  /// 0 at the end of the file, -1 when the file cannot be read (errno says why).
  ssize_t read(char* out, std::size_t room);
  /// Goes on reading at offset `at` of the text, an offset read before; false when the file
  /// cannot be positioned or read up to it.
  bool seek(std::uint64_t at);
  /// True once the reading has met the end of the file inside a code unit (the file has an odd
  /// count of bytes): that last byte is passed over.
  bool endedInsideCharacter() const { return oddEnd_; }
  std::size_t checkpointCount() const { return checkpoints_.size(); }

 private:
  /// Reads more of the file behind the bytes not yet converted; false on a read error.
  bool fillRaw();

  struct Checkpoint {
    std::uint64_t text;  ///< an offset of the text where a character begins
    std::uint64_t file;  ///< the file offset of that character's first code unit
  };

  int fd_;
  Utf16Order order_;
  std::vector<unsigned char> raw_;  ///< bytes of the file read but not yet converted
  std::size_t rawPos_ = 0;
  std::size_t rawEnd_ = 0;
  std::uint64_t rawOffset_ = 0;   ///< the file offset of raw_[0]
  bool rawAtEnd_ = false;         ///< the file has no bytes behind raw_
  std::uint64_t textOffset_ = 0;  ///< the text offset of the next byte read
  /// The UTF-8 bytes of a character that the room of a read cut off, for the next read.
  char pending_[4] = {};
  std::uint8_t pendingAt_ = 0;
  std::uint8_t pendingEnd_ = 0;
  bool oddEnd_ = false;
  std::vector<Checkpoint> checkpoints_;  ///< ascending; the first one is the file's start
};

}  // namespace tolven
