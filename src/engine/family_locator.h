// The family locator: finds a family's record in a working file and adds a summary of it to
// a family display list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/slot.h"

namespace tolven {

class Console;

/// The lines of a family display list: for each family a head line, then one line per member.
using FamilyList = std::vector<std::string>;

/// What the locator keeps from one call to the next while one display collects its families.
struct FamilySearch {
  RecordNumber lastFamilyNumber = 0;  ///< the number of the family searched last
  bool showProgress = true;           ///< write "   Locating family ..." for each family
};

/// Looks for the family record whose level-0 line holds "@familyId@" in `slot` and adds its
/// lines to `familyList`: a head line with the family's identifier in 9 columns, the
/// marriage date in 26 columns and the marriage place, then "H ", "W " or "C " and the member
/// line's text after "1 HUSB @" (and so on) for each husband, wife and child, in the order of
/// the record.
///
/// `startNewList` empties the list first. The search goes on forward from where the slot
/// stands, so families asked for in ascending number order cost one pass over the file; it
/// starts again from the first individual record when the number is lower than the last one,
/// and when a forward search reaches the end without finding the family.
///
/// Returns true when the family was added, and at once for an empty `familyId`; false when
/// it is not in the file (after "@F12@ - not found") or when ESC was pressed; the caller's walk
/// ends then. The records before the first individual (where some programs write their
/// families) are looked at last.
bool locateFamily(Console& console, GedFileSlot& slot, FamilyList& familyList, FamilySearch& search,
                  std::string_view familyId, bool startNewList, bool noteLinesRead);

/// Adds the head line and the member lines of the family record `family` to `familyList`, as
/// locateFamily does for the family it finds.
void addFamily(const Record& family, FamilyList& familyList);

}  // namespace tolven
