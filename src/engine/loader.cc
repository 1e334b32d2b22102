#include "engine/loader.h"

#include <cinttypes>
#include <limits>

#include "base/console.h"
#include "base/program_exit.h"
#include "base/text.h"
#include "engine/slot.h"

namespace tolven {

namespace {

void putEndMark(GedFileSlot& slot) {
  slot.currentLine = kEndMarkLine;
  slot.currentIsEndMark = true;
  slot.currentInBuffer = false;
}

// Keeps the record's bytes held so far small: when they fill half of the reader's buffer,
// the lines loaded so far are copied into their cells and the hold moves on to the next line.
// A record far longer than the buffer (or a long note that is left out) thus never makes the
// buffer grow.
inline void limitHold(GedFileSlot& slot) {
  LineSource& stream = slot.stream;
  if (stream.heldBytes() <= stream.capacity() / 2) [[likely]]
    return;
  slot.cells.ownAll(slot.lineCount);
  slot.cells.viewsLive = true;
  stream.hold(stream.offset());
}

// Reads the next line; a file that ends without its trailer ends as if the trailer stood there,
// and so does a file whose reading fails (said at once, and left on the slot). The lines read
// stay in the reader's buffer.
void readNext(Console& console, GedFileSlot& slot) {
  limitHold(slot);
  readRecordLine(slot);
  if (slot.lastReadDelivered) return;
  checkReadError(console, slot);
  putEndMark(slot);
}

// True when the line read last contains " REFN ": looked for in the reader's buffer for a line
// that stands there as the file holds it, once for many lines.
bool hasRefn(GedFileSlot& slot) {
  if (slot.currentInBuffer && !slot.currentChanged) {
    const std::uint64_t from = slot.currentViewOffset;
    return slot.stream.occursWithin(slot.refnFinder, from, from + slot.currentLine.size());
  }
  return contains(slot.currentLine, " REFN ");
}

// Puts the line read last into cell i: as a place in the reader's buffer, or as a copy.
void storeLine(GedFileSlot& slot, std::size_t i) {
  RecordBuffer& cells = slot.cells;
  if (slot.currentInBuffer) {
    cells.refs[i] = RecordBuffer::LineRef{
        slot.currentViewOffset, static_cast<std::uint32_t>(slot.currentLine.size()),
        slot.currentChanged ? RecordBuffer::kChanged : std::uint8_t{0}};
  } else {
    cells.setText(i, slot.currentLine);
  }
}

// The number of a record identifier such as "I123": read as readNumber reads it, at once for
// the plain digits of nearly every identifier (19 digits cannot reach the saturation).
RecordNumber recordNumberOf(std::string_view id) {
  const std::string_view digits = fromChar(id, 2);
  if (digits.empty() || digits.size() > 19) return readNumber(digits);
  RecordNumber n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return c == digits[0] ? readNumber(digits) : n;
    n = n * 10 + static_cast<RecordNumber>(c - '0');
  }
  return n;
}

[[noreturn]] void recordTooLong(Console& console, const GedFileSlot& slot) {
  console.say("File %s - more than %d lines\n", slot.displayName.c_str(), kMaxRecordLines);
  for (std::size_t k = 0; k < 20; ++k) {
    const std::string_view line = slot.line(k);
    console.say("%.*s\n", static_cast<int>(line.size()), line.data());
  }
  endProgram(1);
}

}  // namespace

