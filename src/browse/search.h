// The S command: find a string in a working file and show the raw records that hold it.
#pragma once

#include <string>

namespace tolven {

class Console;
class GedFileSlot;

/// Searches the slot's file for `target` (case kept) and shows each record that contains it,
/// one at a time, with the search-again prompt after each.
void searchCommand(Console& console, GedFileSlot& slot, std::string target, bool noteLinesRead);

}  // namespace tolven
