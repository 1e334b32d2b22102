#include "browse/display.h"

#include <optional>
#include <string_view>
#include <unordered_map>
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

// An item as the user types it after the command's letter: the kind letter (I an individual,
// F a family) and either the record's identifier as the file writes it ("IP12" for @P12@,
// "I12I" for @12I@, "IFATHER" for @FATHER@) or a number ("I12" for @I12@, or for @P12@ or
// @12@ where no @I12@ is there).
struct Item {
  std::string text;       ///< as typed (the command loop has upper-cased it)
  std::string_view bare;  ///< without its kind letter
  bool byNumber = false;  ///< `bare` is a number
  RecordNumber number = 0;
  RecordKind kind = RecordKind::kIndividual;
};

// True when the identifier `id` is `text` as the user typed it (the command loop upper-cases
// what is typed, the file may not).
bool sameIdentifier(std::string_view id, std::string_view text) {
  if (id.size() != text.size()) return false;
  for (std::size_t k = 0; k < id.size(); ++k) {
    if (asciiUpper(id[k]) != text[k]) return false;
  }
  return true;
}

enum class Found { kFound, kNotFound, kStopped };

// What a record of the item's kind is to the item: 1 its identifier is the item, 2 its
// identifier is the item without its kind letter, 3 its number is the item's number, 0 none.
int matchOf(const Record& record, const Item& item) {
  if (record.kind() != item.kind) return 0;
  if (sameIdentifier(record.id(), item.text)) return 1;
  if (sameIdentifier(record.id(), item.bare)) return 2;
  return item.byNumber && record.numbered() && record.number() == item.number ? 3 : 0;
}

// Looks for the item's record from where the slot stands (the first individual) to the end,
// and, for a family, among the records before the first individual: the record whose
// identifier is the item; else the first whose identifier is the item without its kind
// letter; else the first whose number is the item's number. One ESC check per record loaded.
// When found, the record is the slot's loaded record.
Found findItem(Console& console, GedFileSlot& slot, const Item& item, bool noteLinesRead) {
  std::optional<RecordPlace> candidate;  // the best one so far, and how it matched
  int candidateMatch = 4;
  // A walk over records; true when it found the item itself.
  auto look = [&](const RecordPlace& place) {
    const int match = matchOf(slot.record(), item);
    if (match == 1) return true;
    if (match != 0 && match < candidateMatch) {
      candidate = place;
      candidateMatch = match;
    }
    return false;
  };
  for (;;) {
    const RecordPlace place = nextRecordPlace(slot);
    const bool atEnd = loadRecord(console, slot, noteLinesRead);
    if (checkAbort(console)) return Found::kStopped;
    if (atEnd && checkReadError(console, slot)) return Found::kStopped;
    if (atEnd) break;
    if (look(place)) return Found::kFound;
  }
  if (item.kind == RecordKind::kFamily) {
    // Some programs write their families before the first individual: those come first in
    // the file, so that their candidates go before the others.
    bool stopped = false;
    const std::optional<RecordPlace> first =
        findBeforeFirstIndividual(console, slot, RecordKind::kFamily, stopped);
    if (stopped) return Found::kStopped;
    if (first) {
      if (!positionSlot(slot, *first)) {
        checkReadError(console, slot);
        return Found::kStopped;
      }
      const std::optional<RecordPlace> later = candidate;
      const int laterMatch = candidateMatch;
      candidate.reset();
      candidateMatch = 4;
      while (headLineKind(slot.currentLine()) != RecordKind::kIndividual) {
        const RecordPlace place = nextRecordPlace(slot);
        const bool atEnd = loadRecord(console, slot, noteLinesRead);
        if (checkAbort(console)) return Found::kStopped;
        if (atEnd && checkReadError(console, slot)) return Found::kStopped;
        if (atEnd) break;
        if (look(place)) return Found::kFound;
      }
      if (laterMatch < candidateMatch) {
        candidate = later;
        candidateMatch = laterMatch;
      }
    }
  }
  if (!candidate) return Found::kNotFound;
  if (positionSlot(slot, *candidate)) loadRecord(console, slot, noteLinesRead);
  return checkReadError(console, slot) ? Found::kStopped : Found::kFound;
}

