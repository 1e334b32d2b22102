// The S command: find a string in a working file and show the raw records that hold it.
#pragma once

namespace tolven {

struct Session;

/// Searches the working file for the text after the command letter (case kept) and shows each
/// record that contains it, one at a time, with the search-again prompt after each.
void searchCommand(Session& session);

}  // namespace tolven
