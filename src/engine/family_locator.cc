#include "engine/family_locator.h"

#include <limits>
#include <string>

#include "base/abort.h"
#include "base/console.h"
#include "base/text.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

void startList(GedFileSlot& familyList) {
  for (std::string& cell : familyList.cells.cells) cell.clear();
  familyList.lineCount = 0;
}

// Adds the head line and the member lines of the family record loaded in `slot`.
void addFamily(const GedFileSlot& slot, GedFileSlot& familyList) {
  std::string head = strFormat("%-9s", slot.recordId.c_str());
  const std::size_t headIndex = familyList.lineCount;
  addFamilyListLine(familyList, std::move(head));

  std::string marriage;
  bool marriageShown = false;
  for (std::size_t k = 0; k < slot.lineCount; ++k) {
    const std::string_view cell = slot.line(k);
    if (contains(cell, "1 HUSB")) {
      addFamilyListLine(familyList, "H " + std::string(fromChar(cell, 9)));
    } else if (contains(cell, "1 WIFE")) {
      addFamilyListLine(familyList, "W " + std::string(fromChar(cell, 9)));
    } else if (contains(cell, "1 CHIL")) {
      addFamilyListLine(familyList, "C " + std::string(fromChar(cell, 9)));
    }
    if (!contains(cell, "1 MARR")) continue;
    // The date and the place stand directly under the marriage line, the date first. Only the
    // first marriage event that has either counts: files that hold several versions of the
    // event list the preferred one first.
    std::size_t at = k;
    std::string found;
    if (contains(slot.line(at + 1), "2 DATE")) {
      found = strFormat("%-26s", std::string(fromChar(slot.line(at + 1), 8)).c_str());
      ++at;
    }
    if (contains(slot.line(at + 1), "2 PLAC")) {
      found += fromChar(slot.line(at + 1), 8);
      ++at;
    }
    k = at;
    if (!marriageShown && !found.empty()) {
      marriage = std::move(found);
      marriageShown = true;
    }
  }
  familyList.cells[headIndex] += marriage;
}

}  // namespace

void addFamilyListLine(GedFileSlot& familyList, std::string line) {
  RecordBuffer& buffer = familyList.cells;
  const std::size_t k = familyList.lineCount;
  // One empty cell always follows the last line of the list.
  if (buffer.cells.size() < k + 2) {
    buffer.cells.resize(k + 2);
    buffer.lineCells = buffer.cells.size() - 1;
  }
  buffer.cells[k] = std::move(line);
  buffer.cells[k + 1].clear();
  familyList.lineCount = k + 1;
}

bool locateFamily(Console& console, GedFileSlot& slot, GedFileSlot& familyList,
                  FamilySearch& search, std::string_view familyId, bool startNewList,
                  bool noteLinesRead) {
  const std::string key = "@" + std::string(familyId) + "@";
  if (startNewList) {
    startList(familyList);
    search.lastFamilyNumber = 0;
  }
  if (familyId.empty()) return true;
  if (search.showProgress) console.say("   Locating family %s\n", std::string(familyId).c_str());

  const RecordNumber number = readNumber(fromChar(familyId, 2));
  bool fromTheTop = number < search.lastFamilyNumber;
  if (fromTheTop) rewindSlot(console, slot);
  search.lastFamilyNumber = number;

  for (;;) {
    const bool atEnd = loadRecord(console, slot, noteLinesRead);
    if (checkAbort(console)) {
      // Whoever walks this slot stops here.
      slot.atEndMark = true;
      slot.recordNumber = std::numeric_limits<RecordNumber>::max();
      return false;
    }
    if (contains(slot.line(0), key)) break;
    if (atEnd && checkReadError(console, slot)) return false;
    if (atEnd) {
      // A file whose families are not in number order may hold this one behind the place
      // where the search began: look once more from the top before giving up.
      if (!fromTheTop) {
        fromTheTop = true;
        rewindSlot(console, slot);
        continue;
      }
      console.say("%s - not found\n", key.c_str());
      return false;
    }
  }
  addFamily(slot, familyList);
  return true;
}

}  // namespace tolven