// The family identifier of a FAMS or FAMC line: its text after "1 FAMS @" up to the next "@".
std::string familyReference(std::string_view line) {
  const std::string_view rest = textFrom(line, 8);
  return std::string(rest.substr(0, rest.find('@')));
}

// What the name pass learns about the display list: which entries are members, and their
// identifiers.
struct Members {
  std::vector<bool> isMember;
  std::vector<std::string> ids;
};

// Cuts each member entry at its pointer's closing "@" and notes its identifier.
Members prepareMembers(FamilyList& familyList) {
  Members members;
  for (std::string& entry : familyList) {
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

// Fills in the names of the members from the individual records. Each record is looked up
// among the identifiers still waiting for a name: the first record of an identifier names
// every entry of it. Returns false when ESC stopped it.
bool fillInNames(Console& console, GedFileSlot& slot, FamilyList& familyList,
                 const Members& members, bool noteLinesRead) {
  // The waiting entries of each identifier: its last entry, and from each entry the one
  // before it of the same identifier.
  constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  std::unordered_map<std::string_view, std::size_t> lastEntry;
  std::vector<std::size_t> entryBefore(members.ids.size(), kNoEntry);
  lastEntry.reserve(members.ids.size());
  std::size_t waiting = 0;
  for (std::size_t k = 0; k < members.ids.size(); ++k) {
    if (!members.isMember[k]) continue;
    const auto [at, added] = lastEntry.try_emplace(members.ids[k], k);
    if (!added) {
      entryBefore[k] = at->second;
      at->second = k;
    }
    ++waiting;
  }
  while (waiting > 0) {
    const bool atEnd = loadRecord(console, slot, noteLinesRead);
    if (checkAbort(console)) return false;
    // A read error leaves the names unknown: nothing is shown, as after ESC.
    if (atEnd && checkReadError(console, slot)) return false;
    if (atEnd) break;
    const Record& record = slot.record();
    if (record.kind() != RecordKind::kIndividual) continue;
    const auto found = lastEntry.find(record.id());
    if (found == lastEntry.end()) continue;
    for (std::size_t k = found->second; k != kNoEntry; k = entryBefore[k]) {
      // The name stands from the tenth column on, and always after at least one blank.
      std::string& entry = familyList[k];
      entry.resize(entry.size() < 9 ? 9 : entry.size() + 1, ' ');
      entry += record.personName();
      --waiting;
    }
    lastEntry.erase(found);
  }
  return true;
}

// Where each character of `text` begins: every character of UTF-8 text (the names and places
// of many files are UTF-8), or every byte of any other text. One character takes one column.
std::vector<std::size_t> characterStarts(std::string_view text) {
  std::vector<std::size_t> starts;
  std::size_t k = 0;
  while (k < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    const std::size_t length = c < 0x80                ? 1
                               : c >= 0xC2 && c < 0xE0 ? 2
                               : c >= 0xE0 && c < 0xF0 ? 3
                               : c >= 0xF0 && c < 0xF5 ? 4
                                                       : 0;
    bool valid = length != 0 && k + length <= text.size();
    for (std::size_t j = 1; valid && j < length; ++j) {
      valid = (static_cast<unsigned char>(text[k + j]) & 0xC0) == 0x80;
    }
    if (!valid) {
      starts.resize(text.size());
      for (std::size_t j = 0; j < text.size(); ++j) starts[j] = j;
      return starts;
    }
    starts.push_back(k);
    k += length;
  }
  return starts;
}

// The columns that `text` takes on the screen.
std::size_t screenWidth(std::string_view text) {
  return characterStarts(text).size();
}

// `text` filled with blanks to `width` columns (never cut).
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  const std::size_t shown = screenWidth(text);
  if (shown < width) out.append(width - shown, ' ');
  return out;
}

constexpr std::size_t kScreenColumns = 80;
/// Columns before the wife on the couple line, and before a marriage place after its date.
constexpr std::size_t kSecondColumn = 35;
constexpr std::size_t kChildColumns = 33;  ///< columns of a child after its two blanks

// Writes a family's head line; a marriage place too long for the screen goes on over further
// lines in the place's column, broken at blanks.
void writeHeadLine(Console& console, std::string_view line) {
  std::size_t room = kScreenColumns;
  for (;;) {
    const std::vector<std::size_t> starts = characterStarts(line);
    if (starts.size() <= room) break;
    // Break at the last blank that leaves the piece within the room, else within a word.
    const std::size_t limit = starts[room];
    std::size_t cut = line.substr(0, limit + 1).rfind(' ');
    if (cut == std::string_view::npos || cut <= line.find_first_not_of(' ')) cut = limit;
    std::string_view piece = line.substr(0, cut);
    while (piece.ends_with(' ')) piece.remove_suffix(1);
    console.sayColoured<"%s\n\r">(std::string(piece).c_str());
    line.remove_prefix(cut);
    while (line.starts_with(' ')) line.remove_prefix(1);
    if (line.empty()) return;
    console.sayColoured<"%s">(std::string(kSecondColumn, ' ').c_str());
    room = kScreenColumns - kSecondColumn;
  }
  console.sayColoured<"%s\n\r">(std::string(line).c_str());
}

// Draws the display list: each family's head line in light cyan, its husband and wife on one
// line (grey templates where one is missing), its children two to a line; the individual
// `highlight` in yellow, every other member in light grey. An entry too long for its column
// keeps its whole text: what would stand beside it moves to the next line instead, so that
// the columns stay in line and no name is broken at the edge of the screen.
void drawList(Console& console, const GedFileSlot& slot, const FamilyList& familyList,
              const Members& members, const std::string& highlight) {
  // An entry of the list, or an empty text past its end.
  auto entryAt = [&](std::size_t k) {
    return k < familyList.size() ? std::string_view(familyList[k]) : std::string_view();
  };
  auto colourOf = [&](std::size_t k) {
    return k < familyList.size() && members.isMember[k] && members.ids[k] == highlight ? kYellow
                                                                                       : kLightGrey;
  };
  console.colour(kLightGreen);
  console.sayColoured<"%s\n\r">(slot.displayName.c_str());
  for (std::size_t k = 0; k < familyList.size(); ++k) {
    const std::string_view entry = familyList[k];
    if (!members.isMember[k]) {
      console.colour(kLightCyan);
      writeHeadLine(console, entry);

      std::string husband = kNoHusband;
      console.colour(kLightGrey);
      if (isMember(entryAt(k + 1), 'H')) {
        console.colour(colourOf(++k));
        husband = familyList[k];
      }
      const bool husbandFits = screenWidth(husband) < kSecondColumn;
      console.sayColoured<"%s">(husbandFits ? padded(husband, kSecondColumn).c_str()
                                            : husband.c_str());

      std::string wife = kNoWife;
      console.colour(kLightGrey);
      if (isMember(entryAt(k + 1), 'W')) {
        console.colour(colourOf(++k));
        wife = familyList[k];
      }
      if (!husbandFits) {
        const bool wifeFits = kSecondColumn + screenWidth(wife) <= kScreenColumns;
        console.sayColoured<"\n\r%s">(wifeFits ? std::string(kSecondColumn, ' ').c_str() : "");
      }
      console.sayColoured<"%s\n\r">(wife.c_str());
      continue;
    }
    const std::string_view first = entry.substr(2);
    console.colour(colourOf(k));
    console.sayColoured<"  %s">(padded(first, kChildColumns).c_str());
    const std::string_view next = entryAt(k + 1);
    if (isMember(next, 'C') && screenWidth(first) <= kChildColumns &&
        2 + kChildColumns + 2 + screenWidth(next.substr(2)) <= kScreenColumns) {
      console.colour(colourOf(++k));
      console.sayColoured<"  %s">(padded(next.substr(2), kChildColumns).c_str());
    }
    console.sayColoured("\n\r");
  }
}

}  // namespace

