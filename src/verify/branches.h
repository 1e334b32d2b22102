// The second half of the V command: husbands and wives against their sex, and the branches of
// the family tree that are linked to nothing else.
#pragma once

#include <cstdint>

namespace tolven {

class Console;
struct GedFileSlot;

/// Marks every individual of the slot's file with its lowest family, carries the lowest family
/// number of each group of linked families and individuals to all of its members, pass by
/// pass, and lists one label per group on the screen and at the end of "tlv.err" (which the
/// date checks have written). A husband not marked male and a male wife are reported on the
/// way. `countedFindings` (the date checks' count) decides whether an ESC before the passes
/// points to the partial listing. Returns 1 when the user stopped it with ESC, otherwise 0.
int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings);

}  // namespace tolven
