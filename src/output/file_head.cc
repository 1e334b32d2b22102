#include "output/file_head.h"

#include "base/console.h"
#include "base/output_file.h"
#include "base/silent_console.h"
#include "engine/loader.h"
#include "engine/record.h"
#include "engine/slot.h"
#include "output/styled_writer.h"

namespace tolven {

namespace {

constexpr std::string_view kUtf8Charset = "1 CHAR UTF-8";

// True when `line` is a level-1 line with the tag `tag` ("1 CHAR ASCII" for "CHAR").
bool isLevelOneLine(std::string_view line, std::string_view tag) {
  return line.size() >= 2 + tag.size() && line.starts_with("1 ") &&
         line.substr(2, tag.size()) == tag &&
         (line.size() == 2 + tag.size() || line[2 + tag.size()] == ' ');
}

// True when every byte of the file's text is UTF-8, as the reader gives it: read line by line
// (a sequence never runs over a line end).
bool fileIsUtf8Text(GedFileSlot& reader) {
  if (!positionSlot(reader, RecordPlace{})) return false;
  for (;;) {
    if (!isUtf8Text(reader.currentLine())) return false;
    if (atEndOfFile(reader)) break;
    readLine(reader);
  }
  SilentConsole quiet;
  return !checkReadError(quiet, reader);
}

// Looks for the record `id` that is neither an individual nor a family, by the first lines of
// the records from the top of the file, and loads it. False when the file has none, and after
// ESC (then `stopped`).
bool loadRecordById(Console& console, GedFileSlot& reader, std::string_view id, bool noteLinesRead,
                    bool& stopped) {
  stopped = false;
  if (!positionSlot(reader, RecordPlace{})) return false;
  for (;;) {
    const std::string_view line = reader.currentLine();
    if (!reader.currentIsEndMark() && isRecordHead(line)) {
      const RecordHead head = readRecordHead(line);
      if (head.kind == RecordKind::kOther && head.id == id) {
        SilentConsole quiet;
        return !loadRecord(quiet, reader, noteLinesRead);
      }
    }
    const RecordLineRead read = readToRecordLine(console, reader);
    if (read == RecordLineRead::kStopped) stopped = true;
    if (read != RecordLineRead::kFound) return false;
  }
}

// writeFileHead, reading the file through `from`.
bool writeHeadFrom(Console& console, GedFileSlot& from, bool readAsUtf16, DestinationStyle style,
                   bool noteLinesRead, OutputFile& out, std::string& submitter) {
  SilentConsole quiet;
  if (!loadHeader(quiet, from)) {
    out.write(minimalHeader(readAsUtf16 || fileIsUtf8Text(from) ? "UTF-8" : "ANSI"));
    return true;
  }
  EditableRecord lines(from.record());
  setHeaderCharset(lines, readAsUtf16, readAsUtf16 || from.beginsWithUtf8Mark());
  for (std::size_t k = 0; k < lines.lineCount(); ++k) {
    out.write(lines.line(k));
    out.write("\n");
  }
  const std::string id(headerSubmitter(lines));
  if (id.empty()) return true;
  bool stopped = false;
  if (loadRecordById(console, from, id, noteLinesRead, stopped)) {
    lines.reset(from.record());
    writeStyledRecord(lines, style, EveryLinkKept(), out, nullptr);
    submitter = id;
  }
  return !stopped;
}

}  // namespace

std::string minimalHeader(std::string_view charset) {
  std::string text = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR ";
  text += charset;
  text += '\n';
  return text;
}

void setHeaderCharset(EditableRecord& lines, bool readAsUtf16, bool utf8Text) {
  if (!readAsUtf16 && !utf8Text) return;
  for (std::size_t k = 1; k < lines.lineCount(); ++k) {
    if (!isLevelOneLine(lines.line(k), "CHAR")) continue;
    // The reader has turned the UTF-16 text into UTF-8.
    if (readAsUtf16) lines.edit(k) = kUtf8Charset;
    return;
  }
  lines.append(kUtf8Charset);
}

std::string_view headerSubmitter(const EditableRecord& lines) {
  for (std::size_t k = 1; k < lines.lineCount(); ++k) {
    const std::string_view line = lines.line(k);
    if (!isLevelOneLine(line, "SUBM")) continue;
    const std::string_view value = line.substr(std::min<std::size_t>(line.size(), 7));
    if (value.size() > 2 && value.front() == '@' && value.back() == '@') {
      return value.substr(1, value.size() - 2);
    }
    return {};
  }
  return {};
}

bool writeFileHead(Console& console, GedFileSlot& slot, DestinationStyle style, bool noteLinesRead,
                   OutputFile& out, std::string& submitter) {
  submitter.clear();
  // The file is read by a reader of its own where it can be opened again; otherwise by the
  // slot, which is then put back where it stood.
  // The header is read with a small buffer, which grows where a line needs more room.
  constexpr std::size_t kReaderBuffer = 64 * 1024;
  GedFileSlot reader;
  const bool ownReader =
      reader.open(slot.openedPath, kReaderBuffer) && reader.identity() == slot.identity();
  GedFileSlot& from = ownReader ? reader : slot;
  const RecordPlace place = nextRecordPlace(slot);
  const bool written =
      writeHeadFrom(console, from, slot.readAsUtf16(), style, noteLinesRead, out, submitter);
  if (!ownReader) positionSlot(slot, place);
  return written;
}

bool isUtf8Text(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    // The count of continuation bytes, and the least value of the second byte's place that a
    // shortest form allows (no overlong forms, nothing above U+10FFFF, no surrogates).
    std::size_t more = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) <= more) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t k = 2; k <= more; ++k) {
      if (p[k] < 0x80 || p[k] > 0xBF) return false;
    }
    p += more + 1;
  }
  return true;
}

}  // namespace tolven
