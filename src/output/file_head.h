// The head of a "tlv.ged": the header of the file that its records come from, and the
// submitter record that the header names, so that a genealogy program takes the file as it is.
#pragma once

#include <string>
#include <string_view>

#include "engine/destination_style.h"

namespace tolven {

class Console;
class EditableRecord;
class GedFileSlot;
class OutputFile;

/// The lines of a header that has no header line of its own to take: "0 HEAD" with the GEDCOM
/// form and version, and "1 CHAR " with `charset`.
std::string minimalHeader(std::string_view charset);

/// Puts the character set right in the header `lines` of a file whose text the reader gives
/// as UTF-8 (`utf8Text`: a file read as UTF-16, or one that begins with the UTF-8 byte order
/// mark): its CHAR line says "UTF-8" for a file read as UTF-16, and "1 CHAR UTF-8" is added
/// at its end when it has none. Other headers stay as they are.
void setHeaderCharset(EditableRecord& lines, bool readAsUtf16, bool utf8Text);

/// The identifier named by the header's "1 SUBM @ID@" line (without its "@" signs); empty for
/// none.
std::string_view headerSubmitter(const EditableRecord& lines);

/// Writes the head of an output with the records of the slot's file to `out`: the file's
/// header as the file has it (its lines as the reader gives them, never restyled), with its
/// character set put right (setHeaderCharset); for a file without a header, minimalHeader
/// with "UTF-8" when the file's bytes are UTF-8 text (ASCII included), "ANSI" otherwise. Then
/// the submitter record that the header names, wherever it stands in the file, through the
/// record writer in `style`; `submitter` is given its identifier (empty when none was written).
///
/// The file is read by a reader of its own (or by the slot, when the file cannot be opened
/// again, which is then put back where it stood): the slot reads on as it did. False when ESC
/// stopped the look for the submitter ("Run interupted" said); the command then ends as on ESC.
bool writeFileHead(Console& console, GedFileSlot& slot, DestinationStyle style, bool noteLinesRead,
                   OutputFile& out, std::string& submitter);

/// True when the bytes are UTF-8 text: every byte above 127 belongs to a well-formed sequence.
bool isUtf8Text(std::string_view bytes);

}  // namespace tolven
