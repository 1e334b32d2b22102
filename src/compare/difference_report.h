// The difference block that describes a changed record in the comparison report.
#pragma once

#include "engine/new_numbering.h"

namespace tolven {

struct GedFileSlot;
class OutputFile;

/// Writes one difference block for a paired record to `report`: the record of file 1 in
/// compact form, "*" in front of the lines from `first` to `last` (cell positions), links to
/// the records that `numbering` counts as new marked. Shortens and marks file 1's link lines
/// in place; a changed name is shown with file 2's name and birth date.
void reportDifferences(GedFileSlot& file1, GedFileSlot& file2, const NewNumbering& numbering,
                       int first, int last, OutputFile& report);

}  // namespace tolven
