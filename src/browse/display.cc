#include "browse/display.h"

#include <string_view>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/text.h"
#include "engine/family_locator.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

constexpr const char* kNoDate = "__ ___ ____";
constexpr const char* kNoHusband = "H _____   _____________________";
constexpr const char* kNoWife = "W _____   _____________________";

// A member entry of the family display list: "H ", "W " or "C " and the member's identifier
// (and, once it is filled in, the name). Every other entry is a family's head line.
bool isMemberEntry(std::string_view entry) {
  return entry.size() >= 2 && entry[1] == ' ' &&
         (entry[0] == 'H' || entry[0] == 'W' || entry[0] == 'C');
}

bool isMember(std::string_view entry, char role) {
  return isMemberEntry(entry) && entry[0] == role;
}

// The family identifier of a FAMS or FAMC line: its text after "1 FAMS @" up to the next "@".
std::string familyReference(std::string_view line) {
  const std::string_view rest = fromChar(line, 9);
  return std::string(rest.substr(0, rest.find('@')));
}

// What the name pass learns about the display list: which entries are members, and their
// identifiers.
struct Members {
  std::vector<bool> isMember;
  std::vector<std::string> ids;
};

// Cuts each member entry at its pointer's closing "@" and notes its identifier.
Members prepareMembers(GedFileSlot& familyList) {
  Members members;
  for (std::size_t k = 0; k < familyList.lineCount; ++k) {
    std::string& entry = familyList.cells[k];
    const bool member = isMemberEntry(entry);
    if (member) {
      const std::size_t at = entry.find('@');
      if (at != std::string::npos) entry.resize(at);
    }
    members.isMember.push_back(member);
    members.ids.push_back(member ? entry.substr(2) : std::string());
  }
  return members;
}

// Fills in the names of the members from the individual records. Returns false when ESC
// stopped it.
bool fillInNames(Console& console, GedFileSlot& slot, GedFileSlot& familyList,
                 const Members& members, bool noteLinesRead) {
  std::vector<bool> named(familyList.lineCount, false);
  std::size_t waiting = 0;
  for (bool member : members.isMember) waiting += member ? 1 : 0;
  while (waiting > 0) {
    const bool atEnd = loadRecord(console, slot, noteLinesRead);
    if (checkAbort(console)) return false;
    if (atEnd) break;
    for (std::size_t k = 0; k < familyList.lineCount; ++k) {
      if (!members.isMember[k] || named[k] || members.ids[k] != slot.recordId) continue;
      // The name stands from the tenth column on, and always after at least one blank.
      std::string& entry = familyList.cells[k];
      entry.resize(entry.size() < 9 ? 9 : entry.size() + 1, ' ');
      entry += slot.personName;
      named[k] = true;
      --waiting;
    }
  }
  return true;
}

// Draws the display list: each family's head line in light cyan, its husband and wife on one
// line (grey templates where one is missing), its children two to a line; the individual
// `highlight` in yellow, every other member in light grey.
void drawList(Console& console, const GedFileSlot& slot, const GedFileSlot& familyList,
              const Members& members, const std::string& highlight) {
  auto colourOf = [&](std::size_t k) {
    return k < familyList.lineCount && members.isMember[k] && members.ids[k] == highlight
               ? kYellow
               : kLightGrey;
  };
  console.colour(kLightGreen);
  console.sayColoured("%s\n\r", slot.displayName.c_str());
  for (std::size_t k = 0; k < familyList.lineCount; ++k) {
    const std::string& entry = familyList.cells[k];
    if (!members.isMember[k]) {
      console.colour(kLightCyan);
      console.sayColoured("%s\n\r", entry.c_str());
      console.colour(colourOf(k + 1));
      if (isMember(familyList.line(k + 1), 'H')) {
        ++k;
        // At least one blank between the husband and the wife, however long his entry.
        console.sayColoured("%-34s ", familyList.cells[k].c_str());
      } else {
        console.colour(kLightGrey);
        console.sayColoured("%-34s ", kNoHusband);
      }
      console.colour(colourOf(k + 1));
      if (isMember(familyList.line(k + 1), 'W')) {
        ++k;
        console.sayColoured("%s", familyList.cells[k].c_str());
      } else {
        console.colour(kLightGrey);
        console.sayColoured("%s", kNoWife);
      }
      console.sayColoured("\n\r");
      continue;
    }
    console.colour(colourOf(k));
    console.sayColoured("  %-33s", entry.c_str() + 2);
    if (isMember(familyList.line(k + 1), 'C')) {
      ++k;
      console.colour(colourOf(k));
      console.sayColoured("  %-33s", familyList.cells[k].c_str() + 2);
    }
    console.sayColoured("\n\r");
  }
}

}  // namespace

int displayItem(Console& console, GedFileSlot& slot, GedFileSlot& familyList, std::string item,
                bool noteLinesRead, RecordValues& values) {
  if (item.size() < 2) {
    console.say("Item must have a number.  e.g. I123, F23\n");
    return 0;
  }
  if (item[1] < '0' || item[1] > '9') {
    console.say("Item must be a number.  e.g. I123, F46\n");
    return 0;
  }
  FamilySearch search;
  const std::size_t star = item.find('*');
  search.showProgress = star == std::string::npos;
  if (!search.showProgress) item.resize(star);
  // Blanks typed after the number are not part of it.
  while (item.size() > 1 && item.back() == ' ') item.pop_back();

  std::string birth = kNoDate;
  std::string death = kNoDate;
  std::string parentReference;
  std::vector<std::string> spouseReferences;
  const bool individual = item[0] == 'I';

  if (individual) {
    if (search.showProgress) console.say("   Finding the individual\n");
    for (;;) {
      const bool atEnd = loadRecord(console, slot, noteLinesRead);
      if (checkAbort(console)) return 0;
      if (atEnd) {
        console.say("%s - not found\n", item.c_str());
        return 0;
      }
      if (slot.recordId == item) break;
    }
    extractFields(slot, false, values);
    if (!slot.birthDate.empty()) birth = slot.birthDate;
    if (!slot.deathDate.empty()) death = slot.deathDate;
    for (std::size_t k = 0; k < slot.lineCount; ++k) {
      const std::string_view line = slot.line(k);
      if (line.starts_with("1 FAMS")) {
        std::string reference = familyReference(line);
        if (!reference.empty()) spouseReferences.push_back(std::move(reference));
      } else if (line.starts_with("1 FAMC")) {
        parentReference = familyReference(line);
      }
    }
    if (parentReference.empty() && spouseReferences.empty()) {
      console.say("This person is an orphan - No spouse, No parents\n");
      return 0;
    }
  } else {
    parentReference = item;
  }

  // The family in which the individual is a child first, then the families in which the
  // individual is a spouse, in the order of the record's lines.
  if (!locateFamily(console, slot, familyList, search, parentReference, true, noteLinesRead)) {
    return 0;
  }
  for (const std::string& reference : spouseReferences) {
    if (!locateFamily(console, slot, familyList, search, reference, false, noteLinesRead)) {
      return 0;
    }
  }

  rewindSlot(console, slot);
  if (search.showProgress) console.say("   Filling in individuals\n");
  const Members members = prepareMembers(familyList);
  if (!fillInNames(console, slot, familyList, members, noteLinesRead)) return 1;

  if (search.showProgress) console.clearScreen();
  drawList(console, slot, familyList, members, item);
  if (individual) {
    console.colour(kYellow);
    console.sayColoured("Birth =  %-24s  Death =  %s\n\r", birth.c_str(), death.c_str());
  }
  console.colour(kLightGrey);
  return 0;
}

}  // namespace tolven