int displayItem(Console& console, GedFileSlot& slot, std::string typed, bool noteLinesRead) {
  if (typed.size() < 2) {
    console.say("Item must have a number.  e.g. I123, F23\n");
    return 0;
  }
  // An item whose second character is no digit names a record by its identifier; where no
  // record has it, it is taken for a number that is not one.
  const bool numbered = typed[1] >= '0' && typed[1] <= '9';
  auto notANumber = [&console]() { console.say("Item must be a number.  e.g. I123, F46\n"); };
  FamilySearch search;
  const std::size_t star = typed.find('*');
  search.showProgress = star == std::string::npos;
  if (!search.showProgress) typed.resize(star);
  // Blanks typed after the number are not part of it.
  while (typed.size() > 1 && typed.back() == ' ') typed.pop_back();
  if (!numbered && typed.size() < 2) {
    notANumber();
    return 0;
  }
  Item item;
  item.text = std::move(typed);
  item.bare = std::string_view(item.text).substr(1);
  item.byNumber = item.bare.find_first_not_of("0123456789") == std::string_view::npos;
  item.number = readDigits(item.bare);
  const bool individual = item.text[0] == 'I';
  item.kind = individual ? RecordKind::kIndividual : RecordKind::kFamily;

  std::string birth = kNoDate;
  std::string death = kNoDate;
  std::string parentReference;
  std::vector<std::string> spouseReferences;
  std::string highlight = item.text;
  FamilyList familyList;

  if (individual) {
    if (numbered && search.showProgress) console.say("   Finding the individual\n");
    const Found found = findItem(console, slot, item, noteLinesRead);
    if (found == Found::kStopped) return 0;
    if (found == Found::kNotFound) {
      if (numbered) {
        console.say<"%s - not found\n">(item.text.c_str());
      } else {
        notANumber();
      }
      return 0;
    }
    if (!numbered && search.showProgress) console.say("   Finding the individual\n");
    const Record& record = slot.record();
    highlight = record.id();
    const RecordValues values = extractFields(record, false);
    if (!values.birthDate.empty()) birth = values.birthDate;
    if (!values.deathDate.empty()) death = values.deathDate;
    for (std::size_t k = 0; k < record.lineCount(); ++k) {
      const std::string_view line = record.line(k);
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
  } else {
    auto locating = [&]() {
      if (search.showProgress) console.say<"   Locating family %s\n">(item.text.c_str());
    };
    if (numbered) locating();
    const Found found = findItem(console, slot, item, noteLinesRead);
    if (found == Found::kStopped) return 0;
    if (found == Found::kNotFound) {
      if (numbered) {
        console.say<"@%s@ - not found\n">(item.text.c_str());
      } else {
        notANumber();
      }
      return 0;
    }
    if (!numbered) locating();
    addFamily(slot.record(), familyList);
  }

  rewindSlot(console, slot);
  if (search.showProgress) console.say("   Filling in individuals\n");
  const Members members = prepareMembers(familyList);
  if (!fillInNames(console, slot, familyList, members, noteLinesRead)) return 1;

  if (search.showProgress) console.clearScreen();
  drawList(console, slot, familyList, members, highlight);
  if (individual) {
    console.colour(kYellow);
    console.sayColoured<"Birth =  %-24s  Death =  %s\n\r">(birth.c_str(), death.c_str());
  }
  console.colour(kLightGrey);
  return 0;
}

}  // namespace tolven
