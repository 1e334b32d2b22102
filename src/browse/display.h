// The I and F commands: an individual with the family in which the individual is a child and
// each family in which the individual is a spouse, or one family, shown on the console.
#pragma once

#include <string>

namespace tolven {

class Console;
class GedFileSlot;

/// Shows the item of the command text ("I123" or "F23", upper-cased, with the file prefix
/// taken off) from `slot`, which the command loop has rewound. A "*" in the item switches the
/// progress lines and the clearing of the screen off. Returns 1 when ESC stopped the filling
/// in of the names, 0 otherwise.
int displayItem(Console& console, GedFileSlot& slot, std::string item, bool noteLinesRead);

}  // namespace tolven
