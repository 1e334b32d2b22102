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

#include "engine/fields.h"
#include "engine/slot.h"
#include "verify/identifier.h"

namespace tolven {

class Console;
class OutputFile;

/// The lowest family of an individual's "1 FAM" lines in number order (see identifierLess), by
/// value also among numbers that a RecordNumber cannot hold: the digits of such a number are
/// kept, and so is the identifier of a family without a digit, which comes after every number.
struct LowestFamily {
  bool any = false;  ///< a line has been taken
  RecordNumber number = std::numeric_limits<RecordNumber>::max();
  /// Where `number` is saturated: its digits, without leading zeros; or, when `text`, the
  /// identifier of a family without a digit (and no line named a family with one).
  std::string wide;
  bool text = false;

  /// Takes the family that a "1 FAM" line points to.
  void take(const LinkPointer& family);
};

/// What the branch finding starts from: one entry for each individual record of the file, in
/// their order. The date checks, which read these records anyway, hand them over; otherwise
/// the branch finding reads them itself.
struct IndividualEntries {
  struct Entry {
    RecordNumber number = 0;  ///< of its identifier
    bool numbered = true;     ///< its identifier holds a digit
    /// The first character of an identifier of the plain form of IdentifierTable ("I12":
    /// 'I'), or 0: then `texts` has the identifier.
    char first = 0;
    bool male = false;         ///< it has a line "1 SEX M"
    bool namesFamily = false;  ///< it has a "1 FAM" line
    /// The lowest number of its "1 FAM" lines. Where that is more than a RecordNumber holds
    /// (it is saturated) or no line has a number, `wideLowestFamilies` has it.
    RecordNumber lowestFamily = 0;
  };
  std::vector<Entry> entries;
  /// By index in `entries`: the lowest family where it is saturated or has no number.
  std::unordered_map<std::size_t, LowestFamily> wideLowestFamilies;
  /// By index in `entries`: an identifier that is not of the plain form.
  std::unordered_map<std::size_t, std::string> texts;
  /// The records loaded for them, the end mark included: ESC is looked for before each.
  std::uint64_t loads = 0;
  /// The walk that made them stopped at the first family record (the slot stands there): no
  /// individual record stands after it. A walk that stopped at the end mark may have said why
  /// (an empty line, say), which a new walk says again.
  bool reachedFamilies = false;
  /// With reachedFamilies: the families stand in number order, so that the first family that
  /// names an individual is the one of lowest number.
  bool familiesInOrder = false;
  /// The walk that made them went on to the end of the file, because individual records stand
  /// among the families: every individual is in. The families begin at `firstFamily` (none
  /// when the file has no family).
  bool complete = false;
  std::optional<RecordPlace> firstFamily;

  /// Makes the entry of the record just loaded (not the end mark) when it is an individual.
  void take(const Record& record);
  /// Makes the entry of the individual `id` from what its lines hold: a line "1 SEX M", and
  /// the lowest of its "1 FAM" lines when it has any.
  void add(const Identifier& id, bool male, const LowestFamily& families);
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
/// from the top and left the slot where it stopped: when that walk reached the families or
/// read every individual, they are taken over instead of being read again.
///
/// The records may stand in any order: the families are walked in the order of their numbers
/// (where the file does not hold them so, once all are read), so that a file out of order gives
/// the findings, passes and labels of the same file put in order.
int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings, std::optional<IndividualEntries> individuals,
                 OutputFile& errors);

}  // namespace tolven
