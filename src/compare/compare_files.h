// The C command: compare the newest and the oldest copy of a database.
#pragma once

#include <string>

#include "compare/new_numbering.h"
#include "engine/destination_style.h"

namespace tolven {

class Console;
class GedFileSlot;
class Record;

/// What the comparison keeps from one run to the next: the REFN answer and the numbering.
struct CompareSettings {
  bool ignoreRefnLines = false;
  NewNumbering numbering;
};

/// Runs the comparison of file 1 with file 2 (both rewound to their first individual);
/// `textAfterC` is the first character typed after the C (0 for none), which makes the
/// command ask for the first new numbers instead of finding them. The destination style is
/// asked for every time and kept in `destinationStyle`. `startClockText` heads the report.
void compareTwoFiles(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                     CompareSettings& settings, DestinationStyle& destinationStyle,
                     const std::string& startClockText, bool noteLinesRead, char textAfterC);

/// Where two paired records differ: cell positions in file 1's record; first 0 means no
/// difference.
struct ChangedRange {
  int first = 0;
  int last = 0;
};

/// Compares two paired records line by line. With `ignoreRefnLines` a REFN line on either
/// side is passed over; a link to a family numbered `firstNewFamily` or above always counts
/// as a change.
ChangedRange compareLoadedPair(const Record& file1, const Record& file2, bool ignoreRefnLines,
                               RecordNumber firstNewFamily);

}  // namespace tolven
