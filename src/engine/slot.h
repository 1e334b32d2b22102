// The reading state of one working file: the line reader, and the record loaded from it.
//
// Read errors. A read of a working file that fails (EIO on a failing disk or network share)
// is not the end of the file, although the walk ends there just the same: readLine delivers
// nothing more, the loader puts the end mark in, and the read error stays on the slot until
// the next rewind. The loader says "Error reading file NAME" at once (through checkReadError,
// which says it only once). Every command that walks a file therefore follows one rule:
//
//   after its walk, before any message of success ("Comparison complete", "Output is in file
//   ...", counts, "not found"), it calls checkReadError for each slot it read; when that is
//   true it ends as on its ESC path (files closed as they are) without the success message.
//
// A walk that reads lines itself with readLine calls checkReadError when readLine has
// delivered nothing, to tell a read error from the end of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/open_inputs.h"
#include "engine/line_source.h"
#include "engine/record.h"

namespace tolven {

class Console;

/// Where a record begins: its first line's offset in the file and the reads before it.
struct RecordPlace {
  std::uint64_t offset = 0;
  std::uint64_t lineNumber = 0;
};

/// What readToRecordLine found.
enum class RecordLineRead { kFound, kEnd, kStopped };

/// A record passed over by skimRecord without loading it.
struct SkimmedRecord {
  RecordPlace place;      ///< where it begins
  std::string_view head;  ///< its first line
  /// Its lines one after another, each but the last followed by "\n": the text that
  /// Record::text() gives for the record once it is loaded. Valid until the slot reads on.
  std::string_view text;
  std::size_t lineCount = 0;
  /// The bytes from its first line up to the line that ends it.
  std::uint64_t extent = 0;
};

/// One working file: the names it goes by, its line reader and the record loaded last. Slot 0
/// is file 1 (the newest), slot 1 file 2 (the oldest). The reading state is the engine's: the
/// commands read a slot through the operations below and look at its record().
class GedFileSlot {
 public:
  GedFileSlot() = default;
  GedFileSlot(const GedFileSlot&) = delete;
  GedFileSlot& operator=(const GedFileSlot&) = delete;

  std::string path;         ///< as entered: upper-cased, ".GED" appended when missing
  std::string openedPath;   ///< the file actually opened on this system
  std::string displayName;  ///< `path` without its directories
  std::uint64_t fileSize = 0;
  /// The loader fills the record's refn (a walk that never shows it may switch this off
  /// meanwhile, and must switch it on again).
  bool findRefn = true;
  /// The most bytes of its lines that a loaded record keeps (see loader.h).
  std::uint64_t recordByteLimit = std::uint64_t{64} << 20;

  /// Opens `file` for reading (not yet rewound); false when it cannot be opened. `bufferSize`
  /// is for tests that want the reader's buffer edges often.
  bool open(const std::string& file, std::size_t bufferSize = LineSource::kBufferSize);
  bool isOpen() const { return stream_.isOpen(); }
  /// The identity of the open file (device and inode); nothing when none is open.
  std::optional<FileIdentity> identity() const { return stream_.identity(); }

  /// The record loaded last.
  const Record& record() const { return record_; }
  /// The line read last, normalised; between records it is the first line of the next record
  /// (the end mark once the file is done). Valid until the slot reads on.
  std::string_view currentLine() const { return currentLine_; }
  /// The reads since the last rewind.
  std::uint64_t lineNumber() const { return lineNumber_; }
  /// The current line is the end mark: the walk has reached the trailer or the end of the file.
  bool currentIsEndMark() const { return currentIsEndMark_; }
  /// The file is read as UTF-16, converted to UTF-8 text (see LineSource::open).
  bool readAsUtf16() const { return stream_.convertsUtf16(); }
  /// The file begins with the UTF-8 byte order mark (which the reader passes over).
  bool beginsWithUtf8Mark() const { return stream_.beginsWithUtf8Mark(); }

 private:
  friend void readLine(GedFileSlot& slot);
  friend RecordLineRead readToRecordLine(Console& console, GedFileSlot& slot);
  friend bool positionSlot(GedFileSlot& slot, const RecordPlace& place, std::size_t expected);
  /// The same for a walk that jumps from record to record: where the place is not in the buffer,
  /// the reading there begins with one read of about `expected` bytes (those of the record up to
  /// the line after it: SkimmedRecord::extent, say), and more only when the record needs them.
  bool positionSlot(GedFileSlot& slot, const RecordPlace& place, std::size_t expected);
  friend RecordPlace nextRecordPlace(const GedFileSlot& slot);
  friend bool atEndOfFile(const GedFileSlot& slot);
  friend void rewindSlot(Console& console, GedFileSlot& slot);
  friend bool checkReadError(Console& console, GedFileSlot& slot);
  friend bool skimRecord(GedFileSlot& slot, bool noteLinesRead, SkimmedRecord& skimmed);
  friend class RecordLoader;