bool loadRecord(Console& console, GedFileSlot& slot, bool noteLinesRead) {
  slot.refn.clear();
  slot.personName.clear();
  slot.birthDate.clear();
  slot.deathDate.clear();
  slot.marriageDate.clear();

  // The record's bytes stay in the reader's buffer from its first line on while it is loaded.
  LineSource& stream = slot.stream;
  stream.hold(slot.currentInBuffer ? slot.currentViewOffset : stream.offset());
  RecordBuffer& cells = slot.cells;
  cells.viewsLive = true;
  cells.plain = true;
  for (std::size_t i = 0;; ++i) {
    if (i == static_cast<std::size_t>(kMaxRecordLines)) recordTooLong(console, slot);
    storeLine(slot, i);
    if (cells.refs[i].flags != 0) cells.plain = false;
    if (i == 0) slot.atEndMark = slot.currentIsEndMark;
    slot.lineCount = i + 1;

    // The lines that need nothing but their cell are taken at once, as they stand in the
    // buffer, and so are the lines with " REFN " and the next record's first line; a line
    // that the checks below are for is read by readNext.
    const std::size_t half = stream.capacity() / 2;
    if (i + 1 < static_cast<std::size_t>(kMaxRecordLines) && stream.heldBytes() <= half) {
      // The places up to which a line may begin without the hold growing past half the
      // buffer, and where the next " REFN " begins.
      const std::uint64_t holdLimit = stream.offset() - stream.heldBytes() + half;
      std::uint64_t refnAt =
          slot.findRefn ? stream.nextOccurrence(slot.refnFinder, stream.offset()) : UINT64_MAX;
      const std::size_t refnSize = slot.refnFinder.text().size();
      bool headTaken = false;
      for (;;) {
        // A run of lines that need nothing but their cell, in a loop without calls.
        RecordBuffer::LineRef* out = cells.refs.data() + i + 1;
        std::size_t room = static_cast<std::size_t>(kMaxRecordLines) - 1 - i;
        const std::size_t taken = stream.takeWhile([&](std::span<char> raw, std::uint64_t at) {
          if (room == 0 || at > holdLimit || raw.size() < 3 || raw[2] == '@' ||
              refnAt < at + raw.size() || !plainLine(raw)) {
            return false;
          }
          const std::string_view line(raw.data(), raw.size());
          if (line[0] == '0' && line == "0 TRLR") return false;
          if (!noteLinesRead && line.starts_with("1 NOTE ")) return false;
          *out++ = RecordBuffer::LineRef{at, static_cast<std::uint32_t>(line.size()), 0};
          --room;
          return true;
        });
        slot.lineNumber += taken;
        i += taken;
        slot.lineCount = i + 1;

        // The line that ended the run, when it is a line with " REFN " or the next record's
        // first line and stands in the buffer as the file holds it.
        LineSource::Peek peek;
        if (i + 1 >= static_cast<std::size_t>(kMaxRecordLines) || !stream.peekLine(peek) ||
            peek.offset > holdLimit || peek.line.size() < 3 || !plainLine(peek.line)) {
          break;
        }
        const std::string_view line(peek.line.data(), peek.line.size());
        const std::uint64_t at = peek.offset;
        const bool refnHere = refnAt < at + line.size();
        // " REFN " that begins in bytes that are not the line's is left to readNext.
        if (refnHere && (refnAt < at || refnAt + refnSize > at + line.size())) break;
        if (line[2] == '@') {
          stream.take(peek);
          ++slot.lineNumber;
          if (refnHere) slot.refn.assign(fromChar(line, 8));
          slot.currentLineOffset = at;
          slot.lastReadDelivered = true;
          slot.currentIsEndMark = false;
          slot.currentInBuffer = true;
          slot.currentChanged = false;
          slot.currentViewOffset = at;
          slot.currentLine = line;
          headTaken = true;
          break;
        }
        if (!refnHere || (!noteLinesRead && line.starts_with("1 NOTE "))) break;
        stream.take(peek);
        ++slot.lineNumber;
        ++i;
        cells.refs[i] = RecordBuffer::LineRef{at, static_cast<std::uint32_t>(line.size()), 0};
        slot.lineCount = i + 1;
        slot.refn.assign(fromChar(line, 8));
        refnAt = stream.nextOccurrence(slot.refnFinder, at + line.size());
      }
      if (headTaken) break;
    }

    readNext(console, slot);
    if (slot.findRefn && hasRefn(slot)) slot.refn.assign(fromChar(slot.currentLine, 8));
    // Level-1 notes and their continuation lines are left out when NOTE lines are ignored.
    while (!noteLinesRead && slot.currentLine.starts_with("1 NOTE ")) {
      do {
        readNext(console, slot);
      } while (contains(slot.currentLine, " CONT "));
    }
    if (slot.currentLine.empty()) {
      console.say("Unexpected Null line at line %" PRIu64 " in File %s\n", slot.lineNumber,
                  slot.displayName.c_str());
    }
    if (slot.currentLine.empty() || slot.currentLine == "0 TRLR") putEndMark(slot);
    if (charAt(slot.currentLine, 2) == '@') break;
  }
  cells.cells[slot.lineCount].clear();
  cells.refs[slot.lineCount] = RecordBuffer::LineRef{};

  // The identifier runs from the fourth character to the next "@" (or the line's end).
  const std::string_view head = slot.line(0);
  std::size_t idEnd = std::min<std::size_t>(3, head.size());
  const std::size_t idStart = idEnd;
  while (idEnd < head.size() && head[idEnd] != '@') ++idEnd;
  slot.recordId.assign(head.substr(idStart, idEnd - idStart));
  slot.recordNumber =
      slot.atEndMark ? std::numeric_limits<RecordNumber>::max() : recordNumberOf(slot.recordId);
  if (slot.recordId.starts_with("I")) slot.personName.assign(fromChar(slot.line(1), 8));
  return slot.atEndMark;
}

}  // namespace tolven
