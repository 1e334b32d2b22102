// The V command: the date and character checks of one working file, followed by the family
// roles and the free-floating branches (branches.h). Findings go to the screen and, with the
// same text, to "tlv.err".
#pragma once

#include <string>

namespace tolven {

class Console;
class GedFileSlot;

/// Verifies the slot's file, which must have been rewound: writes the head of "tlv.err"
/// (`startClockText` carries its own line end), asks whether the dates end in their years and,
/// unless the answer is N, checks every individual's dates against each other and against its
/// families' marriage years, and the characters of its name, place and date lines; then finds
/// the branches. Returns 1 when the user stopped the command with ESC, otherwise 0.
int verifyCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                  const std::string& startClockText);

}  // namespace tolven
