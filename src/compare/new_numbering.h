// Which record numbers of file 1 are new to file 2: the numbering that the scan of file 2
// finds, and what it tells the record writer about the links of the records it writes.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/record.h"
#include "output/styled_writer.h"

namespace tolven {

class Console;
class GedFileSlot;
struct File2Index;

/// The first individual and family numbers that file 2 has not used, and the numbers below
/// them that it skips. A number is "in" a list when one of its entries equals it; 0 never is.
struct NewNumbering {
  static constexpr std::size_t kListCapacity = 998;

  RecordNumber firstNewIndividual = 0;
  RecordNumber firstNewFamily = 0;
  std::vector<RecordNumber> missingIndividuals;
  std::vector<RecordNumber> missingFamilies;

  NewNumbering() {
    missingIndividuals.reserve(kListCapacity);
    missingFamilies.reserve(kListCapacity);
  }
};

/// The numbers of a numbering's lists of skipped numbers, sorted for quick look-ups: made
/// once for a walk that looks up many links (the lists hold up to 998 numbers each).
class MissingNumbers {
 public:
  explicit MissingNumbers(const NewNumbering& numbering);
  /// True when `n` is in the list of skipped individuals (families).
  bool individual(RecordNumber n) const { return has(individuals_, n); }
  bool family(RecordNumber n) const { return has(families_, n); }

 private:
  static bool has(const std::vector<RecordNumber>& sorted, RecordNumber n) {
    return n != 0 && std::binary_search(sorted.begin(), sorted.end(), n);
  }
  std::vector<RecordNumber> individuals_;
  std::vector<RecordNumber> families_;
};

/// The links of the records that the comparison writes: a link to a number that file 2 skips
/// stays as it is, a link below the first new numbers points at a record that the old
/// database has, every other link at a new record.
class NewRecordLinks final : public LinkTargets {
 public:
  /// `numbering` must outlive this.
  explicit NewRecordLinks(const NewNumbering& numbering)
      : numbering_(numbering), missing_(numbering) {}

  bool dropsFamilyLinks() const override {
    return numbering_.firstNewFamily > 0 || !numbering_.missingFamilies.empty();
  }
  bool dropsMemberLinks() const override {
    return numbering_.firstNewIndividual > 0 || !numbering_.missingIndividuals.empty();
  }
  LinkTarget family(RecordNumber n) const override {
    if (missing_.family(n)) return LinkTarget::kSkipped;
    return n < numbering_.firstNewFamily ? LinkTarget::kOld : LinkTarget::kNew;
  }
  LinkTarget individual(RecordNumber n) const override {
    if (missing_.individual(n)) return LinkTarget::kSkipped;
    return n < numbering_.firstNewIndividual ? LinkTarget::kOld : LinkTarget::kNew;
  }

  const MissingNumbers& missing() const { return missing_; }

 private:
  const NewNumbering& numbering_;
  MissingNumbers missing_;
};

/// Scans file 2 line by line for the first individual and family numbers it has not used and
/// for the numbers it skips, into `numbering`. Returns 0 when they were found (file 2 is
/// rewound), 1 when the comparison must not go on (ESC, a read error, or file 2 without
/// families).
///
/// A file 2 whose records are not in number order (see WalkKey in compare/record_index.h), or
/// that has records before its first individual, is read once more into `index`
/// (indexFile2), and the numbering is taken from all its records: the first new numbers are
/// one above the highest number of each kind, and the lists hold every number below them that
/// file 2 does not use. For a file in order that is what the scan finds by itself, without the
/// index.
int findNewNumbers(Console& console, GedFileSlot& file2, NewNumbering& numbering,
                   File2Index& index);
/// The same, with an index of its own.
int findNewNumbers(Console& console, GedFileSlot& file2, NewNumbering& numbering);

/// The numbering that the records of `index` give (the first new numbers and the lists).
void numberingOf(const File2Index& index, NewNumbering& numbering);

}  // namespace tolven
