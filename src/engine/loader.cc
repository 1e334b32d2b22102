#include "engine/loader.h"

#include <cinttypes>
#include <limits>

#include "base/console.h"
#include "base/program_exit.h"
#include "base/text.h"
#include "engine/slot.h"

namespace tolven {

namespace {

void putEndMark(GedFileSlot& slot) {
  slot.currentLine.assign(kEndMarkLine);
  slot.currentIsEndMark = true;
}

// Reads the next line; a file that ends without its trailer ends as if the trailer stood there,
// and so does a file whose reading fails (said at once, and left on the slot).
void readNext(Console& console, GedFileSlot& slot) {
  readLine(slot);
  if (slot.lastReadDelivered) return;
  checkReadError(console, slot);
  putEndMark(slot);
}

[[noreturn]] void recordTooLong(Console& console, const GedFileSlot& slot) {
  console.say("File %s - more than %d lines\n", slot.displayName.c_str(), kMaxRecordLines);
  for (std::size_t k = 0; k < 20; ++k) console.say("%s\n", slot.cells[k].c_str());
  endProgram(1);
}

}  // namespace

bool loadRecord(Console& console, GedFileSlot& slot, bool noteLinesRead) {
  slot.refn.clear();
  slot.personName.clear();
  slot.birthDate.clear();
  slot.deathDate.clear();
  slot.marriageDate.clear();

  RecordBuffer& cells = slot.cells;
  for (std::size_t i = 0;; ++i) {
    if (i == static_cast<std::size_t>(kMaxRecordLines)) recordTooLong(console, slot);
    cells[i] = slot.currentLine;
    if (i == 0) slot.atEndMark = slot.currentIsEndMark;
    cells[i + 1].clear();
    slot.lineCount = i + 1;

    readNext(console, slot);
    if (contains(slot.currentLine, " REFN ")) slot.refn.assign(fromChar(slot.currentLine, 8));
    // Level-1 notes and their continuation lines are left out when NOTE lines are ignored.
    while (!noteLinesRead && slot.currentLine.starts_with("1 NOTE ")) {
      do {
        readNext(console, slot);
      } while (contains(slot.currentLine, " CONT "));
    }
    if (slot.currentLine.empty()) {
      console.say("Unexpected Null line at line %" PRIu64 " in File %s\n", slot.lineNumber,
                  slot.displayName.c_str());
    }
    if (slot.currentLine.empty() || slot.currentLine == "0 TRLR") putEndMark(slot);
    if (charAt(slot.currentLine, 2) == '@') break;
  }

  const std::string& head = cells[0];
  const std::size_t idStart = std::min<std::size_t>(3, head.size());
  const std::size_t at = head.find('@', idStart);
  slot.recordId.assign(head, idStart, at == std::string::npos ? std::string::npos : at - idStart);
  slot.recordNumber = slot.atEndMark ? std::numeric_limits<RecordNumber>::max()
                                     : readNumber(fromChar(slot.recordId, 2));
  if (slot.recordId.starts_with("I")) slot.personName.assign(fromChar(cells[1], 8));
  return slot.atEndMark;
}

}  // namespace tolven
