#include "engine/family_locator.h"

#include <limits>
#include <optional>
#include <string>

#include "base/abort.h"
#include "base/console.h"
#include "base/format.h"
#include "base/text.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

enum class Looked { kFound, kNotFound, kStopped };

// Looks for the family among the records before the first individual, from the first family
// there up to the first individual.
Looked lookBeforeIndividuals(Console& console, GedFileSlot& slot, const std::string& key,
                             bool noteLinesRead) {
  bool stopped = false;
  const std::optional<RecordPlace> first =
      findBeforeFirstIndividual(console, slot, RecordKind::kFamily, stopped);
  if (stopped) return Looked::kStopped;
  if (!first) return Looked::kNotFound;
  if (!positionSlot(slot, *first)) {
    checkReadError(console, slot);
    return Looked::kStopped;
  }
  while (headLineKind(slot.currentLine()) != RecordKind::kIndividual) {
    const bool atEnd = loadRecord(console, slot, noteLinesRead);
    if (checkAbort(console)) return Looked::kStopped;
    if (atEnd) return checkReadError(console, slot) ? Looked::kStopped : Looked::kNotFound;
    if (contains(slot.record().line(0), key)) return Looked::kFound;
  }
  return Looked::kNotFound;
}

}  // namespace

void addFamily(const Record& family, FamilyList& familyList) {
  const std::size_t headIndex = familyList.size();
  familyList.push_back(strFormat<"%-9s">(family.id().c_str()));

  std::string marriage;
  bool marriageShown = false;
  for (std::size_t k = 0; k < family.lineCount(); ++k) {
    const std::string_view cell = family.line(k);
    if (contains(cell, "1 HUSB")) {
      familyList.push_back("H " + std::string(textFrom(cell, 8)));
    } else if (contains(cell, "1 WIFE")) {
      familyList.push_back("W " + std::string(textFrom(cell, 8)));
    } else if (contains(cell, "1 CHIL")) {
      familyList.push_back("C " + std::string(textFrom(cell, 8)));
    }
    if (!contains(cell, "1 MARR")) continue;
    // The date and the place stand directly under the marriage line, the date first. Only the
    // first marriage event that has either counts: files that hold several versions of the
    // event list the preferred one first.
    std::size_t at = k;
    std::string found;
    if (contains(family.line(at + 1), "2 DATE")) {
      found = strFormat<"%-26s">(std::string(textFrom(family.line(at + 1), 7)).c_str());
      ++at;
    }
    if (contains(family.line(at + 1), "2 PLAC")) {
      found += textFrom(family.line(at + 1), 7);
      ++at;
    }
    k = at;
    if (!marriageShown && !found.empty()) {
      marriage = std::move(found);
      marriageShown = true;
    }
  }
  familyList[headIndex] += marriage;
}

bool locateFamily(Console& console, GedFileSlot& slot, FamilyList& familyList, FamilySearch& search,
                  std::string_view familyId, bool startNewList, bool noteLinesRead) {
  const std::string key = "@" + std::string(familyId) + "@";
  if (startNewList) {
    familyList.clear();
    search.lastFamilyNumber = 0;
  }
  if (familyId.empty()) return true;
  if (search.showProgress) console.say<"   Locating family %s\n">(std::string(familyId).c_str());

  const RecordNumber number = readNumber(textFrom(familyId, 1));
  bool fromTheTop = number < search.lastFamilyNumber;
  if (fromTheTop) rewindSlot(console, slot);
  search.lastFamilyNumber = number;

  for (;;) {
    const bool atEnd = loadRecord(console, slot, noteLinesRead);
    if (checkAbort(console)) {
      return false;
    }
    if (contains(slot.record().line(0), key)) break;
    if (atEnd && checkReadError(console, slot)) return false;
    if (atEnd) {
      // A file whose families are not in number order may hold this one behind the place
      // where the search began: look once more from the top before giving up.
      if (!fromTheTop) {
        fromTheTop = true;
        rewindSlot(console, slot);
        continue;
      }
      const Looked before = lookBeforeIndividuals(console, slot, key, noteLinesRead);
      if (before == Looked::kStopped) return false;
      if (before == Looked::kFound) break;
      console.say<"%s - not found\n">(key.c_str());
      return false;
    }
  }
  addFamily(slot.record(), familyList);
  return true;
}

}  // namespace tolven
