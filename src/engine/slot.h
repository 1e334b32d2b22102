// The reading state of one working file, its record cells, and the line reader.
//
// Read errors. A read of a working file that fails (EIO on a failing disk or network share)
// is not the end of the file, although the walk ends there just the same: readLine delivers
// nothing more, the loader puts the end mark in, and `readError` stays set on the slot until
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
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/line_source.h"

namespace tolven {

class Console;

/// Record numbers are read as wide unsigned numbers that saturate.
using RecordNumber = std::uint64_t;

/// The line that stands in for the trailer: a walk is over when it is loaded.
inline constexpr std::string_view kEndMarkLine = "0 @I64000@ INDI";

/// The line cells of one slot: a loaded record holds one line per cell from cell 0, and the
/// cell after its last line is empty. There is one cell more than there are line cells (the
/// end cell), so that a record that fills every line cell is still followed by an empty one.
///
/// A cell either shows its line where the reader's buffer holds it (the loader keeps the
/// record's bytes there while the record is loaded; `refs` gives their file offsets), or holds
/// the line's text itself (`cells`): a line that the buffer does not hold, and a line that a
/// command rewrites. Writing access through operator[] copies the line into its cell first.
struct RecordBuffer {
  static constexpr std::uint8_t kOwned = 1;    ///< the line is the text of its cell
  static constexpr std::uint8_t kChanged = 2;  ///< the reader changed the line in its buffer

  /// Where a cell's line stands in the reader's buffer.
  struct LineRef {
    std::uint64_t offset = 0;  ///< file offset of the line's first character
    std::uint32_t size = 0;
    std::uint8_t flags = kOwned;
  };

  std::vector<std::string> cells;  ///< the texts of the cells that hold their own
  std::vector<LineRef> refs;       ///< one for each cell
  const LineSource* source = nullptr;
  std::size_t lineCells = 0;  ///< cells that may hold a line
  std::size_t cellWidth = 0;  ///< the nominal width of a cell (lines are kept whole)
  bool viewsLive = false;     ///< some cells show lines in the reader's buffer
  /// Every line of the loaded record shows the file's bytes in the reader's buffer as they
  /// stand there, one after another (set by the loader, cleared by any writing access).
  bool plain = false;

  /// Cell k (k < cells.size()) as it reads now.
  std::string_view view(std::size_t k) const {
    const LineRef& ref = refs[k];
    if ((ref.flags & kOwned) != 0) return cells[k];
    return {source->bytesAt(ref.offset), ref.size};
  }
  /// Cell k for writing: its line copied into it first (see at()).
  std::string& operator[](std::size_t k) {
    plain = false;
    LineRef& ref = refs[k];
    if ((ref.flags & kOwned) == 0) {
      cells[k].assign(at(k));
      ref.flags = kOwned;
    }
    return cells[k];
  }
  /// Cell k, or an empty text for any position past the end cell (and for a line of an
  /// earlier record whose bytes the reader no longer holds).
  std::string_view at(std::size_t k) const {
    if (k >= cells.size()) return {};
    const LineRef& ref = refs[k];
    if ((ref.flags & kOwned) == 0 && !source->holds(ref.offset, ref.offset + ref.size)) return {};
    return view(k);
  }
  /// Makes cell k hold `text`.
  void setText(std::size_t k, std::string_view text) {
    cells[k].assign(text);
    refs[k] = LineRef{};
  }
  /// Makes every cell that shows a line in the reader's buffer hold a copy of it.
  void ownAll(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) (*this)[k];
    viewsLive = false;
    plain = false;
  }
  /// Sets the number of cells (new ones empty).
  void resize(std::size_t count) {
    cells.resize(count);
    refs.resize(count);
  }
};

/// The reading state of one working file. Slot 0 is file 1 (the newest), slot 1 file 2 (the
/// oldest), slot 2 a work slot without a file.
struct GedFileSlot {
  int index = 0;
  LineSource stream;
  std::string path;         ///< as entered: upper-cased, ".GED" appended when missing
  std::string openedPath;   ///< the file actually opened on this system
  std::string displayName;  ///< `path` without its directories
  std::uint64_t fileSize = 0;
  std::uint64_t lineNumber = 0;  ///< reads since the last rewind
  /// The line read last, normalised: in the reader's buffer (valid until the next read), in
  /// `currentCopy`, or the end mark.
  std::string_view currentLine;
  std::uint64_t currentLineOffset = 0;  ///< where `currentLine` begins in the file
  bool currentIsEndMark = false;        ///< `currentLine` is the end mark put in by the loader
  bool lastReadDelivered = false;       ///< the last readLine found a line
  bool readError = false;               ///< a read of the file failed since the last rewind
  bool readErrorShown = false;          ///< "Error reading file" has been said for it
  RecordBuffer cells;

  // Where `currentLine` stands: in the reader's buffer at `currentViewOffset` (changed there
  // by the normalisation or not), or elsewhere.
  bool currentInBuffer = false;
  bool currentChanged = false;
  std::uint64_t currentViewOffset = 0;
  std::string currentCopy;  ///< a line that the reader's buffer does not hold
  TextFinder refnFinder{std::string(" REFN ")};
  /// The loader fills `refn` (a walk that never shows it may switch this off meanwhile).
  bool findRefn = true;

  // The loaded record.
  std::size_t lineCount = 0;  ///< lines of the loaded record: cells 0 to lineCount - 1
  std::string recordId;       ///< kind letter and number, as "I123"
  RecordNumber recordNumber = 0;
  bool atEndMark = false;  ///< the record in `cells` is the end mark
  std::string personName;
  std::string refn;
  std::string marriageDate;
  std::string deathDate;
  std::string birthDate;

