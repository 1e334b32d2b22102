#include "output/styled_writer.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/byte_scan.h"
#include "engine/fields.h"
#include "engine/record.h"

namespace tolven {

namespace {

using namespace scan;  // the tags of a line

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
// are written together: a run of them that stand one after another in the reader's buffer is
// one write of the buffer's bytes.
class LineWriter {
 public:
  LineWriter(OutputFile& out, const EditableRecord& lines) : out_(out), lines_(lines) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  /// Writes line k as it reads now, followed by "\n".
  void writeLine(std::size_t k) {
    if (!lines_.untouched(k)) {
      flush();
      out_.write(lines_.line(k));
      out_.write("\n");
      return;
    }
    if (runOpen_ && k == runEnd_) {
      ++runEnd_;
      return;
    }
    flush();
    runOpen_ = true;
    runBegin_ = k;
    runEnd_ = k + 1;
  }

  /// Writes `text` as it stands, after the lines written so far.
  void write(std::string_view text) {
    flush();
    out_.write(text);
  }

  /// Hands the run of untouched lines on to the file: as the buffer's bytes where they stand
  /// there one after another, line by line elsewhere.
  void flush() {
    if (!runOpen_) return;
    runOpen_ = false;
    for (std::size_t k = runBegin_; k < runEnd_;) {
      const std::size_t joined = lines_.record().joinedRunEnd(k, runEnd_);
      if (joined > k) {
        out_.write(lines_.record().linesText(k, joined));
        k = joined;
      } else {
        out_.write(lines_.line(k++));
      }
      out_.write("\n");
    }
  }

 private:
  OutputFile& out_;
  const EditableRecord& lines_;
  bool runOpen_ = false;
  std::size_t runBegin_ = 0;  // the run of untouched lines [runBegin_, runEnd_)
  std::size_t runEnd_ = 0;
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

// Returns line k as it reads afterwards.
std::string_view fromPafNotes(EditableRecord& lines, std::size_t k, LineWriter& out) {
  std::string_view view = lines.line(k);
  if (contains(view, "1 TITL") && !contains(view, ".")) {
    lines.edit(k) += '.';
    view = lines.line(k);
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
  std::string& line = lines.edit(k);
  if (!matched->head.empty()) line.replace(0, matched->head.size(), matched->head);
  // The first seven characters and the note's text from the cut on.
  if (line.size() > matched->cut) {
    line.erase(7, matched->cut - 7);
  } else {
    line.resize(7);
  }
  if (lines.line(k + 1).starts_with("2 CONT")) lines.edit(k + 1).replace(0, 6, "1 NOTE");
  return lines.line(k);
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

namespace {

constexpr std::size_t kNoLevel = static_cast<std::size_t>(-1);

// The level of a line: its leading digits (0 for a line without any).
std::size_t levelOf(std::string_view line) {
  std::size_t level = 0;
  for (std::size_t k = 0; k < line.size() && k < 4 && line[k] >= '0' && line[k] <= '9'; ++k) {
    level = level * 10 + static_cast<std::size_t>(line[k] - '0');
  }
  return level;
}

}  // namespace

void writeStyledRecord(EditableRecord& lines, DestinationStyle style, const LinkTargets& links,
                       OutputFile& newRecords, OutputFile* report) {
  LineWriter out(newRecords, lines);
  const Record& record = lines.record();
  const std::size_t count = lines.lineCount();
  const bool individual = record.kind() == RecordKind::kIndividual;
  std::string_view eventWord = kRecordSourceWord;
  // Links are looked at only when some are dropped.
  const bool dropsFamilies = links.dropsFamilyLinks();
  const bool dropsMembers = links.dropsMemberLinks();
  // A record that stands in the reader's buffer as one text is looked at once: when nothing in
  // it carries a tag but the starts of its lines, the start of each line it still shows as it
  // stood tells the line's tags.
  const std::string_view text = count == record.lineCount() ? record.text() : std::string_view();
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

  // A record in which no line is looked at (no rule's tag at a line's start) and none is
  // touched goes out as its text.
  if (startsOnly && !everyLineLooked && (looked & ~kHasQ) == 0 && lines.allUntouched()) {
    newRecords.write(text);
    newRecords.write("\n");
    return;
  }

  // Lines are written as they read; the ones that are rewritten get texts of their own. A
  // link left out takes the lines below it along ("2 PEDI birth" under a FAMC, "2 _FREL" under
  // a CHIL): they would stand under another line otherwise.
  std::size_t leftOutLevel = kNoLevel;
  for (std::size_t k = 0; k < count; ++k) {
    if (lines.dropped(k)) continue;
    std::string_view line = lines.line(k);
    if (leftOutLevel != kNoLevel) {
      if (levelOf(line) > leftOutLevel) continue;
      leftOutLevel = kNoLevel;
    }
    unsigned tags = startsOnly && lines.untouched(k) ? lineStartTags(line) : lineTags(line);
    if ((tags & looked) == 0 && !everyLineLooked) {
      out.writeLine(k);
      continue;
    }
    if (style == kPafStyle && (tags & kHasQ) != 0 && contains(line, " QUAY ")) continue;

    bool keepAsIs = false;
    if (individual) {
      if ((tags & kFam) != 0 && dropsFamilies) {
        const LinkTarget family = links.family(linkNumber(line));
        if (family == LinkTarget::kSkipped) {
          keepAsIs = true;
        } else if (family == LinkTarget::kOld) {
          if (report != nullptr) {
            const std::string link(textFrom(line, 2));
            report->print<"%" PRIu64 " - %-35s - member of old family %s\n">(
                record.number(), record.personName().c_str(), link.c_str());
          }
          leftOutLevel = levelOf(line);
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
            if (lines.line(k + 1).starts_with('3')) {
              lines.edit(k + 1)[0] = '2';
              if (lines.line(k + 2).starts_with('3')) lines.edit(k + 2)[0] = '2';
            }
            toPafNote(lines.edit(k), eventWord, loadedLength, out);
            line = lines.line(k);
            tags = lineTags(line);
          }
          if ((tags & kOccu) != 0) {
            toPafNote(lines.edit(k), "OCCUPATION", loadedLength, out);
            line = lines.line(k);
            tags = lineTags(line);
          }
        }
        if (style == kBrothersKeeperStyle) {
          line = fromPafNotes(lines, k, out);
          tags = lineTags(line);
        }
      }
    }

    if (!keepAsIs && (tags & (kHusb | kWife | kChil)) != 0 && dropsMembers) {
      if (links.individual(linkNumber(line)) == LinkTarget::kOld) {
        leftOutLevel = levelOf(line);
        continue;
      }
    }
    out.writeLine(k);
  }
  out.flush();
}

}  // namespace tolven
