#include "engine/loader.h"

#include <limits>

#include "shell/session.h"

namespace tolven {

namespace {

void putEndMark(GedFileSlot& slot) {
  slot.currentLine.assign(kEndMarkLine);
  slot.currentIsEndMark = true;
}

// Reads the next line; a file that ends without its trailer ends as if the trailer stood there.
void readNext(GedFileSlot& slot) {
  readLine(slot);
  if (!slot.lastReadDelivered) putEndMark(slot);
}

[[noreturn]] void recordTooLong(Session& session, const GedFileSlot& slot) {
  session.say("File %s - more than %d lines\n", slot.displayName.c_str(), kMaxRecordLines);
  for (std::size_t k = 0; k < 20; ++k) session.say("%s\n", slot.cells[k].c_str());
  endProgram(1);
}

}  // namespace

bool loadRecord(Session& session, GedFileSlot& slot) {
  slot.refn.clear();
  slot.personName.clear();
  slot.birthDate.clear();
  slot.deathDate.clear();
  slot.marriageDate.clear();
  session.values.birthYear = session.values.deathYear = session.values.marriageYear = 0;

  RecordBuffer& cells = slot.cells;
  for (std::size_t i = 0;; ++i) {
    if (i == static_cast<std::size_t>(kMaxRecordLines)) recordTooLong(session, slot);
    cells[i] = slot.currentLine;
    if (i == 0) slot.atEndMark = slot.currentIsEndMark;
    cells[i + 1].clear();

    readNext(slot);
    if (contains(slot.currentLine, " REFN ")) slot.refn.assign(fromChar(slot.currentLine, 8));
    // Level-1 notes and their continuation lines are left out when NOTE lines are ignored.
    while (!session.noteLinesRead && beginsWith(slot.currentLine, "1 NOTE ")) {
      do {
        readNext(slot);
      } while (contains(slot.currentLine, " CONT "));
    }
    if (slot.currentLine.empty()) {
      session.say("Unexpected Null line at line %llu in File %s\n",
                  static_cast<unsigned long long>(slot.lineNumber), slot.displayName.c_str());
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
  if (beginsWith(slot.recordId, "I")) slot.personName.assign(fromChar(cells[1], 8));
  return slot.atEndMark;
}

}  // namespace tolven
