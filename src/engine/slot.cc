#include "engine/slot.h"

#include "base/console.h"
#include "base/program_exit.h"
#include "base/text.h"

namespace tolven {

void allocateRecordBuffer(GedFileSlot& slot) {
  RecordBuffer& buffer = slot.cells;
  buffer.lineCells = slot.index == 2 ? 50 : 350;
  buffer.cellWidth = slot.index == 2 ? 80 : 90;
  buffer.cells.assign(buffer.lineCells + 1, std::string());
  for (std::string& cell : buffer.cells) cell.reserve(buffer.cellWidth);
}

void normaliseLine(std::string& line) {
  const std::size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos) {
    line.clear();
    return;
  }
  if (lead > 0) line.erase(0, lead);
  if (line[0] == '0') return;
  if (charAt(line, 5) == ' ' || charAt(line, 6) == ' ') return;
  // The tag is longer than four characters (or four and ends the line): keep its first four.
  if (line.size() > 6) {
    const std::size_t blank = line.find(' ', 6);
    line.erase(6, blank == std::string::npos ? std::string::npos : blank - 6);
  }
  for (std::size_t k = 2; k < 6 && k < line.size(); ++k) line[k] = asciiUpper(line[k]);
}

void readLine(GedFileSlot& slot) {
  slot.currentLineOffset = slot.stream.offset();
  slot.lastReadDelivered = slot.stream.next(slot.currentLine);
  if (slot.lastReadDelivered) {
    slot.currentIsEndMark = false;
    normaliseLine(slot.currentLine);
  } else if (slot.stream.readFailed()) {
    slot.readError = true;
  }
  ++slot.lineNumber;
}

bool positionSlot(GedFileSlot& slot, const RecordPlace& place) {
  if (!slot.stream.seek(place.offset)) return false;
  slot.lineNumber = place.lineNumber;
  readLine(slot);
  return slot.lastReadDelivered;
}

bool checkReadError(Console& console, GedFileSlot& slot) {
  if (!slot.readError) return false;
  if (!slot.readErrorShown) {
    console.say("Error reading file %s\n", slot.displayName.c_str());
    slot.readErrorShown = true;
  }
  return true;
}

void rewindSlot(Console& console, GedFileSlot& slot) {
  slot.stream.rewind();
  slot.lineNumber = 0;
  slot.readError = false;
  slot.readErrorShown = false;
  for (;;) {
    readLine(slot);
    // A file that cannot even be read up to its first individual is of no use to any command.
    if (checkReadError(console, slot)) endProgram(1);
    if (atEndOfFile(slot) && !(slot.lastReadDelivered && slot.currentLine.starts_with("0 @I"))) {
      console.say("End-of-file encountered while searching for '0 @I'\n");
      console.say("This is probably not a GEDCOM file\n");
      endProgram(0);
    }
    if (slot.currentLine.starts_with("0 @I")) return;
  }
}

void reportUnexpectedEnd(Console& console, const GedFileSlot& slot) {
  console.say("\nUnexpected End-of-File found in file %s\n", slot.displayName.c_str());
}

}  // namespace tolven
