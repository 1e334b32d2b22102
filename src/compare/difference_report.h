// The difference block that describes a changed record in the comparison report.
#pragma once

#include "base/format.h"
#include "compare/new_numbering.h"

namespace tolven {

class OutputFile;
class Record;

/// Writes one difference block for a paired record to `report`: the record of file 1 in
/// compact form, "*" in front of the lines from `first` to `last` (cell positions), links to
/// the records that `numbering` counts as new marked, shortened ("1 FAMS  F12"); a changed
/// name is shown with file 2's name and birth date.
void reportDifferences(const Record& file1, const Record& file2, const NewNumbering& numbering,
                       int first, int last, OutputFile& report);
/// The same, with the numbering's lists looked up in `missing` (made from `numbering`), into an
/// output file or a text in memory.
template <typename Report>
void reportDifferences(const Record& file1, const Record& file2, const NewNumbering& numbering,
                       const MissingNumbers& missing, int first, int last, Report& report);
extern template void reportDifferences(const Record&, const Record&, const NewNumbering&,
                                       const MissingNumbers&, int, int, OutputFile&);
extern template void reportDifferences(const Record&, const Record&, const NewNumbering&,
                                       const MissingNumbers&, int, int, TextBuffer&);

}  // namespace tolven
