// Writing records into "tlv.ged" in the GEDCOM flavour of the destination program.
#pragma once

#include <string_view>

namespace tolven {

struct Session;
struct GedFileSlot;
class OutputFile;

/// The destination programs. Any other value writes records without rewriting them.
enum DestinationStyle : int {
  kNoStyle = 0,
  kPafStyle = 1,
  kBrothersKeeperStyle = 2,
};

/// The word a PAF note takes for a source line that comes before any event line of the
/// individual: such a source belongs to the person as a whole.
inline constexpr std::string_view kRecordSourceWord = "SOURCE";

/// Shows the destination menu and sets the session's destination style from the answer.
void askDestinationStyle(Session& session);

/// Writes the record in the slot's cells to `newRecords`, one line per cell, after dropping
/// the links to records the destination already has and rewriting it for the destination
/// style. A dropped family link of an individual is reported in `report` when given. The
/// slot's cells are changed.
void writeStyledRecord(Session& session, GedFileSlot& slot, OutputFile& newRecords,
                       OutputFile* report);

}  // namespace tolven
