// Loading one level-0 record at a time: the walk over a file.
#pragma once

namespace tolven {

class Console;
class GedFileSlot;

/// The most lines a record may have.
inline constexpr int kMaxRecordLines = 350;

/// Loads the next record of the slot with all its lines: afterwards slot.record() is that
/// record. Returns true when the record loaded is the end mark, which stands in for the
/// trailer, for an empty line, and for the end of a file that has no trailer. While
/// `noteLinesRead` is off, level-1 notes and their continuation lines are left out.
///
/// A read error ends the walk as the end of the file does: the end mark comes back, "Error
/// reading file NAME" has been said, and the slot keeps the read error. A command must call
/// checkReadError (engine/slot.h) before it claims success; see the rule there.
bool loadRecord(Console& console, GedFileSlot& slot, bool noteLinesRead);

}  // namespace tolven
