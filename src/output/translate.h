// The T command: a copy of one working file in the style of a destination program, with the
// individuals' reference numbers (REFN lines) renumbered, filled in, kept or erased.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/styled_writer.h"

namespace tolven {

class Console;
class GedFileSlot;

/// Reads the starting number typed after the "-" of an identifier answer: exactly four
/// characters, each a digit or a letter of either case, read in base 36 (A to Z count 10 to
/// 35). Nothing when the text has another form.
std::optional<std::int64_t> readStartingNumber(std::string_view text);

/// A reference number: the identifier, "-", and `counter` in base 36 with the digits 0 to 9
/// and A to Z in four places with leading zeros (more when the value needs them), all
/// upper-cased, every blank turned into "0": "KPL-8B00", "A0B-0001", "KPL-10000".
std::string referenceNumber(std::string_view identifier, std::int64_t counter);

/// Runs the T command on `slot` (rewound to its first individual): asks for the destination
/// style while `destinationStyle` is kNoStyle (and keeps the answer there), asks how the
/// REFN lines are to be handled, and writes "tlv.ged": the file's header and its submitter
/// (writeFileHead), every other record of the file in its order through the record writer,
/// and the trailer. An unfinished "tlv.ged" (ESC, a failed write, an end of the program during
/// the copying) is deleted.
void translateFile(Console& console, GedFileSlot& slot, DestinationStyle& destinationStyle,
                   bool noteLinesRead);

}  // namespace tolven
