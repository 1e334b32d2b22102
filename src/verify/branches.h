// The second half of the V command: husbands and wives against their sex, and the branches of
// the family tree that are linked to nothing else.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/slot.h"

namespace tolven {

class Console;
class OutputFile;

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

/// What the branch finding starts from: the individual records from the top of the file up to
/// its first family record, one entry each, in their order. The date checks, which read these
/// records anyway, hand them over; otherwise the branch finding reads them itself.
struct IndividualEntries {
  struct Entry {
    RecordNumber number = 0;
    bool male = false;         ///< it has a line "1 SEX M"
    bool namesFamily = false;  ///< it has a "1 FAM" line
    /// The lowest number of its "1 FAM" lines. Where that is more than a RecordNumber holds
    /// (it is saturated), `hugeLowestFamilies` has its digits.
    RecordNumber lowestFamily = 0;
  };
  std::vector<Entry> entries;
  /// By index in `entries`: the digits of a saturated lowest family number.
  std::unordered_map<std::size_t, std::string> hugeLowestFamilies;
  /// The records loaded for them, the end mark included: ESC is looked for before each.
  std::uint64_t loads = 0;
  /// The walk that made them stopped at the first family record. A walk that stopped at the
  /// end mark may have said why (an empty line, say), which a new walk says again.
  bool reachedFamilies = false;

  /// Makes the entry of the record just loaded (not the end mark) when it is an individual.
  void take(const Record& record);
  /// Makes the entry of individual `number` from what its lines hold: a line "1 SEX M", and
  /// the lowest number of its "1 FAM" lines when it has any.
  void add(RecordNumber number, bool male, const LowestFamily& families);
};

/// Gives every individual of the slot's file a label (its lowest family number), carries the
/// lowest label of each family to all of its members, pass by pass, and lists one label per
/// group of linked families and individuals on the screen and at the end of `errors`
/// ("tlv.err", which the date checks have written and left open), which it closes. A husband
/// not marked male and a male wife are reported on the way. `countedFindings` (the date
/// checks' count) decides whether an ESC before the passes points to the partial listing.
/// Returns 1 when the user stopped it with ESC, otherwise 0.
///
/// `individuals`, when given, were made by a walk that has just read the individual records
/// from the top and left the slot where it stopped: when that walk reached the families, they
/// are taken over instead of being read again.
int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings, std::optional<IndividualEntries> individuals,
                 OutputFile& errors);

}  // namespace tolven
