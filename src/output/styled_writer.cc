#include "output/styled_writer.h"

#include <cinttypes>
#include <cstring>

#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/slot.h"

namespace tolven {

namespace {

// A PAF note line may be at most this long; a longer one takes the two-line form.
constexpr std::size_t kNoteLimit = 87;

// Brother's Keeper: a PAF event note ("1 NOTE !BIRTH: ...") becomes the event again.
struct EventNote {
  std::string_view marker;
  std::string_view eventLine;  // written before the line; empty for none
  std::size_t cut;             // where the note's text begins (the blank after the colon)
  std::string_view head;       // the line's new first seven characters; empty keeps them
};

constexpr EventNote kEventNotes[] = {
    {" !BIRTH", "1 BIRT\n", 14, "2 SOUR "}, {" !CHRISTENING", "1 CHR\n", 20, ""},
    {" !DEATH", "1 DEAT\n", 14, "2 SOUR "}, {" !BURIAL", "1 BURI\n", 15, "2 SOUR "},
    {" !OCCUPATION", "", 19, "1 OCCU "},
};

// The tags that the writer's rules look for anywhere in a line ("1 FAM", "2 SOUR", ...), all
// found in one look at the line: a bit for each.
enum Tag : unsigned {
  kFam = 1u << 0,
  kBirt = 1u << 1,
  kDeat = 1u << 2,
  kBuri = 1u << 3,
  kBap = 1u << 4,
  kChr = 1u << 5,
  kOccu = 1u << 6,
  kHusb = 1u << 7,
  kWife = 1u << 8,
  kChil = 1u << 9,
  kSour = 1u << 10,  // "2 SOUR"
};

// True when `text` begins with the literal `prefix` (compared in place, its length known).
template <std::size_t N>
bool beginsWith(std::string_view text, const char (&prefix)[N]) {
  return text.size() >= N - 1 && std::memcmp(text.data(), prefix, N - 1) == 0;
}

unsigned tagsOf(std::string_view line) {
  unsigned tags = 0;
  for (std::size_t p = 0; p + 2 < line.size(); ++p) {
    const char level = line[p];
    if ((level != '1' && level != '2') || line[p + 1] != ' ') continue;
    const std::string_view rest = line.substr(p + 2);
    if (level == '2') {
      if (beginsWith(rest, "SOUR")) tags |= kSour;
      continue;
    }
    switch (rest[0]) {
      case 'F':
        if (beginsWith(rest, "FAM")) tags |= kFam;
        break;
      case 'B':
        if (beginsWith(rest, "BIRT")) tags |= kBirt;
        if (beginsWith(rest, "BURI")) tags |= kBuri;
        if (beginsWith(rest, "BAP")) tags |= kBap;
        break;
      case 'D':
        if (beginsWith(rest, "DEAT")) tags |= kDeat;
        break;
      case 'C':
        if (beginsWith(rest, "CHR")) tags |= kChr;
        if (beginsWith(rest, "CHIL")) tags |= kChil;
        break;
      case 'O':
        if (beginsWith(rest, "OCCU")) tags |= kOccu;
        break;
      case 'H':
        if (beginsWith(rest, "HUSB")) tags |= kHusb;
        break;
      case 'W':
        if (beginsWith(rest, "WIFE")) tags |= kWife;
        break;
      default:
        break;
    }
  }
  return tags;
}

// PAF: an event's source line, or an occupation, becomes a "1 NOTE !WORD: ..." line; when
// that would be too long, the note line is written on its own and the text follows it as its
// continuation.
void toPafNote(std::string& line, std::string_view word, std::size_t loadedLength,
               OutputFile& out) {
  if (loadedLength + 3 + word.size() < kNoteLimit) {
    std::string note = "1 NOTE !";
    note += word;
    note += ": ";
    note += fromChar(line, 8);
    line = std::move(note);
  } else {
    out.print("1 NOTE !%.*s:\n", static_cast<int>(word.size()), word.data());
    line.replace(0, 6, "2 CONT");
  }
}

// Returns line k as it reads afterwards; a line that is rewritten is copied into its cell.
std::string_view fromPafNotes(GedFileSlot& slot, std::size_t k, OutputFile& out) {
  std::string_view view = slot.line(k);
  if (contains(view, "1 TITL") && !contains(view, ".")) {
    slot.cells[k] += '.';
    view = slot.cells[k];
  }
  // Every marker holds a "!".
  if (view.find('!') == std::string_view::npos) return view;
  const EventNote* matched = nullptr;
  for (const EventNote& note : kEventNotes) {
    if (!contains(view, note.marker)) continue;
    out.write(note.eventLine);
    matched = &note;
  }
  if (matched == nullptr) return view;
  std::string& line = slot.cells[k];
  if (!matched->head.empty()) line.replace(0, matched->head.size(), matched->head);
  const std::string tail = line.size() > matched->cut ? line.substr(matched->cut) : std::string();
  line.resize(7);
  line += tail;
  if (slot.line(k + 1).starts_with("2 CONT")) slot.cells[k + 1].replace(0, 6, "1 NOTE");
  return slot.cells[k];
}

}  // namespace

DestinationStyle askDestinationStyle(Console& console) {
  std::string answer;
  askWithHelp(console, answer, HELP_DESTINATION, [&] {
    console.say("\nDestination Database Types\n");
    console.say("   1. PAF\n");
    console.say("   2. Brother's Keeper\n");
    console.say("\nDESTINATION type  (1/2/?): ");
  });
  const char c = charAt(answer, 0);
  return c >= '0' && c <= '9' ? static_cast<DestinationStyle>(c - '0') : kNoStyle;
}

void writeStyledRecord(GedFileSlot& slot, DestinationStyle style, const NewNumbering& numbering,
                       OutputFile& out, OutputFile* report) {
  RecordBuffer& cells = slot.cells;
  const bool individual = charAt(slot.line(0), 3) == 'I';
  std::string_view eventWord = kRecordSourceWord;

  // Lines are written as they read; the ones that are rewritten are copied into their cells.
  for (std::size_t k = 0; k < slot.lineCount; ++k) {
    std::string_view line = slot.line(k);
    if (charAt(line, 0) == '!') continue;  // erased by the translation
    if (style == kPafStyle && line.find('Q') != std::string_view::npos &&
        contains(line, " QUAY ")) {
      continue;
    }

    unsigned tags = tagsOf(line);
    bool keepAsIs = false;
    if (individual) {
      if ((tags & kFam) != 0) {
        const RecordNumber family = linkNumber(line);
        if (NewNumbering::inList(numbering.missingFamilies, family)) {
          keepAsIs = true;
        } else if (family < numbering.firstNewFamily) {
          if (report != nullptr) {
            const std::string link(fromChar(line, 3));
            report->print("%" PRIu64 " - %-35s - member of old family %s\n", slot.recordNumber,
                          slot.personName.c_str(), link.c_str());
          }
          continue;
        }
      }
      if (!keepAsIs) {
        if ((tags & kBirt) != 0) eventWord = "BIRTH";
        if ((tags & kDeat) != 0) eventWord = "DEATH";
        if ((tags & kBuri) != 0) eventWord = "BURIAL";
        if ((tags & kBap) != 0) eventWord = "BAPTISM";
        if ((tags & kChr) != 0) eventWord = "CHRISTENING";
        const std::size_t loadedLength = line.size();
        if (style == kPafStyle) {
          if ((tags & kSour) != 0) {
            // The source's own sub-lines move up with it.
            if (slot.line(k + 1).starts_with('3')) {
              cells[k + 1][0] = '2';
              if (slot.line(k + 2).starts_with('3')) cells[k + 2][0] = '2';
            }
            toPafNote(cells[k], eventWord, loadedLength, out);
            line = cells[k];
            tags = tagsOf(line);
          }
          if ((tags & kOccu) != 0) {
            toPafNote(cells[k], "OCCUPATION", loadedLength, out);
            line = cells[k];
            tags = tagsOf(line);
          }
        }
        if (style == kBrothersKeeperStyle) {
          line = fromPafNotes(slot, k, out);
          tags = tagsOf(line);
        }
      }
    }

    if (!keepAsIs && (tags & (kHusb | kWife | kChil)) != 0) {
      const RecordNumber member = linkNumber(line);
      if (!NewNumbering::inList(numbering.missingIndividuals, member) &&
          member < numbering.firstNewIndividual) {
        continue;
      }
    }
    out.write(line);
    out.write("\n");
  }
}

}  // namespace tolven
