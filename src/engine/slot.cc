#include "engine/slot.h"

#include <algorithm>
#include <cstring>

#include "base/abort.h"
#include "base/console.h"
#include "base/program_exit.h"
#include "base/text.h"
#include "engine/standard_tags.h"

namespace tolven {

namespace {

// True when the line as the file holds it begins a record once it is normalised: after its
// leading blanks it reads "0 @" (the normalisation leaves level-0 lines as they are).
bool beginsRecord(std::span<const char> raw) {
  std::size_t lead = 0;
  while (lead < raw.size() && raw[lead] == ' ') ++lead;
  return isRecordHead(std::string_view(raw.data() + lead, raw.size() - lead));
}

}  // namespace

bool GedFileSlot::open(const std::string& file, std::size_t bufferSize) {
  record_.source_ = &stream_;
  record_.reserveLines(1);
  oddEndSaid_ = false;
  return stream_.open(file, bufferSize);
}

// Makes the line that the reader delivered (`raw`) the current line, normalised.
void GedFileSlot::takeLine(std::span<char> raw) {
  currentIsEndMark_ = false;
  bool changed = false;
  const std::string_view line = normaliseInPlace(raw.data(), raw.size(), changed);
  if (stream_.inBuffer()) {
    currentInBuffer_ = true;
    currentChanged_ = changed;
    currentViewOffset_ = stream_.lineOffset() + static_cast<std::size_t>(line.data() - raw.data());
    currentLine_ = line;
  } else {
    currentCopy_.assign(line);
    currentLine_ = currentCopy_;
    currentInBuffer_ = false;
  }
}

// The end of a read that delivered nothing. The text of the line read last stays valid (the
// reader may have moved its bytes, or given them up after a failed read).
void GedFileSlot::takeNoLine() {
  if (stream_.readFailed()) readError_ = true;
  if (!currentInBuffer_) return;
  const std::uint64_t from = currentViewOffset_;
  const std::size_t size = currentLine_.size();
  if (stream_.holds(from, from + size)) {
    currentLine_ = std::string_view(stream_.bytesAt(from), size);
  } else {
    currentCopy_.clear();
    currentLine_ = currentCopy_;
    currentInBuffer_ = false;
  }
}

void GedFileSlot::detachRecord() {
  if (record_.viewsLive_) record_.ownAll();
}

namespace {

// What the normalisation does with the tag of a line below level 0 that has no leading blank,
// and where the tag stands: after the level's digits and one blank (from the third character
// on, for the usual one-digit level), up to the next blank or the line's end.
struct TagEdit {
  enum What { kNone, kUpperCase, kCut };
  What what = kNone;
  std::size_t begin = 0;
  std::size_t end = 0;
};

bool hasSmallLetter(const char* text, std::size_t size) {
  for (std::size_t k = 0; k < size; ++k) {
    if (text[k] >= 'a' && text[k] <= 'z') return true;
  }
  return false;
}

// For a line of at least seven characters. A tag longer than four characters is cut to its
// first four where those, upper-cased, are a standard tag ("1 birth" reads "1 BIRT"); any
// other tag keeps its whole text, upper-cased, except that an extension tag ("_Link") keeps
// its letters as written, since programs tell "_Link" from "_LINK" (and so does an identifier
// where a tag would stand, "1 @N12@ CONT"). A tag of at most four characters is upper-cased
// where it ends the line, and left as it is before a value ("1 name John").
TagEdit tagEditOf(const char* line, std::size_t size) {
  std::size_t digits = 0;
  while (digits < size && line[digits] >= '0' && line[digits] <= '9') ++digits;
  TagEdit edit;
  edit.begin = digits > 0 && digits < size && line[digits] == ' ' ? digits + 1 : 2;
  const void* blank = std::memchr(line + edit.begin, ' ', size - edit.begin);
  edit.end =
      blank != nullptr ? static_cast<std::size_t>(static_cast<const char*>(blank) - line) : size;
  const char* tag = line + edit.begin;
  const std::size_t length = edit.end - edit.begin;
  if (length > 4) {
    const char four[4] = {asciiUpper(tag[0]), asciiUpper(tag[1]), asciiUpper(tag[2]),
                          asciiUpper(tag[3])};
    if (isStandardTag(std::string_view(four, 4))) {
      edit.what = TagEdit::kCut;
      return edit;
    }
    if (tag[0] == '_' || tag[0] == '@') return edit;
  } else if (edit.end != size) {
    return edit;
  }
  if (hasSmallLetter(tag, length)) edit.what = TagEdit::kUpperCase;
  return edit;
}

bool upperCase(char* text, std::size_t size) {
  bool changed = false;
  for (std::size_t k = 0; k < size; ++k) {
    const char upper = asciiUpper(text[k]);
    if (upper != text[k]) {
      text[k] = upper;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

bool GedFileSlot::keepsTag(std::span<const char> line) {
  return tagEditOf(line.data(), line.size()).what == TagEdit::kNone;
}

void GedFileSlot::forgetRecord() {
  record_.count_ = 0;
  record_.viewsLive_ = false;
  record_.plain_ = true;
  record_.joinedTo_ = Record::kUnknown;
  record_.endMark_ = false;
  record_.kind_ = RecordKind::kOther;
  record_.numbered_ = false;
  record_.number_ = 0;
  record_.ownTag_ = true;
  record_.tag_.clear();
  record_.id_.clear();
  record_.personName_.clear();
  record_.refn_.clear();
}

bool skimRecord(GedFileSlot& slot, bool noteLinesRead, SkimmedRecord& skimmed) {
  // The first line as the file holds it, in the buffer.
  if (!slot.lastReadDelivered_ || slot.currentIsEndMark_ || !slot.currentInBuffer_ ||
      slot.currentChanged_ || slot.currentViewOffset_ != slot.currentLineOffset_ ||
      !isRecordHead(slot.currentLine_)) {
    return false;
  }
  slot.forgetRecord();
  LineSource& stream = slot.stream_;
  const RecordPlace place = nextRecordPlace(slot);
  const std::uint64_t start = place.offset;
  const std::size_t headSize = slot.currentLine_.size();
  // The record's bytes stay in the buffer while it is read, up to half of it.
  stream.hold(start);
  // No more than half the buffer, and no more than the loader keeps of a record (one that it
  // cuts short, it tells): a line begins before `limit` and ends before `byteEnd`.
  const std::uint64_t limit = start + stream.capacity() / 2;
  const std::uint64_t byteEnd = start + std::min<std::uint64_t>(slot.recordByteLimit, UINT32_MAX);
  std::uint64_t end = start + headSize;  // the end of the last line taken
  std::size_t lines = 1;
  const bool skipNotes = !noteLinesRead;
  // A line at `at` that follows the last one taken after a single LF.
  auto joined = [&end](std::span<const char> line, std::uint64_t at)
      __attribute__((always_inline)) {
    return at == end + 1 && line.data()[-1] == '\n';
  };
  auto recordLine = [&](std::span<const char> line, std::uint64_t at)
      __attribute__((always_inline)) {
    return at <= limit && at + line.size() < byteEnd && !line.empty() && line[0] >= '1' &&
           line[0] <= '9' && joined(line, at) && GedFileSlot::plainLine(line) &&
           !(skipNotes && std::string_view(line.data(), line.size()).starts_with("1 NOTE "));
  };
  auto endsRecord = [&](std::span<const char> line, std::uint64_t at) {
    return !line.empty() && line[0] == '0' && (line.size() == 1 || line[1] == ' ') &&
           joined(line, at);
  };
  bool done = false;
  for (;;) {
    const std::size_t taken = stream.takeWhile([&](std::span<char> line, std::uint64_t at)
                                                   __attribute__((always_inline)) {
                                                     if (!recordLine(line, at)) return false;
                                                     end = at + line.size();
                                                     return true;
                                                   });
    lines += taken;
    slot.lineNumber_ += taken;
    LineSource::Peek peek;
    if (stream.peekLine(peek)) {
      // The line that ended the run, which stands in the buffer as the file holds it.
      if (!endsRecord(peek.line, peek.offset)) break;
      stream.take(peek);
      ++slot.lineNumber_;
      slot.currentLineOffset_ = peek.offset;
      slot.lastReadDelivered_ = true;
      slot.currentIsEndMark_ = false;
      slot.currentInBuffer_ = true;
      slot.currentChanged_ = false;
      slot.currentViewOffset_ = peek.offset;
      slot.currentLine_ = std::string_view(peek.line.data(), peek.line.size());
      done = true;
      break;
    }
    // A line at the buffer's end, or of a rarer kind: read as the loader reads it.
    slot.readRecordLine();
    if (!slot.lastReadDelivered_ || !slot.currentInBuffer_ || slot.currentChanged_ ||
        slot.currentViewOffset_ != slot.currentLineOffset_) {
      break;
    }
    const std::span<const char> line(slot.currentLine_.data(), slot.currentLine_.size());
    if (endsRecord(line, slot.currentLineOffset_)) {
      done = true;
      break;
    }
    if (!recordLine(line, slot.currentLineOffset_)) break;
    end = slot.currentLineOffset_ + line.size();
    ++lines;
  }
  if (!done) {
    // Read again from its first line, which the buffer holds.
    positionSlot(slot, place);
    return false;
  }
  // The trailer becomes the end mark, as the loader makes it.
  if (slot.currentLine_ == "0 TRLR") slot.putEndMark();
  skimmed.place = place;
  skimmed.head = std::string_view(stream.bytesAt(start), headSize);
  skimmed.text = std::string_view(stream.bytesAt(start), static_cast<std::size_t>(end - start));
  skimmed.lineCount = lines;
  skimmed.extent = slot.currentLineOffset_ - start;
  return true;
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
  // A short line: its third to sixth characters, as far as it has them, are upper-cased.
  if (n < 7) {
    if (n > 2) changed = upperCase(p + 2, n - 2);
    return {p, n};
  }
  const TagEdit edit = tagEditOf(p, n);
  if (edit.what == TagEdit::kCut) {
    // The head of the line up to the tag's fourth character moves over the rest of the tag.
    const std::size_t head = edit.begin + 4;
    const std::size_t cut = edit.end - head;
    std::memmove(p + cut, p, head);
    std::memset(p, ' ', cut);
    p += cut;
    n -= cut;
    upperCase(p + edit.begin, 4);
    changed = true;
  } else if (edit.what == TagEdit::kUpperCase) {
    changed = upperCase(p + edit.begin, edit.end - edit.begin);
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
  slot.detachRecord();
  slot.stream_.release();
  slot.readRecordLine();
}

RecordLineRead readToRecordLine(Console& console, GedFileSlot& slot) {
  slot.detachRecord();
  LineSource& stream = slot.stream_;
  stream.release();
  std::span<char> raw;
  for (;;) {
    // The lines of the common kind that do not begin a record are passed over in one go
    // (not at the very start, which the buffer cannot be sent back to), then their ESC checks
    // are made: the keyboard is asked once for each of them.
    const std::uint64_t passedFrom = stream.offset();
    auto passOver = [](std::span<char> line, std::uint64_t) { return !beginsRecord(line); };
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
      slot.lineNumber_ += k;
      slot.currentLineOffset_ = stream.offset();
      slot.lastReadDelivered_ = stream.next(raw);
      ++slot.lineNumber_;
      slot.takeLine(raw);
      return RecordLineRead::kStopped;
    }
    slot.lineNumber_ += passed;
    slot.currentLineOffset_ = stream.offset();
    slot.lastReadDelivered_ = stream.next(raw);
    ++slot.lineNumber_;
    if (!slot.lastReadDelivered_) {
      slot.takeNoLine();
      return RecordLineRead::kEnd;
    }
    if (beginsRecord(raw)) {
      slot.takeLine(raw);
      return RecordLineRead::kFound;
    }
    if (checkAbort(console)) {
      slot.takeLine(raw);
      return RecordLineRead::kStopped;
    }
  }
}

RecordPlace nextRecordPlace(const GedFileSlot& slot) {
  return {slot.currentLineOffset_, slot.lineNumber_ - 1};
}

bool positionSlot(GedFileSlot& slot, const RecordPlace& place) {
  return positionSlot(slot, place, 0);
}

bool positionSlot(GedFileSlot& slot, const RecordPlace& place, std::size_t expected) {
  // A place that the buffer holds is read from it, and the loaded record's bytes stay there.
  if (!slot.stream_.buffered(place.offset)) {
    slot.detachRecord();
    slot.stream_.release();
  }
  // A file that cannot be positioned is one that cannot be read on.
  if (!slot.stream_.seek(place.offset, expected)) {
    slot.readError_ = true;
    return false;
  }
  slot.lineNumber_ = place.lineNumber;
  slot.readRecordLine();
  if (!slot.lastReadDelivered_) slot.readError_ = true;
  return slot.lastReadDelivered_;
}

bool atEndOfFile(const GedFileSlot& slot) {
  return slot.stream_.endOfFile();
}

bool checkReadError(Console& console, GedFileSlot& slot) {
  if (!slot.oddEndSaid_ && slot.stream_.endedInsideCharacter()) {
    console.say<"File %s ends inside a character: its last byte is passed over\n">(
        slot.displayName.c_str());
    slot.oddEndSaid_ = true;
  }
  if (!slot.readError_) return false;
  if (!slot.readErrorShown_) {
    console.say<"Error reading file %s\n">(slot.displayName.c_str());
    slot.readErrorShown_ = true;
  }
  return true;
}

void rewindSlot(Console& console, GedFileSlot& slot) {
  slot.detachRecord();
  slot.stream_.rewind();
  slot.lineNumber_ = 0;
  slot.readError_ = false;
  slot.readErrorShown_ = false;
  slot.blankLineSaid_ = false;
  for (;;) {
    readLine(slot);
    // A file that cannot even be read up to its first individual is of no use to any command.
    if (checkReadError(console, slot)) endProgram(1);
    const bool atIndividual = headLineKind(slot.currentLine_) == RecordKind::kIndividual;
    if (atEndOfFile(slot) && !(slot.lastReadDelivered_ && atIndividual)) {
      console.say("End-of-file encountered while searching for '0 @I'\n");
      console.say("This is probably not a GEDCOM file\n");
      endProgram(0);
    }
    if (atIndividual) return;
  }
}

std::optional<RecordPlace> findBeforeFirstIndividual(Console& console, GedFileSlot& slot,
                                                     RecordKind kind, bool& stopped) {
  stopped = false;
  std::optional<RecordPlace> found;
  if (!positionSlot(slot, RecordPlace{})) {
    checkReadError(console, slot);
    stopped = true;
    return found;
  }
  for (;;) {
    const RecordKind here = headLineKind(slot.currentLine());
    if (here == RecordKind::kIndividual) return found;
    if (here == kind && isRecordHead(slot.currentLine()) && !found) found = nextRecordPlace(slot);
    // The rewind found an individual: only ESC or a read error ends the look before it.
    if (readToRecordLine(console, slot) != RecordLineRead::kFound) {
      checkReadError(console, slot);
      stopped = true;
      return std::nullopt;
    }
  }
}

void reportUnexpectedEnd(Console& console, const GedFileSlot& slot) {
  console.say<"\nUnexpected End-of-File found in file %s\n">(slot.displayName.c_str());
}

}  // namespace tolven
