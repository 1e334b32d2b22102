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

/// How the comparison walks the files. Files that hold their records in number order are
/// walked in step, record by record, holding one record of each; files that do not are
/// walked by an index of file 2 (file 1 in its own order, each record's partner looked up,
/// then the records of file 2 that file 1 lacks). The walk in step finds out on the way and
/// begins anew by the index where the order breaks. Both give the same outputs, up to the
/// order of the report's entries and of the new records.
enum class CompareWalk {
  kAsTheFilesAllow,  ///< in step where the files are in order, otherwise by the index
  kByIndex,          ///< by the index whatever the order (to hold the two walks together)
};

/// Runs the comparison of file 1 with file 2 (both rewound to their first individual);
/// `textAfterC` is the first character typed after the C (0 for none), which makes the
/// command ask for the first new numbers instead of finding them. The destination style is
/// asked for every time and kept in `destinationStyle`. `startClockText` heads the report.
void compareTwoFiles(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                     CompareSettings& settings, DestinationStyle& destinationStyle,
                     const std::string& startClockText, bool noteLinesRead, char textAfterC,
                     CompareWalk walk = CompareWalk::kAsTheFilesAllow);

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
