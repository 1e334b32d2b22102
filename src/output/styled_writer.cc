#include "output/styled_writer.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/slot.h"
#include "output/line_tags.h"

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

// Writes a record's lines and the lines that the rules add. Lines that go out as they read
// are written together: a run of them that stand one after another in the reader's buffer,
// joined by the line end "\n", is one write of the buffer's bytes.
class LineWriter {
 public:
  explicit LineWriter(OutputFile& out) : out_(out) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  /// Writes `line`, which reads as line k of the record in `cells`, followed by "\n".
  void writeLine(const RecordBuffer& cells, std::size_t k, std::string_view line) {
    writeLines(cells, k, 1, line);
  }

  /// Writes `lines`, which read as the `count` lines from line k on of the record in `cells`
  /// (more than one only where they stand one after another in the reader's buffer, joined by
  /// "\n"), followed by "\n".
  void writeLines(const RecordBuffer& cells, std::size_t k, std::size_t count,
                  std::string_view lines) {
    const bool inBuffer = (cells.refs[k].flags & RecordBuffer::kOwned) == 0;
    if (runOpen_ && inBuffer && runInBuffer_ && k == nextLine_ && lines.data() == runEnd_ + 1 &&
        *runEnd_ == '\n') {
      runEnd_ = lines.data() + lines.size();
    } else {
      flush();
      runOpen_ = true;
      runInBuffer_ = inBuffer;
      runBegin_ = lines.data();
      runEnd_ = lines.data() + lines.size();
    }
    nextLine_ = k + count;
  }

  /// Writes `text` as it stands, after the lines written so far.
  void write(std::string_view text) {
    flush();
    out_.write(text);
  }

  /// Hands the run of lines on to the file.
  void flush() {
    if (!runOpen_) return;
    out_.write(std::string_view(runBegin_, static_cast<std::size_t>(runEnd_ - runBegin_)));
    out_.write("\n");
    runOpen_ = false;
  }

 private:
  OutputFile& out_;
  bool runOpen_ = false;
  bool runInBuffer_ = false;  // the run's lines are the reader's bytes, not copies
  const char* runBegin_ = nullptr;
  const char* runEnd_ = nullptr;
  std::size_t nextLine_ = 0;  // the line that may extend the run
};

// PAF: an event's source line, or an occupation, becomes a "1 NOTE !WORD: ..." line; when
// that would be too long, the note line is written on its own and the text follows it as its
// continuation.
void toPafNote(std::string& line, std::string_view word, std::size_t loadedLength,
               LineWriter& out) {
  if (loadedLength + 3 + word.size() < kNoteLimit) {
    // "1 NOTE !WORD: " and the line's text from its eighth character on, built in the cell.
    line.replace(0, std::min<std::size_t>(line.size(), 7), "1 NOTE !");
    line.insert(8, word);
    line.insert(8 + word.size(), ": ");
  } else {
    out.write("1 NOTE !");
    out.write(word);
    out.write(":\n");
    line.replace(0, 6, "2 CONT");
  }
}

// Returns line k as it reads afterwards; a line that is rewritten is copied into its cell.
std::string_view fromPafNotes(GedFileSlot& slot, std::size_t k, LineWriter& out) {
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
  // The first seven characters and the note's text from the cut on.
  if (line.size() > matched->cut) {
    line.erase(7, matched->cut - 7);
  } else {
    line.resize(7);
  }
  if (slot.line(k + 1).starts_with("2 CONT")) slot.cells[k + 1].replace(0, 6, "1 NOTE");
  return slot.cells[k];
}

// The loaded record's lines as one text, when they stand one after another in the reader's
// buffer, each followed by "\n" up to the next; empty otherwise.
std::string_view recordText(const GedFileSlot& slot) {
  const RecordBuffer& cells = slot.cells;
  if (slot.lineCount == 0 || (cells.refs[0].flags & RecordBuffer::kOwned) != 0) return {};
  const std::string_view first = slot.line(0);
  const char* end = first.data() + first.size();
  for (std::size_t k = 1; k < slot.lineCount; ++k) {
    if ((cells.refs[k].flags & RecordBuffer::kOwned) != 0) return {};
    const std::string_view line = slot.line(k);
    if (line.data() != end + 1 || *end != '\n') return {};
    end = line.data() + line.size();
  }
  return {first.data(), static_cast<std::size_t>(end - first.data())};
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
                       OutputFile& newRecords, OutputFile* report) {
  LineWriter out(newRecords);
  RecordBuffer& cells = slot.cells;
  const bool individual = charAt(slot.line(0), 3) == 'I';
  std::string_view eventWord = kRecordSourceWord;
  // Links are looked at only when the numbering drops some.
  const bool dropsFamilies = numbering.firstNewFamily > 0 || !numbering.missingFamilies.empty();
  const bool dropsMembers =
      numbering.firstNewIndividual > 0 || !numbering.missingIndividuals.empty();
  // A record that stands in the reader's buffer as one text is looked at once: when nothing in
  // it carries a tag but the starts of its lines, the start of each line it still shows as it
  // stood tells the line's tags.
  const std::string_view text = recordText(slot);
  const bool startsOnly = !text.empty() && !tagsBeyondLineStarts(text);
  // The tags that some rule below looks at in this record; a line without any of them is
  // written as it reads. Brother's Keeper looks at every line of an individual.
  const bool everyLineLooked = individual && style == kBrothersKeeperStyle;
  unsigned looked = (dropsMembers ? kHusb | kWife | kChil : 0u);
  if (style == kPafStyle) looked |= kHasQ;
  if (individual) {
    if (dropsFamilies) looked |= kFam;
    if (style == kPafStyle) looked |= kBirt | kDeat | kBuri | kBap | kChr | kSour | kOccu;
  }

  // A record in which no line is looked at (no rule's tag at a line's start, no "!" at all)
  // goes out as its text.
  if (startsOnly && !everyLineLooked && (looked & ~kHasQ) == 0 &&
      text.find('!') == std::string_view::npos) {
    out.writeLines(cells, 0, slot.lineCount, text);
    out.flush();
    return;
  }

  // Lines are written as they read; the ones that are rewritten are copied into their cells.
  for (std::size_t k = 0; k < slot.lineCount; ++k) {
    std::string_view line = slot.line(k);
    if (charAt(line, 0) == '!') continue;  // erased by the translation
    unsigned tags = startsOnly && (cells.refs[k].flags & RecordBuffer::kOwned) == 0
                        ? lineStartTags(line)
                        : lineTags(line);
    if ((tags & looked) == 0 && !everyLineLooked) {
      out.writeLine(cells, k, line);
      continue;
    }
    if (style == kPafStyle && (tags & kHasQ) != 0 && contains(line, " QUAY ")) continue;

    bool keepAsIs = false;
    if (individual) {
      if ((tags & kFam) != 0 && dropsFamilies) {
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
            tags = lineTags(line);
          }
          if ((tags & kOccu) != 0) {
            toPafNote(cells[k], "OCCUPATION", loadedLength, out);
            line = cells[k];
            tags = lineTags(line);
          }
        }
        if (style == kBrothersKeeperStyle) {
          line = fromPafNotes(slot, k, out);
          tags = lineTags(line);
        }
      }
    }

    if (!keepAsIs && (tags & (kHusb | kWife | kChil)) != 0 && dropsMembers) {
      const RecordNumber member = linkNumber(line);
      if (!NewNumbering::inList(numbering.missingIndividuals, member) &&
          member < numbering.firstNewIndividual) {
        continue;
      }
    }
    out.writeLine(cells, k, line);
  }
  out.flush();
}

}  // namespace tolven
