#include "engine/loader.h"

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "base/console.h"
#include "base/program_exit.h"
#include "base/text.h"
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

  bool load();

 private:
  /// What a line read after a record's first line does.
  enum class Role {
    kLine,     ///< one of the record's lines
    kNote,     ///< a level-1 note that is left out, with its continuation lines
    kTrailer,  ///< the trailer "0 TRLR", or an empty line: the end mark stands in for it
    kNext,     ///< the first line of the next record (its third character is "@")
  };
  // Inline: the loop that takes runs of lines asks it for every line.
  [[gnu::always_inline]] Role roleOf(std::string_view line) const {
    if (line.size() < 3) return line.empty() ? Role::kTrailer : Role::kLine;
    if (line[2] == '@') return Role::kNext;
    if (line[0] == '0' && line == "0 TRLR") return Role::kTrailer;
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
  [[noreturn]] void tooLong() const;
  void finish();

  Console& console_;
  GedFileSlot& slot_;
  LineSource& stream_;
  Record& record_;
  const bool skipNotes_;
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
  constexpr auto kMax = static_cast<std::size_t>(kMaxRecordLines);
  const std::size_t half = stream_.capacity() / 2;
  if (i + 1 >= kMax || stream_.heldBytes() > half) return false;
  // The places up to which a line may begin without the hold growing past half the buffer,
  // and where the next " REFN " begins.
  const std::uint64_t holdLimit = stream_.offset() - stream_.heldBytes() + half;
  const std::size_t refnSize = slot_.refnFinder_.text().size();
  std::uint64_t refnAt =
      slot_.findRefn ? stream_.nextOccurrence(slot_.refnFinder_, stream_.offset()) : UINT64_MAX;
  for (;;) {
    // The record's lines without " REFN ", in a loop without calls.
    Record::LineRef* out = record_.refs_.data() + i + 1;
    std::size_t room = kMax - 1 - i;
    const std::size_t taken = stream_.takeWhile([&](std::span<char> raw, std::uint64_t at) {
      if (room == 0 || at > holdLimit || refnAt < at + raw.size() || !GedFileSlot::plainLine(raw)) {
        return false;
      }
      const std::string_view line(raw.data(), raw.size());
      if (roleOf(line) != Role::kLine) return false;
      *out++ = Record::LineRef{at, static_cast<std::uint32_t>(line.size()), 0};
      --room;
      return true;
    });
    slot_.lineNumber_ += taken;
    i += taken;
    record_.count_ = i + 1;

    // The line that ended the run: the next record's first line, or a line of the record with
    // " REFN ", when it stands in the buffer as the file holds it. One whose " REFN " begins
    // in bytes that are not the line's is left to readNext.
    LineSource::Peek peek;
    if (i + 1 >= kMax || !stream_.peekLine(peek) || peek.offset > holdLimit ||
        !GedFileSlot::plainLine(peek.line)) {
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

void RecordLoader::tooLong() const {
  console_.say("File %s - more than %d lines\n", slot_.displayName.c_str(), kMaxRecordLines);
  for (std::size_t k = 0; k < 20; ++k) {
    const std::string_view line = record_.line(k);
    console_.say("%.*s\n", static_cast<int>(line.size()), line.data());
  }
  endProgram(1);
}

// The number of a record identifier such as "I123": read as readNumber reads it, at once for
// the plain digits of nearly every identifier (19 digits cannot reach the saturation).
inline RecordNumber recordNumberOf(std::string_view id) {
  const std::string_view digits = textFrom(id, 1);
  if (digits.empty() || digits.size() > 19) return readNumber(digits);
  RecordNumber n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return c == digits[0] ? readNumber(digits) : n;
    n = n * 10 + static_cast<RecordNumber>(c - '0');
  }
  return n;
}

void RecordLoader::finish() {
  // The identifier runs from the fourth character to the next "@" (or the line's end).
  const std::string_view head = record_.line(0);
  std::size_t idEnd = std::min<std::size_t>(3, head.size());
  const std::size_t idStart = idEnd;
  while (idEnd < head.size() && head[idEnd] != '@') ++idEnd;
  record_.id_.assign(head.substr(idStart, idEnd - idStart));
  record_.number_ =
      record_.endMark_ ? std::numeric_limits<RecordNumber>::max() : recordNumberOf(record_.id_);
  record_.kind_ = headLineKind(head);
  if (record_.kind_ == RecordKind::kIndividual) {
    record_.personName_.assign(textFrom(record_.line(1), 7));
  }
}

bool RecordLoader::load() {
  record_.refn_.clear();
  record_.personName_.clear();
  record_.reserveLines(static_cast<std::size_t>(kMaxRecordLines));
  stream_.hold(slot_.currentInBuffer_ ? slot_.currentViewOffset_ : stream_.offset());
  record_.viewsLive_ = true;
  record_.plain_ = true;
  record_.endMark_ = slot_.currentIsEndMark_;
  for (std::size_t i = 0;;) {
    storeLine(i);
    if (takeRun(i)) break;

    readNext();
    if (slot_.findRefn && currentHasRefn()) takeRefn(slot_.currentLine_);
    Role role = roleOf(slot_.currentLine_);
    while (role == Role::kNote) {
      do {
        readNext();
      } while (contains(slot_.currentLine_, " CONT "));
      role = roleOf(slot_.currentLine_);
    }
    if (slot_.currentLine_.empty()) {
      console_.say("Unexpected Null line at line %" PRIu64 " in File %s\n", slot_.lineNumber_,
                   slot_.displayName.c_str());
    }
    if (role == Role::kTrailer) slot_.putEndMark();
    if (role == Role::kTrailer || role == Role::kNext) break;
    if (++i == static_cast<std::size_t>(kMaxRecordLines)) tooLong();
  }
  finish();
  return record_.endMark_;
}

bool loadRecord(Console& console, GedFileSlot& slot, bool noteLinesRead) {
  return RecordLoader(console, slot, noteLinesRead).load();
}

}  // namespace tolven
