// The L command: the names, notes, sources or reference numbers of a working file, listed into
// "tlv.lst".
#pragma once

#include <string>
#include <string_view>

#include "engine/destination_style.h"

namespace tolven {

class Console;
class GedFileSlot;

/// The two columns that the names and REFN listings show for a person's name.
struct NameParts {
  std::string surname;
  std::string givenNames;
};

/// The same parts as views: into `personName`, or of a constant text.
struct NameViews {
  std::string_view surname;
  std::string_view givenNames;
};

/// Splits a name as it stands on its NAME line. Without any "/" the whole name, untouched, is
/// the given names and the surname is empty. Otherwise the given names are the text before the
/// first "/" and the surname the text after it up to the next "/" (a suffix after that is
/// dropped); each is trimmed of blanks at both ends, and a part that is then empty reads "???".
NameParts splitName(std::string_view personName);
NameViews nameViews(std::string_view personName);

/// Shows the listing menu and writes the chosen listing of the slot's file into "tlv.lst",
/// from its first individual up to its first family. The notes listing is offered only while
/// NOTE lines are read; while `destinationStyle` is PAF, the continuation lines of notes and
/// sources are left out.
void listingCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                    DestinationStyle destinationStyle);

}  // namespace tolven
