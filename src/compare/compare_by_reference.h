// The N command: check through the REFN lines that file 2 is a subset of file 1.
#pragma once

#include <string>

namespace tolven {

class Console;
class GedFileSlot;

/// How file 1 is searched for a reference number: through an index of its individuals built
/// in one pass, or by walking it from where its reading stands (and once more from its top).
/// Both give the same findings; the walk is what a file that cannot be indexed gets.
enum class ReferenceSearch { kIndex, kWalk };

/// For every individual of file 2, finds the individual of file 1 with the same reference
/// number and compares the two records; reports in "tlv.mm" (headed by `startClockText`) and
/// on the screen.
void compareByReference(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                        const std::string& startClockText, bool noteLinesRead,
                        ReferenceSearch how = ReferenceSearch::kIndex);

}  // namespace tolven
