// The scan of file 2 that finds which record numbers of file 1 are new to it.
#pragma once

#include "engine/new_numbering.h"

namespace tolven {

class Console;
class GedFileSlot;

/// Scans file 2 line by line for the first individual and family numbers it has not used and
/// for the numbers it skips, into `numbering`. Returns 0 when they were found (file 2 is
/// rewound), 1 when the comparison must not go on (ESC, or file 2 without families).
int findNewNumbers(Console& console, GedFileSlot& file2, NewNumbering& numbering);

}  // namespace tolven
