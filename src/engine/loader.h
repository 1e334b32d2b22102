// Loading one level-0 record at a time: the walk over a file.
#pragma once

namespace tolven {

class Console;
class GedFileSlot;

/// Loads the next record of the slot with all its lines: afterwards slot.record() is that
/// record. Returns true when the record loaded is the end mark, which stands in for the
/// trailer and for the end of a file that has no trailer. A record begins at a level-0 line
/// with an identifier ("0 @I12@ INDI") and ends before the next level-0 line; a level-0 line
/// without one ("0 _EVDEF ...") is passed over with the lines under it, as are empty lines
/// (the first of a walk is told: "Unexpected Null line at line N in File NAME"). While
/// `noteLinesRead` is off, level-1 notes and their continuation lines are left out. A record
/// keeps at most the slot's recordByteLimit bytes of lines (64 MB): the rest of a larger one
/// is passed over, with "File NAME - record ID is larger than 64 MB: the rest of it is passed
/// over".
///
/// A read error ends the walk as the end of the file does: the end mark comes back, "Error
/// reading file NAME" has been said, and the slot keeps the read error. A command must call
/// checkReadError (engine/slot.h) before it claims success; see the rule there.
bool loadRecord(Console& console, GedFileSlot& slot, bool noteLinesRead);

/// Loads the file's header: when the file's first line (after any empty lines) is "0 HEAD",
/// that line and the lines under it (up to the next level-0 line) become slot.record(), every
/// line as the reader gives it (notes too), as a record of kind kOther with the tag "HEAD" and
/// no identifier; returns true. False when the file begins otherwise (or cannot be read): then
/// the record is left as it was. The slot reads on from wherever the header ended; a walk
/// positions it afresh (positionSlot or rewindSlot).
bool loadHeader(Console& console, GedFileSlot& slot);

}  // namespace tolven
