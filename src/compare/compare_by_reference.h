// The N command: check through the REFN lines that file 2 is a subset of file 1.
#pragma once

namespace tolven {

struct Session;

/// For every individual of file 2, finds the individual of file 1 with the same reference
/// number and compares the two records; reports in "tlv.mm" and on the screen.
void compareByReference(Session& session);

}  // namespace tolven
