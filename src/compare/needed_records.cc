#include "compare/needed_records.h"

#include <algorithm>

#include "base/abort.h"
#include "base/console.h"
#include "base/output_file.h"
#include "base/text.h"
#include "engine/loader.h"
#include "output/styled_writer.h"

namespace tolven {

namespace {

// The most characters of a record's title that its report line shows.
constexpr std::size_t kTitleChars = 35;

// The tags whose pointers lead to individuals and families, or that carry text.
constexpr std::string_view kNotNeededTags[] = {"FAMS", "FAMC", "HUSB", "WIFE", "CHIL",
                                               "ASSO", "ALIA", "CONT", "CONC"};

// What the report shows of a record: the text of its first line after the tag (a note's),
// else the value of its first TITL, NAME or FILE line, at most kTitleChars characters (never
// cut inside a UTF-8 character).
std::string titleOf(const Record& record) {
  std::string_view title;
  const std::string_view head = record.line(0);
  const std::size_t tagAt = head.find("@ ");
  if (tagAt != std::string_view::npos) {
    const std::size_t blank = head.find(' ', tagAt + 2);
    if (blank != std::string_view::npos) title = head.substr(blank + 1);
  }
  for (std::size_t k = 1; title.empty() && k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (line.starts_with("1 TITL ") || line.starts_with("1 NAME ") || line.starts_with("1 FILE ")) {
      title = line.substr(7);
    }
  }
  if (title.size() > kTitleChars) {
    std::size_t cut = kTitleChars;
    while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
    title = title.substr(0, cut);
  }
  return std::string(title);
}

}  // namespace

std::string_view neededPointer(std::string_view line) {
  // "LEVEL TAG @ID@", the level a digit or two. Most lines end otherwise.
  if (line.size() < 7 || line.back() != '@') return {};
  const std::size_t tagAt = line.find(' ');
  if (tagAt == std::string_view::npos || tagAt == 0 || line[0] == '0') return {};
  const std::size_t valueAt = line.find(' ', tagAt + 1);
  if (valueAt == std::string_view::npos) return {};
  const std::string_view value = line.substr(valueAt + 1);
  // "@#D...@" escapes of dates and "@@" are no pointers.
  if (value.size() < 3 || value.front() != '@' || value.back() != '@' || value[1] == '#' ||
      value.substr(1, value.size() - 2).find('@') != std::string_view::npos) {
    return {};
  }
  const std::string_view tag = line.substr(tagAt + 1, valueAt - tagAt - 1);
  for (const std::string_view skipped : kNotNeededTags) {
    if (tag == skipped) return {};
  }
  return value.substr(1, value.size() - 2);
}

void NeededRecords::clear() {
  byId_.clear();
  entries_.clear();
  pointed_ = 0;
  scanning_ = false;
}

NeededRecords::Entry& NeededRecords::entry(std::string_view id, bool& added) {
  // Most pointers have been met before: looked up without a text of their own.
  const auto at = byId_.find(id);
  added = at == byId_.end();
  if (!added) return entries_[at->second];
  byId_.emplace(std::string(id), static_cast<std::uint32_t>(entries_.size()));
  entries_.emplace_back();
  entries_.back().id.assign(id);
  return entries_.back();
}

void NeededRecords::settle(Entry& e, State state) {
  if (e.state == State::kPointed) --pointed_;
  e.state = state;
}

void NeededRecords::point(std::string_view id) {
  bool added = false;
  Entry& e = entry(id, added);
  if (!added) return;
  ++pointed_;
  e.pointedInScan = scanning_;
}

void NeededRecords::pointersOf(const Record& record) {
  for (std::size_t k = 1; k < record.lineCount(); ++k) {
    const std::string_view id = neededPointer(record.line(k));
    if (!id.empty()) point(id);
  }
}

void NeededRecords::writtenId(std::string_view id) {
  bool added = false;
  Entry& e = entry(id, added);
  if (added) ++pointed_;
  settle(e, State::kWritten);
}

void NeededRecords::written(const Record& record, const EditableRecord& lines) {
  if (record.kind() == RecordKind::kOther) writtenId(record.id());
  for (std::size_t k = 1; k < lines.lineCount(); ++k) {
    if (lines.dropped(k)) continue;
    const std::string_view id = neededPointer(lines.line(k));
    if (!id.empty()) point(id);
  }
}

void NeededRecords::meet(const Record& record, const RecordPlace& place) {
  const auto at = byId_.find(record.id());
  if (at == byId_.end()) return;
  Entry& e = entries_[at->second];
  if (e.state != State::kPointed) return;
  settle(e, State::kFound);
  e.place = place;
  pointersOf(record);
}

bool NeededRecords::scan(Console& console, Console& loads, GedFileSlot& file1, bool noteLinesRead) {
  for (Entry& e : entries_) e.pointedInScan = false;
  scanning_ = true;
  if (!positionSlot(file1, RecordPlace{})) return false;
  while (pointed_ != 0) {
    const std::string_view line = file1.currentLine();
    if (!file1.currentIsEndMark() && isRecordHead(line)) {
      const RecordHead head = readRecordHead(line);
      const auto at = byId_.find(head.id);
      if (at != byId_.end() && entries_[at->second].state == State::kPointed) {
        Entry& e = entries_[at->second];
        if (head.kind != RecordKind::kOther) {
          settle(e, State::kNotNeeded);
        } else {
          const RecordPlace place = nextRecordPlace(file1);
          if (loadRecord(loads, file1, noteLinesRead)) break;
          meet(file1.record(), place);
          // The loaded record has brought the reading to the next record's first line.
          continue;
        }
      }
    }
    if (file1.currentIsEndMark()) break;
    const RecordLineRead read = readToRecordLine(console, file1);
    if (read == RecordLineRead::kStopped) return false;
    if (read != RecordLineRead::kFound) break;
  }
  scanning_ = false;
  if (checkReadError(console, file1)) return false;
  // What this read did not find is not in the file, but for the pointers of the records it
  // found, which may stand before them (a later read looks for those).
  for (Entry& e : entries_) {
    if (e.state == State::kPointed && !e.pointedInScan) settle(e, State::kAbsent);
  }
  return true;
}

bool NeededRecords::finish(Console& console, Console& loads, GedFileSlot& file1,
                           const GedFileSlot& file2, DestinationStyle style, bool noteLinesRead,
                           OutputFile& newRecords, OutputFile& report) {
  return finish(console, loads, file1, style, noteLinesRead, newRecords, [&](const Line& line) {
    if (line.first) report.write("\n");
    if (line.absent) {
      report.print<"%s - needed by the new records, not in %s\n">(line.id,
                                                                  file1.displayName.c_str());
    } else {
      report.print<"%s - %-35s - needed by the new records, in %s too\n">(
          line.id, line.title, file2.displayName.c_str());
    }
  });
}

bool NeededRecords::finish(Console& console, Console& loads, GedFileSlot& file1,
                           DestinationStyle style, bool noteLinesRead, OutputFile& newRecords,
                           const std::function<void(const Line&)>& say) {
  while (pointed_ != 0) {
    if (!scan(console, loads, file1, noteLinesRead)) return false;
  }
  std::vector<const Entry*> found;
  bool absent = false;
  for (const Entry& e : entries_) {
    if (e.state == State::kFound) found.push_back(&e);
    if (e.state == State::kAbsent) absent = true;
  }
  if (found.empty() && !absent) return true;
  std::sort(found.begin(), found.end(),
            [](const Entry* a, const Entry* b) { return a->place.offset < b->place.offset; });
  const EveryLinkKept keepAllLinks;
  EditableRecord lines;
  bool first = true;
  for (const Entry* e : found) {
    if (checkAbort(console)) return false;
    if (!positionSlot(file1, e->place) || loadRecord(loads, file1, noteLinesRead)) {
      checkReadError(console, file1);
      return false;
    }
    const Record& record = file1.record();
    lines.reset(record);
    writeStyledRecord(lines, style, keepAllLinks, newRecords, nullptr);
    const std::string title = titleOf(record);
    say(Line{record.id(), title, false, first});
    first = false;
  }
  for (const Entry& e : entries_) {
    if (e.state != State::kAbsent) continue;
    say(Line{e.id, {}, true, first});
    first = false;
  }
  return !checkReadError(console, file1);
}

}  // namespace tolven
