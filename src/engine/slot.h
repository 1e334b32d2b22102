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
struct RecordBuffer {
  std::vector<std::string> cells;
  std::size_t lineCells = 0;  ///< cells that may hold a line
  std::size_t cellWidth = 0;  ///< the nominal width of a cell (lines are kept whole)

  std::string& operator[](std::size_t k) { return cells[k]; }
  const std::string& operator[](std::size_t k) const { return cells[k]; }
  /// Cell k, or an empty text for any position past the end cell.
  std::string_view at(std::size_t k) const {
    return k < cells.size() ? std::string_view(cells[k]) : std::string_view();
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
  std::uint64_t lineNumber = 0;         ///< reads since the last rewind
  std::string currentLine;              ///< the line read last, normalised
  std::uint64_t currentLineOffset = 0;  ///< where `currentLine` begins in the file
  bool currentIsEndMark = false;        ///< `currentLine` is the end mark put in by the loader
  bool lastReadDelivered = false;       ///< the last readLine found a line
  bool readError = false;               ///< a read of the file failed since the last rewind
  bool readErrorShown = false;          ///< "Error reading file" has been said for it
  RecordBuffer cells;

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
  /// record's end cell still hold lines of earlier records).
  std::string_view line(std::size_t k) const {
    return k < lineCount ? std::string_view(cells[k]) : std::string_view();
  }
};

/// Obtains the cells of a slot: 350 line cells of 90 bytes for slots 0 and 1, 50 of 80 for
/// slot 2. Every cell but cell 0 starts empty.
void allocateRecordBuffer(GedFileSlot& slot);

/// Reads the next line of the slot's file into `currentLine` and normalises it: leading
/// blanks removed and, below level 0, a long tag cut to four characters and upper-cased.
void readLine(GedFileSlot& slot);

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

}  // namespace tolven
