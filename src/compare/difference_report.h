// The difference block that describes a changed record in the comparison report.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/new_numbering.h"

namespace tolven {

class OutputFile;
class Record;

/// The numbers of a numbering's lists of skipped numbers, sorted for quick look-ups: made
/// once for a walk that reports many records (the lists hold up to 998 numbers each).
class MissingNumbers {
 public:
  explicit MissingNumbers(const NewNumbering& numbering);
  /// True when `n` is in the list of skipped individuals (families), as NewNumbering::inList.
  bool individual(RecordNumber n) const { return has(individuals_, n); }
  bool family(RecordNumber n) const { return has(families_, n); }

 private:
  static bool has(const std::vector<RecordNumber>& sorted, RecordNumber n) {
    return n != 0 && std::binary_search(sorted.begin(), sorted.end(), n);
  }
  std::vector<RecordNumber> individuals_;
  std::vector<RecordNumber> families_;
};

/// Writes one difference block for a paired record to `report`: the record of file 1 in
/// compact form, "*" in front of the lines from `first` to `last` (cell positions), links to
/// the records that `numbering` counts as new marked, shortened ("1 FAMS  F12"); a changed
/// name is shown with file 2's name and birth date.
void reportDifferences(const Record& file1, const Record& file2, const NewNumbering& numbering,
                       int first, int last, OutputFile& report);
/// The same, with the numbering's lists looked up in `missing` (made from `numbering`).
void reportDifferences(const Record& file1, const Record& file2, const NewNumbering& numbering,
                       const MissingNumbers& missing, int first, int last, OutputFile& report);

}  // namespace tolven
