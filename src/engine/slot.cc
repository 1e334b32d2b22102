#include "engine/slot.h"

#include <algorithm>
#include <cstring>

#include "base/abort.h"
#include "base/console.h"
#include "base/program_exit.h"
#include "base/text.h"

namespace tolven {

namespace {

// Keeps the text of the line read last valid after a read that delivered nothing (the reader
// may have moved its bytes, or given them up after a failed read).
void keepCurrentLine(GedFileSlot& slot) {
  if (!slot.currentInBuffer) return;
  const std::uint64_t from = slot.currentViewOffset;
  const std::size_t size = slot.currentLine.size();
  if (slot.stream.holds(from, from + size)) {
    slot.currentLine = std::string_view(slot.stream.bytesAt(from), size);
  } else {
    slot.currentCopy.clear();
    slot.currentLine = slot.currentCopy;
    slot.currentInBuffer = false;
  }
}

}  // namespace

// Makes the line that the reader delivered (`raw`) the slot's current line, normalised.
void takeLine(GedFileSlot& slot, std::span<char> raw) {
  slot.currentIsEndMark = false;
  bool changed = false;
  const std::string_view line = normaliseInPlace(raw.data(), raw.size(), changed);
  if (slot.stream.inBuffer()) {
    slot.currentInBuffer = true;
    slot.currentChanged = changed;
    slot.currentViewOffset =
        slot.stream.lineOffset() + static_cast<std::size_t>(line.data() - raw.data());
    slot.currentLine = line;
  } else {
    slot.currentCopy.assign(line);
    slot.currentLine = slot.currentCopy;
    slot.currentInBuffer = false;
  }
}

// The end of a read that delivered nothing.
void takeNoLine(GedFileSlot& slot) {
  if (slot.stream.readFailed()) slot.readError = true;
  keepCurrentLine(slot);
}

namespace {

// Before the reader may give up the loaded record's bytes: the record's lines are copied
// into their cells.
void detachRecord(GedFileSlot& slot) {
  if (slot.cells.viewsLive) slot.cells.ownAll(slot.lineCount);
}

}  // namespace

void allocateRecordBuffer(GedFileSlot& slot) {
  RecordBuffer& buffer = slot.cells;
  buffer.lineCells = slot.index == 2 ? 50 : 350;
  buffer.cellWidth = slot.index == 2 ? 80 : 90;
  buffer.cells.assign(buffer.lineCells + 1, std::string());
  buffer.refs.assign(buffer.lineCells + 1, RecordBuffer::LineRef{});
  buffer.source = &slot.stream;
  buffer.viewsLive = false;
  for (std::string& cell : buffer.cells) cell.reserve(buffer.cellWidth);
}

std::string_view normaliseInPlace(char* data, std::size_t size, bool& changed) {
  changed = false;
  // Most lines need nothing: no leading blank, and level 0 or a tag of at most four
  // characters followed by a blank.
  if (size >= 7 && data[0] != ' ' && (data[0] == '0' || data[5] == ' ' || data[6] == ' ')) {
    return {data, size};
  }
  std::size_t lead = 0;
  while (lead < size && data[lead] == ' ') ++lead;
  char* p = data + lead;
  std::size_t n = size - lead;
  if (n == 0 || p[0] == '0') return {p, n};
  if ((n > 5 && p[5] == ' ') || (n > 6 && p[6] == ' ')) return {p, n};
  // The tag is longer than four characters (or four and ends the line): keep its first four.
  if (n > 6) {
    const void* blank = std::memchr(p + 6, ' ', n - 6);
    const std::size_t cut =
        (blank != nullptr ? static_cast<std::size_t>(static_cast<const char*>(blank) - p) : n) - 6;
    std::memmove(p + cut, p, 6);
    std::memset(p, ' ', cut);
    p += cut;
    n -= cut;
    changed = true;
  }
  for (std::size_t k = 2; k < 6 && k < n; ++k) {
    const char upper = asciiUpper(p[k]);
    if (upper != p[k]) {
      p[k] = upper;
      changed = true;
    }
  }
  return {p, n};
}

void normaliseLine(std::string& line) {
  bool changed = false;
  const std::string_view normalised = normaliseInPlace(line.data(), line.size(), changed);
  // The normalised line is the end of the line's bytes.
  line.erase(0, line.size() - normalised.size());
}

void readLine(GedFileSlot& slot) {
  detachRecord(slot);
  slot.stream.release();
  readRecordLine(slot);
}

RecordLineRead readToRecordLine(Console& console, GedFileSlot& slot) {
  detachRecord(slot);
  LineSource& stream = slot.stream;
  stream.release();
  std::span<char> raw;
  for (;;) {
    // The lines of the common kind that do not begin a record are passed over in one go
    // (not at the very start, which the buffer cannot be sent back to), then their ESC checks
    // are made: the keyboard is asked once for each of them.
    const std::uint64_t passedFrom = stream.offset();
    auto passOver = [](std::span<char> line, std::uint64_t) {
      std::size_t lead = 0;
      while (lead < line.size() && line[lead] == ' ') ++lead;
      return !(lead + 2 < line.size() && line[lead + 2] == '@');
    };
    const std::size_t passed = passedFrom == 0 ? 0 : stream.takeWhile(passOver);
    const std::size_t k = checkAbortForLines(console, passed);
    if (k < passed) {
      // ESC at the check of the line after the first k: the reading goes back to that line
      // (the buffer still holds it), which becomes the current line.
      stream.seek(passedFrom);
      std::size_t left = k;
      stream.takeWhile([&left](std::span<char>, std::uint64_t) {
        if (left == 0) return false;
        --left;
        return true;
      });
      slot.lineNumber += k;
      slot.currentLineOffset = stream.offset();
      slot.lastReadDelivered = stream.next(raw);
      ++slot.lineNumber;
      takeLine(slot, raw);
      return RecordLineRead::kStopped;
    }
    slot.lineNumber += passed;
    slot.currentLineOffset = stream.offset();
    slot.lastReadDelivered = stream.next(raw);
    ++slot.lineNumber;
    if (!slot.lastReadDelivered) {
      takeNoLine(slot);
      return RecordLineRead::kEnd;
    }
    // The normalisation never changes a line's third character after its leading blanks
    // into "@", nor one that is "@".
    std::size_t lead = 0;
    while (lead < raw.size() && raw[lead] == ' ') ++lead;
    if (lead + 2 < raw.size() && raw[lead + 2] == '@') {
      takeLine(slot, raw);
      return RecordLineRead::kFound;
    }
    if (checkAbort(console)) {
      takeLine(slot, raw);
      return RecordLineRead::kStopped;
    }
  }
}

bool sameRecordBytes(const GedFileSlot& a, const GedFileSlot& b) {
  const std::size_t count = a.lineCount;
  if (b.lineCount != count || count == 0) return false;
  const RecordBuffer::LineRef* x = a.cells.refs.data();
  const RecordBuffer::LineRef* y = b.cells.refs.data();
  // Only lines that stand in the buffers as the files hold them, laid out alike.
  const std::uint64_t xStart = x[0].offset;
  const std::uint64_t yStart = y[0].offset;
  for (std::size_t k = 0; k < count; ++k) {
    if ((x[k].flags | y[k].flags) != 0 || x[k].size != y[k].size ||
        x[k].offset - xStart != y[k].offset - yStart) {
      return false;
    }
  }
  const std::size_t length =
      static_cast<std::size_t>(x[count - 1].offset + x[count - 1].size - xStart);
  return std::memcmp(a.stream.bytesAt(xStart), b.stream.bytesAt(yStart), length) == 0;
}

bool recordContains(const GedFileSlot& slot, TextFinder& finder) {
  const RecordBuffer& cells = slot.cells;
  const std::string& text = finder.text();
  const std::size_t count = slot.lineCount;
  // The lines that the buffer does not show as the file holds them are looked at one by one;
  // the others are looked for all at once in the bytes from the first to the last of them.
  std::uint64_t from = UINT64_MAX;
  std::uint64_t to = 0;
  if (cells.plain) {
    from = cells.refs[0].offset;
    to = cells.refs[count - 1].offset + cells.refs[count - 1].size;
  } else {
    for (std::size_t k = 0; k < count; ++k) {
      const RecordBuffer::LineRef& ref = cells.refs[k];
      if (ref.flags != 0) {
        if (contains(cells.view(k), text)) return true;
        continue;
      }
      from = std::min(from, ref.offset);
      to = std::max(to, ref.offset + ref.size);
    }
    if (from >= to) return false;
  }
  if (!slot.stream.occursWithin(finder, from, to)) return false;
  for (std::size_t k = 0; k < count; ++k) {
    if (cells.refs[k].flags == 0 && contains(cells.view(k), text)) return true;
  }
  return false;
}

bool positionSlot(GedFileSlot& slot, const RecordPlace& place) {
  // A place that the buffer holds is read from it, and the loaded record's bytes stay there.
  if (!slot.stream.buffered(place.offset)) {
    detachRecord(slot);
    slot.stream.release();
  }
  if (!slot.stream.seek(place.offset)) return false;
  slot.lineNumber = place.lineNumber;
  readRecordLine(slot);
  return slot.lastReadDelivered;
}

bool checkReadError(Console& console, GedFileSlot& slot) {
  if (!slot.readError) return false;
  if (!slot.readErrorShown) {
    console.say("Error reading file %s\n", slot.displayName.c_str());
    slot.readErrorShown = true;
  }
  return true;
}

void rewindSlot(Console& console, GedFileSlot& slot) {
  detachRecord(slot);
  slot.stream.rewind();
  slot.lineNumber = 0;
  slot.readError = false;
  slot.readErrorShown = false;
  for (;;) {
    readLine(slot);
    // A file that cannot even be read up to its first individual is of no use to any command.
    if (checkReadError(console, slot)) endProgram(1);
    if (atEndOfFile(slot) && !(slot.lastReadDelivered && slot.currentLine.starts_with("0 @I"))) {
      console.say("End-of-file encountered while searching for '0 @I'\n");
      console.say("This is probably not a GEDCOM file\n");
      endProgram(0);
    }
    if (slot.currentLine.starts_with("0 @I")) return;
  }
}

void reportUnexpectedEnd(Console& console, const GedFileSlot& slot) {
  console.say("\nUnexpected End-of-File found in file %s\n", slot.displayName.c_str());
}

}  // namespace tolven
