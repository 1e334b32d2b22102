// The M command: merge back a copy that went to another researcher and came back, three ways:
// the copy that was sent out (the base), the user's newest copy (mine, file 1) and the copy that
// came back (theirs, file 2).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/destination_style.h"

namespace tolven {

class Console;
class GedFileSlot;

/// How the merge walks the files. Three files that hold their records in the order of the
/// comparison's walk (record_index.h, WalkKey) are walked in step, holding one record of each;
/// otherwise the merge keeps an index of the base and of mine and walks theirs in its own
/// order. The walk in step finds out on the way and begins anew by the indexes where the order
/// breaks. Both give the same outputs.
enum class MergeWalk {
  kAsTheFilesAllow,
  kByIndex,  ///< by the indexes whatever the order (to hold the two walks together)
};

/// The classes of the records, in the order of the report's sections.
enum MergeClass : int {
  kAddedByThem,
  kAddedInBoth,
  kChangedByThem,
  kChangedInBoth,
  kDeletedByThem,
  kChangedByThemDeletedByMe,
  kDeletedByThemChangedByMe,
  kMergeClasses,
};

/// The heading of a class's section in "tlv.mrg" ("Added by them", ...).
const char* mergeClassHeading(MergeClass c);

/// Runs the merge of `mine` (file 1) and `theirs` (file 2), both rewound to their first
/// individual. `openBase` asks for the base's path and opens it into `base` (false: the user
/// cancelled). The destination style is asked for every time and kept in `destinationStyle`.
/// `startClockText` heads the report "tlv.mrg"; the records to import go to "tlv.ged".
void mergeReturnedCopy(Console& console, GedFileSlot& mine, GedFileSlot& theirs, GedFileSlot& base,
                       const std::function<bool()>& openBase, DestinationStyle& destinationStyle,
                       const std::string& startClockText, bool noteLinesRead,
                       MergeWalk walk = MergeWalk::kAsTheFilesAllow);

}  // namespace tolven