  /// Reads the next line as readLine does, but leaves the loaded record as it is: the
  /// loader's read, while it holds the record's bytes in the reader's buffer.
  void readRecordLine() {
    currentLineOffset_ = stream_.offset();
    std::span<char> raw;
    lastReadDelivered_ = stream_.next(raw);
    ++lineNumber_;
    if (!lastReadDelivered_) {
      takeNoLine();
    } else if (stream_.inBuffer() && plainLine(raw)) {
      currentIsEndMark_ = false;
      currentInBuffer_ = true;
      currentChanged_ = false;
      currentViewOffset_ = stream_.lineOffset();
      currentLine_ = std::string_view(raw.data(), raw.size());
    } else {
      takeLine(raw);
    }
  }
  /// The slot's handling of a line that the reader delivered and of a read that delivered
  /// nothing (the parts of readRecordLine for the less common lines).
  void takeLine(std::span<char> raw);
  void takeNoLine();
  /// Before the reader may give up the loaded record's bytes: its lines become texts of
  /// their own.
  void detachRecord();
  /// Empties the loaded record without keeping its lines: a walk reads on past it.
  void forgetRecord();
  void putEndMark() {
    currentLine_ = kEndMarkLine;
    currentIsEndMark_ = true;
    currentInBuffer_ = false;
  }

  /// True when the normalisation leaves the line as it is, tested cheaply: no leading blank,
  /// and level 0 or a tag of at most four characters followed by a blank (or a short line
  /// without small letters), or else a tag that the normalisation keeps as it stands (an
  /// extension tag, a longer tag already upper case). False says nothing.
  [[gnu::always_inline]] static bool plainLine(std::span<const char> line) {
    const std::size_t n = line.size();
    if (n >= 7) {
      return line[0] != ' ' &&
             (line[0] == '0' || line[5] == ' ' || line[6] == ' ' || keepsTag(line));
    }
    if (n == 0) return true;
    if (line[0] == ' ') return false;
    for (std::size_t k = 2; k < n; ++k) {
      if (line[k] >= 'a' && line[k] <= 'z') return false;
    }
    return true;
  }
  /// For a line of at least seven characters, below level 0, without a leading blank: true
  /// when the normalisation leaves its tag as it stands.
  static bool keepsTag(std::span<const char> line);

