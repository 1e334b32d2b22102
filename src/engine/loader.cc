#include "engine/loader.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "base/console.h"
#include "base/text.h"
#include "engine/byte_scan.h"
#include "engine/slot.h"

namespace tolven {

// Loads one record. The rules of the loader are in one place, roleOf: what a line read after
// the record's first line does to the record. The record's lines stay in the reader's buffer
// from its first line on while it is loaded; the lines that the rules leave alone are taken
// in runs straight from the buffer (takeRun), and every other line is read one at a time
// (readNext).
class RecordLoader {
 public:
  RecordLoader(Console& console, GedFileSlot& slot, bool noteLinesRead)
      : console_(console),
        slot_(slot),
        stream_(slot.stream_),
        record_(slot.record_),
        skipNotes_(!noteLinesRead) {}

  bool load() {
    // A level-0 line without an identifier that ended the record before (and what stands
    // under it) is passed over, as the header is by a rewind.
    if (roleOf(slot_.currentLine_) != Role::kNext) passOverLevelZero();
    return loadFromCurrent();
  }
  /// Loads the header, whose first line is the current line.
  void loadHeader();

 private:
  /// What a line read after a record's first line does.
  enum class Role {
    kLine,       ///< one of the record's lines
    kNote,       ///< a level-1 note that is left out, with its continuation lines
    kBlank,      ///< an empty line: passed over
    kTrailer,    ///< the trailer "0 TRLR": the end mark stands in for it
    kNext,       ///< the first line of the next record: a level-0 line with an identifier
    kLevelZero,  ///< any other level-0 line: it ends the record, and is passed over with the
                 ///< lines under it (as "0 _EVDEF ..." is)
  };
  // Inline: the loop that takes runs of lines asks it for every line.
  [[gnu::always_inline]] Role roleOf(std::string_view line) const {
    if (line.empty()) return Role::kBlank;
    if (line[0] == '0' && (line.size() == 1 || line[1] == ' ')) {
      if (line.size() > 2 && line[2] == '@') return Role::kNext;
      return line == "0 TRLR" ? Role::kTrailer : Role::kLevelZero;
    }
    if (line[0] == '1' && skipNotes_ && line.starts_with("1 NOTE ")) return Role::kNote;
    return Role::kLine;
  }
  /// A line with " REFN " gives the record's refn (looked for on every line read but the one
  /// that ends a run of left-out notes).
  void takeRefn(std::string_view line) { record_.refn_.assign(textFrom(line, 7)); }

  /// Puts the current line into line i of the record.
  void storeLine(std::size_t i);
  /// Takes the lines after line i that are the record's own and stand in the buffer as the
  /// file holds them, straight from the buffer; so too the next record's first line when it
  /// stands there that way (then true). Leaves i at the last line taken.
  bool takeRun(std::size_t& i);
  /// Reads the next line; a file that ends without its trailer ends as if the trailer stood
  /// there, and so does a file whose reading fails (said at once, and left on the slot).
  void readNext();
  /// True when the current line contains " REFN ".
  bool currentHasRefn();
  /// Keeps the record's bytes held so far small (see loader.cc).
  void limitHold();
  /// "Unexpected Null line ..." for the empty line just read, once for each walk.
  void sayBlankLine();
  /// Reads on from a level-0 line without an identifier (or an empty line) to the next
  /// record's first line, or to the trailer.
  void passOverLevelZero();
  /// Loads the record whose first line is the current line.
  bool loadFromCurrent();
  void finish();

