// Choosing the two working files at start-up.
#pragma once

namespace tolven {

struct Session;

/// Asks for the path of slot 0 or 1, opens the file and positions it at its first individual
/// record. Returns 1 when the file is open, 0 when the user chose to quit.
int enterWorkingFile(Session& session, int slotIndex);

}  // namespace tolven