  /// Line k of the loaded record, or an empty text past its last line (the cells after the
  /// record's end cell still hold lines of earlier records). Valid until the slot reads on.
  std::string_view line(std::size_t k) const {
    return k < lineCount ? cells.view(k) : std::string_view();
  }
};

/// Obtains the cells of a slot: 350 line cells of 90 bytes for slots 0 and 1, 50 of 80 for
/// slot 2. Every cell but cell 0 starts empty.
void allocateRecordBuffer(GedFileSlot& slot);

/// Reads the next line of the slot's file into `currentLine` and normalises it: leading
/// blanks removed and, below level 0, a long tag cut to four characters and upper-cased.
/// The loaded record's lines are copied into their cells first when they were shown from the
/// reader's buffer.
void readLine(GedFileSlot& slot);

/// True when the normalisation leaves the line as it is, tested cheaply: no leading blank, and
/// level 0 or a tag of at most four characters followed by a blank (or a short line without
/// small letters). False says nothing.
inline bool plainLine(std::span<const char> line) {
  const std::size_t n = line.size();
  if (n >= 7) return line[0] != ' ' && (line[0] == '0' || line[5] == ' ' || line[6] == ' ');
  if (n == 0) return true;
  if (line[0] == ' ') return false;
  for (std::size_t k = 2; k < n; ++k) {
    if (line[k] >= 'a' && line[k] <= 'z') return false;
  }
  return true;
}

/// The slot's handling of a line that the reader delivered and of a read that delivered
/// nothing (the parts of readRecordLine for the less common lines).
void takeLine(GedFileSlot& slot, std::span<char> raw);
void takeNoLine(GedFileSlot& slot);

/// Reads the next line as readLine does, but leaves the loaded record as it is: the loader's
/// read, while it holds the record's bytes in the reader's buffer.
inline void readRecordLine(GedFileSlot& slot) {
  LineSource& stream = slot.stream;
  slot.currentLineOffset = stream.offset();
  std::span<char> raw;
  slot.lastReadDelivered = stream.next(raw);
  ++slot.lineNumber;
  if (!slot.lastReadDelivered) {
    takeNoLine(slot);
  } else if (stream.inBuffer() && plainLine(raw)) {
    slot.currentIsEndMark = false;
    slot.currentInBuffer = true;
    slot.currentChanged = false;
    slot.currentViewOffset = stream.lineOffset();
    slot.currentLine = std::string_view(raw.data(), raw.size());
  } else {
    takeLine(slot, raw);
  }
}

/// What readToRecordLine found.
enum class RecordLineRead { kFound, kEnd, kStopped };

/// Reads on as readLine does, up to the next line whose third character is "@" (the first
/// line of a record), and leaves that line in `currentLine` (kFound); the lines before it are
/// counted but neither normalised nor kept. kEnd, as `lastReadDelivered` false, when the file
/// ends (or its reading fails) first. A walk that looks at every line calls checkAbort once
/// per line: this does so for each line it passes over, and gives kStopped for ESC.
RecordLineRead readToRecordLine(Console& console, GedFileSlot& slot);

/// True when the loaded records of both slots have the same lines because their bytes in the
/// readers' buffers are the same, line for line; false says nothing (the lines may still be
/// the same, with other line ends, say).
bool sameRecordBytes(const GedFileSlot& a, const GedFileSlot& b);

/// True when one of the loaded record's lines contains `finder`'s text. The search goes over
/// the record's bytes in the reader's buffer, once for many records.
bool recordContains(const GedFileSlot& slot, TextFinder& finder);

/// Where a record begins: its first line's offset in the file and the reads before it.
struct RecordPlace {
  std::uint64_t offset = 0;
  std::uint64_t lineNumber = 0;
};

/// The place of the record whose first line `currentLine` holds (the record that the next
/// loadRecord loads).
inline RecordPlace nextRecordPlace(const GedFileSlot& slot) {
  return {slot.currentLineOffset, slot.lineNumber - 1};
}

/// Goes back (or on) to a place taken with nextRecordPlace: afterwards the slot reads as it
/// read then, and the next loadRecord loads that record. False when the file cannot be
/// positioned.
bool positionSlot(GedFileSlot& slot, const RecordPlace& place);

/// True once a read of this slot has reached the end of its file.
inline bool atEndOfFile(const GedFileSlot& slot) {
  return slot.stream.endOfFile();
}

/// Back to the first line of the file that begins "0 @I"; ends the program when there is none
/// (exit code 0) or when the file cannot be read up to it ("Error reading file NAME", exit
/// code 1). Clears `readError`.
void rewindSlot(Console& console, GedFileSlot& slot);

/// True when a read of the slot's file failed since the last rewind. The first time it is
/// true it says "Error reading file NAME" with the slot's `displayName`.
bool checkReadError(Console& console, GedFileSlot& slot);

/// "Unexpected End-of-File found in file ..." for the slot.
void reportUnexpectedEnd(Console& console, const GedFileSlot& slot);

/// Normalises one line read from a file, as readLine does.
void normaliseLine(std::string& line);

/// Normalises the line of `size` bytes at `data` in place, within those bytes, and returns it
/// (the end of those bytes); `changed` tells whether any of its bytes changed. A long tag's cut
/// moves the line's head over the bytes cut out and leaves blanks before it, so that the same
/// bytes read again give the same line.
std::string_view normaliseInPlace(char* data, std::size_t size, bool& changed);

}  // namespace tolven