  Console& console_;
  GedFileSlot& slot_;
  LineSource& stream_;
  Record& record_;
  const bool skipNotes_;
  bool tooLarge_ = false;    ///< the record has reached the slot's recordByteLimit
  std::uint64_t bytes_ = 0;  ///< the bytes of the record's lines so far, a line end each
};

// When the record's bytes held so far fill half of the reader's buffer, the lines loaded so
// far become texts of their own and the hold moves on to the next line. A record far longer
// than the buffer (or a long note that is left out) thus never makes the buffer grow.
void RecordLoader::limitHold() {
  if (stream_.heldBytes() <= stream_.capacity() / 2) [[likely]]
    return;
  record_.ownAll();
  record_.viewsLive_ = true;
  stream_.hold(stream_.offset());
}

void RecordLoader::readNext() {
  limitHold();
  slot_.readRecordLine();
  if (slot_.lastReadDelivered_) return;
  checkReadError(console_, slot_);
  slot_.putEndMark();
}

bool RecordLoader::currentHasRefn() {
  // Looked for in the reader's buffer for a line that stands there as the file holds it, once
  // for many lines.
  if (slot_.currentInBuffer_ && !slot_.currentChanged_) {
    const std::uint64_t from = slot_.currentViewOffset_;
    return stream_.occursWithin(slot_.refnFinder_, from, from + slot_.currentLine_.size());
  }
  return contains(slot_.currentLine_, " REFN ");
}

void RecordLoader::storeLine(std::size_t i) {
  if (slot_.currentInBuffer_) {
    record_.refs_[i] = Record::LineRef{slot_.currentViewOffset_,
                                       static_cast<std::uint32_t>(slot_.currentLine_.size()),
                                       slot_.currentChanged_ ? Record::kChanged : std::uint8_t{0}};
  } else {
    record_.setLine(i, slot_.currentLine_);
  }
  if (record_.refs_[i].flags != 0) record_.plain_ = false;
  record_.count_ = i + 1;
}

bool RecordLoader::takeRun(std::size_t& i) {
  const std::size_t half = stream_.capacity() / 2;
  if (stream_.heldBytes() > half || tooLarge_) return false;
  // The places up to which a line may begin without the hold growing past half the buffer,
  // and where the next " REFN " begins.
  const std::uint64_t holdLimit = stream_.offset() - stream_.heldBytes() + half;
  const std::size_t refnSize = slot_.refnFinder_.text().size();
  std::uint64_t refnAt =
      slot_.findRefn ? stream_.nextOccurrence(slot_.refnFinder_, stream_.offset()) : UINT64_MAX;
  for (;;) {
    // Room for more lines: the record takes as many as the file gives it.
    record_.reserveLines(std::max<std::size_t>(2 * (i + 1), 64));
    // The record's lines without " REFN ", in a loop without calls.
    // What the loop changes stands in locals, which the stores of line places cannot touch.
    Record::LineRef* out = record_.refs_.data() + i + 1;
    std::size_t room = record_.refs_.size() - 2 - i;
    std::uint64_t bytes = bytes_;
    const std::uint64_t byteLimit = slot_.recordByteLimit;
    const std::size_t taken = stream_.takeWhile([&](std::span<char> raw, std::uint64_t at) {
      if (room == 0 || at > holdLimit || refnAt < at + raw.size() || bytes > byteLimit ||
          !GedFileSlot::plainLine(raw)) {
        return false;
      }
      const std::string_view line(raw.data(), raw.size());
      if (roleOf(line) != Role::kLine) return false;
      *out++ = Record::LineRef{at, static_cast<std::uint32_t>(line.size()), 0};
      bytes += line.size() + 1;
      --room;
      return true;
    });
    bytes_ = bytes;
    slot_.lineNumber_ += taken;
    i += taken;
    record_.count_ = i + 1;
    if (room == 0) continue;

    // The line that ended the run: the next record's first line, or a line of the record with
    // " REFN ", when it stands in the buffer as the file holds it. One whose " REFN " begins
    // in bytes that are not the line's is left to readNext.
    LineSource::Peek peek;
    if (!stream_.peekLine(peek) || peek.offset > holdLimit || !GedFileSlot::plainLine(peek.line)) {
      return false;
    }
    const std::string_view line(peek.line.data(), peek.line.size());
    const std::uint64_t at = peek.offset;
    const bool refnHere = refnAt < at + line.size();
    if (refnHere && (refnAt < at || refnAt + refnSize > at + line.size())) return false;
    const Role role = roleOf(line);
    if (role != Role::kNext && (role != Role::kLine || !refnHere)) return false;
    stream_.take(peek);
    ++slot_.lineNumber_;
    if (refnHere) takeRefn(line);
    if (role == Role::kLine) {
      ++i;
      record_.refs_[i] = Record::LineRef{at, static_cast<std::uint32_t>(line.size()), 0};
      bytes_ += line.size() + 1;
      record_.count_ = i + 1;
      refnAt = stream_.nextOccurrence(slot_.refnFinder_, at + line.size());
      continue;
    }
    slot_.currentLineOffset_ = at;
    slot_.lastReadDelivered_ = true;
    slot_.currentIsEndMark_ = false;
    slot_.currentInBuffer_ = true;
    slot_.currentChanged_ = false;
    slot_.currentViewOffset_ = at;
    slot_.currentLine_ = line;
    return true;
  }
}

void RecordLoader::sayBlankLine() {
  // Said once for each walk over the file, at the first empty line it meets.
  if (slot_.blankLineSaid_) return;
  slot_.blankLineSaid_ = true;
  console_.say<"Unexpected Null line at line %" PRIu64 " in File %s\n">(slot_.lineNumber_,
                                                                        slot_.displayName);
}

void RecordLoader::passOverLevelZero() {
  for (;;) {
    const Role role = roleOf(slot_.currentLine_);
    if (role == Role::kNext || slot_.currentIsEndMark_) return;
    if (role == Role::kTrailer) {
      slot_.putEndMark();
      return;
    }
    if (role == Role::kBlank) sayBlankLine();
    readNext();
  }
}

void RecordLoader::loadHeader() {
  loadFromCurrent();
  // A record of another kind, without an identifier.
  record_.id_.clear();
  record_.ownTag_ = true;
  record_.tag_.assign("HEAD");
  record_.kind_ = RecordKind::kOther;
  record_.numbered_ = false;
  record_.number_ = 0;
  record_.endMark_ = false;
}

void RecordLoader::finish() {
  const std::string_view head = record_.line(0);
  const RecordHead parts = readRecordHead(head);
  record_.id_.assign(parts.id);
  // An individual's or a family's tag in capitals, as nearly every file writes it, is told by
  // its kind alone.
  record_.ownTag_ = parts.kind == RecordKind::kOther ||
                    parts.tag != (parts.kind == RecordKind::kIndividual ? "INDI" : "FAM");
  if (record_.ownTag_) record_.tag_.assign(parts.tag);
  record_.kind_ = parts.kind;
  record_.numbered_ = parts.numbered;
  record_.number_ = record_.endMark_ ? std::numeric_limits<RecordNumber>::max() : parts.number;
  if (record_.kind_ == RecordKind::kIndividual) {
    record_.personName_.assign(textFrom(record_.line(1), 7));
  }
}

bool RecordLoader::loadFromCurrent() {
  record_.refn_.clear();
  record_.personName_.clear();
  stream_.hold(slot_.currentInBuffer_ ? slot_.currentViewOffset_ : stream_.offset());
  record_.viewsLive_ = true;
  record_.plain_ = true;
  record_.joinedTo_ = Record::kUnknown;
  record_.endMark_ = slot_.currentIsEndMark_;
  tooLarge_ = false;
  bytes_ = slot_.currentLine_.size() + 1;
  record_.reserveLines(1);
  for (std::size_t i = 0;;) {
    storeLine(i);
    if (takeRun(i)) break;
    for (;;) {
      readNext();
      if (slot_.findRefn && currentHasRefn()) takeRefn(slot_.currentLine_);
      Role role = roleOf(slot_.currentLine_);
      while (role == Role::kNote) {
        do {
          readNext();
        } while (contains(slot_.currentLine_, " CONT "));
        role = roleOf(slot_.currentLine_);
      }
      if (role == Role::kTrailer) slot_.putEndMark();
      if (role == Role::kTrailer || role == Role::kNext || role == Role::kLevelZero) {
        finish();
        return record_.endMark_;
      }
      if (role == Role::kBlank) {
        sayBlankLine();
        continue;
      }
      // A record larger than the loader keeps: the rest of its lines are passed over.
      if (!tooLarge_) {
        bytes_ += slot_.currentLine_.size() + 1;
        if (bytes_ > slot_.recordByteLimit) {
          tooLarge_ = true;
          console_.say<"File %s - record %s is larger than %d MB: the rest of it is passed over\n">(
              slot_.displayName, readRecordHead(record_.line(0)).id, slot_.recordByteLimit >> 20);
        }
      }
      if (!tooLarge_) break;
    }
    record_.reserveLines(++i);
  }
  finish();
  return record_.endMark_;
}

bool loadRecord(Console& console, GedFileSlot& slot, bool noteLinesRead) {
  return RecordLoader(console, slot, noteLinesRead).load();
}

bool loadHeader(Console& console, GedFileSlot& slot) {
  if (!positionSlot(slot, RecordPlace{})) return false;
  // "0 HEAD", also with blanks after it, and after empty lines.
  while (slot.currentLine().empty() && !atEndOfFile(slot)) readLine(slot);
  const std::string_view first = slot.currentLine();
  if (!first.starts_with("0 HEAD") || first.find_first_not_of(' ', 6) != std::string_view::npos) {
    return false;
  }
  RecordLoader(console, slot, true).loadHeader();
  return true;
}

}  // namespace tolven
