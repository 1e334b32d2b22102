// The C command: compare the newest and the oldest copy of a database.
#pragma once

namespace tolven {

struct Session;

/// Runs the comparison; `textAfterC` is the first character typed after the C (0 for none),
/// which makes the command ask for the first new numbers instead of finding them.
void compareTwoFiles(Session& session, char textAfterC);

/// Where two paired records differ: cell positions in file 1's record; first 0 means no
/// difference.
struct ChangedRange {
  int first = 0;
  int last = 0;
};

/// Compares the records loaded in slots 0 and 1 line by line.
ChangedRange compareLoadedPair(Session& session);

}  // namespace tolven