  LineSource stream_;
  std::uint64_t lineNumber_ = 0;
  /// The line read last: in the reader's buffer (valid until the next read), in
  /// `currentCopy_`, or the end mark.
  std::string_view currentLine_;
  std::uint64_t currentLineOffset_ = 0;  ///< where `currentLine_` begins in the file
  bool currentIsEndMark_ = false;        ///< `currentLine_` is the end mark put in by the loader
  bool lastReadDelivered_ = false;       ///< the last read found a line
  bool readError_ = false;               ///< a read of the file failed since the last rewind
  bool readErrorShown_ = false;          ///< "Error reading file" has been said for it
  bool blankLineSaid_ = false;           ///< an empty line has been told since the rewind
  bool oddEndSaid_ = false;  ///< the end inside a character has been told since the file was opened
  // Where `currentLine_` stands: in the reader's buffer at `currentViewOffset_` (changed there
  // by the normalisation or not), or elsewhere.
  bool currentInBuffer_ = false;
  bool currentChanged_ = false;
  std::uint64_t currentViewOffset_ = 0;
  std::string currentCopy_;  ///< a line that the reader's buffer does not hold
  TextFinder refnFinder_{std::string(" REFN ")};
  Record record_;
};

/// Reads the next line of the slot's file into its current line and normalises it: leading
/// blanks removed and, below level 0, the tag upper-cased and a long form of a standard tag
/// cut to its four characters ("1 birth" reads "1 BIRT"); every other tag keeps its whole
/// text (see normaliseInPlace).
void readLine(GedFileSlot& slot);

/// Reads on as readLine does, up to the next line that begins a record ("0 @..."), and leaves
/// that line as the current line (kFound); the lines before it
/// are counted but neither normalised nor kept. kEnd when the file ends (or its reading fails)
/// first. A walk that looks at every line calls checkAbort once per line: this does so for
/// each line it passes over, and gives kStopped for ESC.
RecordLineRead readToRecordLine(Console& console, GedFileSlot& slot);

/// Passes over the record whose first line is the current line without loading it, where
/// loading it would take every line as the file holds it and say nothing: each line after the
/// first stands in the reader's buffer one LF after the line before, begins with a level from
/// 1 to 9 and needs no normalisation (nor is it, with `noteLinesRead` off, a level-1 note), and
/// the record takes at most half the buffer. It ends before the next level-0 line (the next
/// record's first line, the trailer, or a level-0 line without an identifier), which becomes
/// the current line, as after loadRecord; `skimmed` tells the record. The record loaded before
/// is given up (record() is empty afterwards). False for any other record: the slot stands at
/// its first line again, and loadRecord loads it. Two files whose records have the same text
/// load them with the same lines.
bool skimRecord(GedFileSlot& slot, bool noteLinesRead, SkimmedRecord& skimmed);

/// The place of the record whose first line is the current line (the record that the next
/// loadRecord loads).
RecordPlace nextRecordPlace(const GedFileSlot& slot);

/// Goes back (or on) to a place taken with nextRecordPlace: afterwards the slot reads as it
/// read then, and the next loadRecord loads that record. False when the file cannot be
/// positioned, or nothing can be read there: a read error of the slot (see checkReadError).
bool positionSlot(GedFileSlot& slot, const RecordPlace& place);
/// The same for a walk that jumps from record to record: where the place is not in the buffer,
/// the reading there begins with one read of about `expected` bytes (those of the record up to
/// the line after it: SkimmedRecord::extent, say), and more only when the record needs them.
bool positionSlot(GedFileSlot& slot, const RecordPlace& place, std::size_t expected);

/// True once a read of this slot has reached the end of its file.
bool atEndOfFile(const GedFileSlot& slot);

/// Back to the first line of the file that begins "0 @I"; ends the program when there is none
/// (exit code 0) or when the file cannot be read up to it ("Error reading file NAME", exit
/// code 1). Clears the read error.
void rewindSlot(Console& console, GedFileSlot& slot);

/// Some programs write families (and other records) before the first individual record, where
/// rewindSlot stops and every walk begins. This looks at the records before it from the top of
/// the file, by their first lines only, and gives where the first record of `kind` among them
/// begins, if any; afterwards the slot stands at the first individual, as after rewindSlot.
/// ESC is looked for once for each line passed over; after ESC or a read error `stopped` is
/// set and nothing is given.
std::optional<RecordPlace> findBeforeFirstIndividual(Console& console, GedFileSlot& slot,
                                                     RecordKind kind, bool& stopped);

/// True when a read of the slot's file failed since the last rewind. The first time it is
/// true it says "Error reading file NAME" with the slot's `displayName`.
///
/// It also says, once for the opened file, "File NAME ends inside a character: its last byte
/// is passed over" once the reading of a UTF-16 file with an odd count of bytes has met its
/// end (that is no read error: the rest of the file is read).
bool checkReadError(Console& console, GedFileSlot& slot);

/// "Unexpected End-of-File found in file ..." for the slot.
void reportUnexpectedEnd(Console& console, const GedFileSlot& slot);

/// Normalises one line read from a file, as readLine does.
void normaliseLine(std::string& line);

/// Normalises the line of `size` bytes at `data` in place, within those bytes, and returns it
/// (the end of those bytes); `changed` tells whether any of its bytes changed. Below level 0:
/// - a tag longer than four characters whose first four, upper-cased, are a standard GEDCOM
///   5.5 tag (engine/standard_tags.h) is cut to them and upper-cased: "1 OCCUPATION Clerk"
///   reads "1 OCCU Clerk";
/// - any other longer tag keeps its whole text, upper-cased ("1 email a@b" reads "1 EMAIL
///   a@b"), and an extension tag keeps its letters as written too ("2 _Link", "1 _FSFTID");
/// - a tag of at most four characters is upper-cased where it ends the line ("1 birt" reads
///   "1 BIRT") and left as it is before a value ("1 name John"); in a line of fewer than
///   seven characters the third to sixth characters are upper-cased, whatever they hold.
/// A tag's cut moves the line's head over the bytes cut out and leaves blanks before it, so
/// that the same bytes read again give the same line.
std::string_view normaliseInPlace(char* data, std::size_t size, bool& changed);

}  // namespace tolven
