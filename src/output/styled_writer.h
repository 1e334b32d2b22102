// Writing records into "tlv.ged" in the GEDCOM flavour of the destination program.
#pragma once

#include <string_view>

#include "engine/new_numbering.h"

namespace tolven {

class Console;
class EditableRecord;
class OutputFile;

/// The destination programs. Any other value writes records without rewriting them; 0 means
/// that none has been chosen yet.
enum DestinationStyle : int {
  kNoStyle = 0,
  kPafStyle = 1,
  kBrothersKeeperStyle = 2,
};

/// The word a PAF note takes for a source line that comes before any event line of the
/// individual: such a source belongs to the person as a whole.
inline constexpr std::string_view kRecordSourceWord = "SOURCE";

/// Shows the destination menu and returns the style that the answer chooses: the value of its
/// first character when that is a digit, otherwise kNoStyle.
DestinationStyle askDestinationStyle(Console& console);

/// Writes the record's lines to `newRecords`, one per line but the dropped ones, after
/// dropping the links to records the destination already has (those below the first new
/// numbers of `numbering` and not in its lists of skipped numbers) and rewriting it for
/// `style`. A dropped family link of an individual is reported in `report` when given. The
/// lines that the rules rewrite are edited in `lines`.
void writeStyledRecord(EditableRecord& lines, DestinationStyle style,
                       const NewNumbering& numbering, OutputFile& newRecords, OutputFile* report);

}  // namespace tolven
