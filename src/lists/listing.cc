#include "lists/listing.h"

#include <cinttypes>
#include <ctime>

#include "base/abort.h"
#include "base/console.h"
#include "base/output_file.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

enum class Listing { kNames, kNotes, kSources, kRefn };

// The marks that a PAF note of an event carries ("1 NOTE !BIRTH: Parish register"); the blank
// in front of the "!" belongs to the mark.
constexpr std::string_view kEventMarks[] = {" !MARR", " !DEAT", " !BIRT", " !CHR", " !BAP"};

// Shows the menu until a listing is chosen; false when the answer ends the command.
bool askListing(Console& console, bool noteLinesRead, Listing& listing) {
  std::string answer;
  for (;;) {
    console.say("\nListing types available:\n");
    console.say("   1 - Names\n");
    if (noteLinesRead) console.say("   2 - Notes\n");
    console.say("   3 - Sources\n");
    console.say("   4 - REFN numbers\n\n");
    console.say("Enter Code number: ");
    console.ask(answer);
    switch (charAt(answer, 0)) {
      case '\0':
      case '0':
        return false;
      case '1':
        listing = Listing::kNames;
        return true;
      case '2':
        if (!noteLinesRead) break;
        listing = Listing::kNotes;
        return true;
      case '3':
        listing = Listing::kSources;
        return true;
      case '4':
        listing = Listing::kRefn;
        return true;
      default:
        break;
    }
  }
}

// What the listing lists, as the screen names it.
const char* listedItems(Listing listing) {
  switch (listing) {
    case Listing::kNames:
      return "names";
    case Listing::kNotes:
      return "notes";
    case Listing::kSources:
      return "sources";
    case Listing::kRefn:
      return "REFN numbers";
  }
  return "";
}

bool isListedLine(std::string_view line, Listing listing) {
  if (listing == Listing::kNotes) return line.starts_with("1 NOTE ");
  for (std::string_view mark : kEventMarks) {
    if (contains(line, mark)) return true;
  }
  return false;
}

// A line of the record without its level, tag and the blank after the tag.
void writeLineText(OutputFile& file, std::string_view line) {
  file.write(fromChar(line, 8));
  file.write("\n");
}

// The notes or sources of the loaded record: the record's number and name once, above its first
// listed line; each listed line followed by its level-2 lines unless the style is PAF.
void writeListedLines(const GedFileSlot& slot, Listing listing, bool withContinuations,
                      OutputFile& file) {
  bool firstLine = true;
  for (std::size_t k = 0; k < slot.lineCount; ++k) {
    if (!isListedLine(slot.line(k), listing)) continue;
    if (firstLine) {
      file.print("\n%5" PRIu64 "  %s\n", slot.recordNumber, slot.personName.c_str());
      firstLine = false;
    }
    writeLineText(file, slot.line(k));
    if (!withContinuations) continue;
    while (charAt(slot.line(k + 1), 0) == '2') writeLineText(file, slot.line(++k));
  }
}

// The identifier of each individual as it is listed, on one screen line that each identifier
// overwrites; drawn only for a person watching, and sent to the screen once a second.
class Progress {
 public:
  explicit Progress(Console& console) : console_(console) {}

  void show(const std::string& recordId) {
    if (!console_.interactive()) return;
    console_.say("%s\r", recordId.c_str());
    const std::time_t now = console_.now();
    if (now != shownAt_) {
      console_.flush();
      shownAt_ = now;
    }
  }

 private:
  Console& console_;
  std::time_t shownAt_ = 0;
};

}  // namespace

NameParts splitName(std::string_view personName) {
  NameParts parts;
  const std::size_t slash = personName.find('/');
  if (slash == std::string_view::npos) {
    parts.givenNames.assign(personName);
    return parts;
  }
  const std::string_view rest = personName.substr(slash + 1);
  const std::size_t closing = rest.find('/');
  auto part = [](std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string("???");
    std::string trimmed(text.substr(first));
    trimTrailing(trimmed);
    return trimmed;
  };
  parts.givenNames = part(personName.substr(0, slash));
  parts.surname = part(rest.substr(0, closing));
  return parts;
}

void listingCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                    DestinationStyle destinationStyle) {
  Listing listing = Listing::kNames;
  if (!askListing(console, noteLinesRead, listing)) return;
  console.say("List %s in %s\n", listedItems(listing), slot.displayName.c_str());

  rewindSlot(console, slot);
  OutputFile file;
  if (!file.create(console, "tlv.lst", "TLV.LST")) return;
  const bool withContinuations = destinationStyle != kPafStyle;
  RecordValues values;
  Progress progress(console);
  for (;;) {
    if (checkAbort(console)) break;
    if (loadRecord(console, slot, noteLinesRead)) {
      if (checkReadError(console, slot)) break;
      reportUnexpectedEnd(console, slot);
      console.say("%s\n", "We found the EOF before finding the families");
      break;
    }
    const char kind = charAt(slot.recordId, 0);
    if (kind == 'F') break;
    if (kind == 'I') progress.show(slot.recordId);

    const NameParts name = splitName(slot.personName);
    extractFields(slot, false, values);
    switch (listing) {
      case Listing::kNames:
      case Listing::kRefn:
        file.print("%5" PRIu64 " %-16s %-22s %s\n", slot.recordNumber, name.surname.c_str(),
                   name.givenNames.c_str(),
                   (listing == Listing::kNames ? slot.birthDate : slot.refn).c_str());
        break;
      case Listing::kNotes:
      case Listing::kSources:
        writeListedLines(slot, listing, withContinuations, file);
        break;
    }
    if (file.failed()) break;
  }
  if (!file.close(console)) return;
  if (checkReadError(console, slot)) return;
  console.say("Output is in file TLV.LST\n");
}

}  // namespace tolven
