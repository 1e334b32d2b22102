// Choosing the two working files at start-up, and the third file that the merge asks for.
#pragma once

namespace tolven {

struct Session;

/// Asks for the path of slot 0 or 1, opens the file and positions it at its first individual
/// record. Returns 1 when the file is open, 0 when the user chose to quit.
int enterWorkingFile(Session& session, int slotIndex);

/// Asks for the path of the copy that the user sent out (the base of the merge) and opens it
/// into slot 2, positioned at its first individual record, with the start-up prompts' answers
/// and messages. A file that is one of the two working files, or that holds no individual, is
/// refused and the question asked again. False when the user gave an empty answer (or "q"):
/// the merge does not run.
bool enterBaseFile(Session& session);

}  // namespace tolven
