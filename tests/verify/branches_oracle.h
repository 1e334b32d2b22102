// The branch finding of the V command as it stood before its passes were rewritten around
// families and their members: kept for the tests, which compare the two on generated trees.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/slot.h"
#include "verify/number_table.h"

namespace tolven {
class Console;
class OutputFile;
}  // namespace tolven

namespace tolven::oracle {

/// The ranks of the branch labels, in the order of the labels' values: label n has rank n + 1
/// (rank 0 stays free), up to the labels that a RecordNumber cannot hold (it saturates) and
/// those just below them, whose ranks stand for their digits, kept here.
class LabelRanks {
 public:
  /// The lowest rank that stands for the digits of a label.
  static constexpr RecordNumber kWide = RecordNumber{1} << 63;

  /// The rank of `label`, which was read from `text` as readNumber reads it (saturated when it
  /// is the largest RecordNumber: `text` then gives its digits).
  RecordNumber rankOf(RecordNumber label, std::string_view text) {
    return label < kWide - 1 ? label + 1 : wideRank(label, text);
  }
  /// True when rank `a` stands for a lower label than rank `b`.
  bool less(RecordNumber a, RecordNumber b) const {
    return (a & b) < kWide ? a < b : wideLess(a, b);
  }
  /// The digits of the label of a rank from kWide on, without leading zeros.
  const std::string& digitsOf(RecordNumber rank) const { return digits_[rank - kWide]; }

 private:
  RecordNumber wideRank(RecordNumber label, std::string_view text);
  bool wideLess(RecordNumber a, RecordNumber b) const;

  std::vector<std::string> digits_;  ///< by rank from kWide on
  std::unordered_map<std::string, RecordNumber> ranks_;
};

/// The lowest family number of an individual's "1 FAM" lines, by value also among numbers
/// that a RecordNumber cannot hold: the digits of such a number are kept.
struct LowestFamily {
  bool any = false;  ///< a line has been taken
  RecordNumber number = std::numeric_limits<RecordNumber>::max();
  std::string digits;  ///< where `number` is saturated: its digits, without leading zeros

  /// Takes the "1 FAM" line `line`, whose number `linked` is linkNumber(line).
  void take(std::string_view line, RecordNumber linked) {
    if (linked == std::numeric_limits<RecordNumber>::max()) {
      takeSaturated(line);
      return;
    }
    if (linked < number) {
      number = linked;
      digits.clear();
    }
    any = true;
  }

 private:
  void takeSaturated(std::string_view line);
};

/// The first entries of the branch finding: for every individual record, the rank of its
/// lowest family number and its sex mark (or the rank of 1 when it names no family). They are
/// made from the individual records read from the top of the file up to its first family
/// record, one after another as loadRecord gives them.
struct BranchEntries {
  /// The sex marks that an individual carries until a family first names it.
  static constexpr std::uint8_t kNoMark = 0;  ///< named by no family, or named already
  static constexpr std::uint8_t kFemale = 1;  ///< every individual not marked "1 SEX M"
  static constexpr std::uint8_t kMale = 2;

  NumberTable positions;  ///< individual number -> position in `ranks` and `marks`
  /// By position: the rank of label 1 when the record names no family, otherwise the rank of
  /// its lowest family number (and once the passes have run, of the lowest family number of
  /// its branch). Position 0 stands for every number that has no individual record.
  std::vector<RecordNumber> ranks = std::vector<RecordNumber>(1);
  std::vector<std::uint8_t> marks = std::vector<std::uint8_t>(1);
  LabelRanks labels;  ///< the labels of the ranks that stand for digits
  /// The records loaded for them, the end mark included: ESC is looked for before each.
  std::uint64_t loads = 0;
  /// The walk that made them stopped at the first family record. A walk that stopped at the
  /// end mark may have said why (an empty line, say), which a new walk says again.
  bool reachedFamilies = false;

  /// Makes the entry of the record just loaded (not the end mark) when it is an individual.
  /// Its lines must stand as loadRecord gave them.
  void take(const Record& record);
  /// Makes the entry of individual `number` from what its lines hold: a line "1 SEX M", and
  /// the lowest number of its "1 FAM" lines when it has any.
  void add(RecordNumber number, bool male, const LowestFamily& families);
};

/// Marks every individual of the slot's file with its lowest family, carries the lowest family
/// number of each group of linked families and individuals to all of its members, pass by
/// pass, and lists one label per group on the screen and at the end of `errors` ("tlv.err",
/// which the date checks have written and left open), which it closes. A husband not marked
/// male and a male wife are reported on the way. `countedFindings` (the date checks' count)
/// decides whether an ESC before the passes points to the partial listing. Returns 1 when the
/// user stopped it with ESC, otherwise 0.
///
/// `madeEntries`, when not null, holds the first entries that the caller made on a walk that
/// has just read the individual records from the top and left the slot where it stopped:
/// when that walk reached the families, they are taken over instead of being read again.
int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings, BranchEntries* madeEntries, OutputFile& errors);

}  // namespace tolven::oracle
