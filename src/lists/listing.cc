#include "lists/listing.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstring>
#include <ctime>

#include "base/abort.h"
#include "base/console.h"
#include "base/format.h"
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
  // Every mark holds a "!".
  if (line.find('!') == std::string_view::npos) return false;
  for (std::string_view mark : kEventMarks) {
    if (contains(line, mark)) return true;
  }
  return false;
}

// A line of the record without its level, tag and the blank after the tag.
void writeLineText(OutputFile& file, std::string_view line) {
  file.write(textFrom(line, 7));
  file.write("\n");
}

// The notes or sources of the loaded record: the record's number and name once, above its first
// listed line; each listed line followed by its level-2 lines unless the style is PAF.
void writeListedLines(const Record& record, Listing listing, bool withContinuations,
                      TextFinder& marks, OutputFile& file) {
  // A record without a "!" has no marked note: looked for in the reader's buffer, once for many
  // records. A note line is told by its first characters, at less cost line by line.
  if (listing == Listing::kSources && !record.contains(marks)) return;
  bool firstLine = true;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    if (!isListedLine(record.line(k), listing)) continue;
    if (firstLine) {
      file.print<"\n%5" PRIu64 "  %s\n">(record.number(), record.personName().c_str());
      firstLine = false;
    }
    writeLineText(file, record.line(k));
    if (!withContinuations) continue;
    while (charAt(record.line(k + 1), 0) == '2') writeLineText(file, record.line(++k));
  }
}

// The line of the names or REFN listing for the loaded individual: its number, the surname and
// the given names in columns of 16 and 22 bytes, and `value` (the birth date or the REFN).
void writeNameLine(const Record& record, std::string_view value, OutputFile& file) {
  const NameViews name = nameViews(record.personName());
  file.print<"%5" PRIu64 " %-16s %-22s %s\n">(record.number(), name.surname, name.givenNames,
                                              value);
}

// The identifier of the individual being listed, on one screen line that each identifier
// overwrites: drawn only for a person watching, and at most once a second (a terminal would
// otherwise be sent every identifier of the file, megabytes of them for a large one).
class Progress {
 public:
  explicit Progress(Console& console) : console_(console) {}

  void show(const std::string& recordId) {
    if (!console_.interactive()) return;
    const std::time_t now = console_.now();
    if (shown_ && now == shownAt_) return;
    console_.say<"%s\r">(recordId.c_str());
    console_.flush();
    shown_ = true;
    shownAt_ = now;
  }

 private:
  Console& console_;
  bool shown_ = false;
  std::time_t shownAt_ = 0;
};

}  // namespace

NameViews nameViews(std::string_view personName) {
  const std::size_t slash = personName.find('/');
  if (slash == std::string_view::npos) return {{}, personName};
  const std::string_view rest = personName.substr(slash + 1);
  const std::size_t closing = rest.find('/');
  auto part = [](std::string_view text) -> std::string_view {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "???";
    // Trimmed at its end as trimTrailing trims a text.
    text.remove_prefix(first);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.remove_suffix(1);
    return text.empty() ? " " : text;
  };
  return {part(rest.substr(0, closing)), part(personName.substr(0, slash))};
}

NameParts splitName(std::string_view personName) {
  const NameViews views = nameViews(personName);
  return {std::string(views.surname), std::string(views.givenNames)};
}

void listingCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                    DestinationStyle destinationStyle) {
  Listing listing = Listing::kNames;
  if (!askListing(console, noteLinesRead, listing)) return;
  console.say<"List %s in %s\n">(listedItems(listing), slot.displayName.c_str());

  rewindSlot(console, slot);
  OutputFile file;
  if (!file.create(console, "tlv.lst", "TLV.LST")) return;
  // Only the REFN listing shows the reference numbers: the others spare the loader their search.
  struct RefnSearch {
    GedFileSlot& slot;
    ~RefnSearch() { slot.findRefn = true; }
  } refnSearch{slot};
  slot.findRefn = listing == Listing::kRefn;
  const bool withContinuations = destinationStyle != kPafStyle;
  TextFinder marks{std::string("!")};
  TextFinder births{std::string("1 BIRT")};
  Progress progress(console);
  for (;;) {
    if (checkAbort(console)) break;
    if (loadRecord(console, slot, noteLinesRead)) {
      if (checkReadError(console, slot)) break;
      reportUnexpectedEnd(console, slot);
      console.say<"%s\n">("We found the EOF before finding the families");
      break;
    }
    const Record& record = slot.record();
    if (record.kind() == RecordKind::kFamily) break;
    if (record.kind() == RecordKind::kIndividual) progress.show(record.id());

    // Only the names listing shows a field that extraction fills: the birth date, found here.
    switch (listing) {
      case Listing::kNames:
        writeNameLine(record, birthDateOf(record, births), file);
        break;
      case Listing::kRefn:
        writeNameLine(record, record.refn(), file);
        break;
      case Listing::kNotes:
      case Listing::kSources:
        writeListedLines(record, listing, withContinuations, marks, file);
        break;
    }
    if (file.failed()) break;
  }
  if (!file.close(console)) return;
  if (checkReadError(console, slot)) return;
  console.say("Output is in file TLV.LST\n");
}

}  // namespace tolven
