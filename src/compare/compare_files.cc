#include "compare/compare_files.h"

#include <cinttypes>
#include <tuple>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "compare/difference_report.h"
#include "compare/new_numbering.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "output/styled_writer.h"

namespace tolven {

namespace {

// The order in which the walk meets records: individuals, then families, then records of any
// other kind, each in ascending number, and the end mark after everything. Two records pair
// when their keys are equal.
std::tuple<bool, RecordKind, RecordNumber> walkKey(const Record& record) {
  return {record.isEndMark(), record.kind(), record.number()};
}

bool isNewRecord(const Record& record, const NewNumbering& numbering) {
  if (record.isEndMark()) return false;
  return (record.kind() == RecordKind::kIndividual &&
          record.number() >= numbering.firstNewIndividual) ||
         (record.kind() == RecordKind::kFamily && record.number() >= numbering.firstNewFamily);
}

// A number typed at one of the two questions: after the kind letter when it is given.
RecordNumber typedNumber(const std::string& answer, char kindLetter) {
  return readDigits(firstUpper(answer) == kindLetter ? textFrom(answer, 1) : answer);
}

// The questions before the walk. False when the command ends without writing a file.
bool askQuestions(Console& console, const GedFileSlot& file1, GedFileSlot& file2,
                  CompareSettings& settings, DestinationStyle& destinationStyle, char textAfterC) {
  console.say("\nCompare two GEDCOM files\n");
  if (file1.path == file2.path) {
    showHelpBlock(console, HELP_DIFFERENT_FILES);
    return false;
  }
  destinationStyle = askDestinationStyle(console);
  std::string answer;
  askWithHelp(console, answer, HELP_IGNORE_REFN, "Do you want to ignore the REFN lines? (Y/N/?) ");
  settings.ignoreRefnLines = firstUpper(answer) == 'Y';
  console.say("\n");

  NewNumbering& numbering = settings.numbering;
  if (textAfterC == '\0') return findNewNumbers(console, file2, numbering) == 0;
  console.say("\n   Enter starting New Individual: ");
  console.ask(answer);
  if (answer.empty()) return false;
  numbering.firstNewIndividual = typedNumber(answer, 'I');
  console.say("   Enter starting New Family    : ");
  console.ask(answer);
  if (answer.empty()) return false;
  console.say("\n");
  numbering.firstNewFamily = typedNumber(answer, 'F');
  return numbering.firstNewIndividual != 0 && numbering.firstNewFamily != 0;
}

}  // namespace

ChangedRange compareLoadedPair(const Record& file1, const Record& file2, bool ignoreRefnLines,
                               RecordNumber firstNewFamily) {
  ChangedRange range;
  if (!ignoreRefnLines && file1.sameBytesAs(file2)) {
    // Every line is the same: only the links to new families count as changes.
    for (std::size_t k = 0; k < file1.lineCount(); ++k) {
      const std::string_view line = file1.line(k);
      if (line.starts_with("1 FAM") && linkNumber(line) >= firstNewFamily) {
        if (range.first == 0) range.first = static_cast<int>(k);
        range.last = static_cast<int>(k);
      }
    }
    return range;
  }
  std::size_t j = 0;
  std::size_t i = 0;
  // Up to the end of the shorter record (a record's lines are never empty).
  for (;;) {
    if (ignoreRefnLines) {
      if (contains(file1.line(j), " REFN ")) ++j;
      if (contains(file2.line(i), " REFN ")) ++i;
    }
    const std::string_view line = file1.line(j);
    const std::string_view other = file2.line(i);
    bool changed = line != other;
    // A link to a new family always counts as a change.
    if (line.starts_with("1 FAM") && linkNumber(line) >= firstNewFamily) changed = true;
    if (changed) {
      if (range.first == 0) range.first = static_cast<int>(j);
      range.last = static_cast<int>(j);
    }
    if (line.empty() || other.empty()) break;
    ++j;
    ++i;
  }
  return range;
}

void compareTwoFiles(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                     CompareSettings& settings, DestinationStyle& destinationStyle,
                     const std::string& startClockText, bool noteLinesRead, char textAfterC) {
  if (!askQuestions(console, file1, file2, settings, destinationStyle, textAfterC)) return;

  // Both files are checked before either is emptied: a "tlv.ged" that cannot be created
  // leaves an earlier "tlv.mm" as it was.
  OutputFile report;
  OutputFile newRecords;
  if (!report.prepare(console, "tlv.mm", "TLV.MM")) return;
  if (!newRecords.prepare(console, "tlv.ged", "TLV.GED")) return;
  if (!report.start(console) || !newRecords.start(console)) return;
  const NewNumbering& numbering = settings.numbering;
  const DestinationStyle style = destinationStyle;
  report.print<"%s   New Individuals = I%" PRIu64 "   New Families = F%" PRIu64 "\n\n">(
      startClockText.c_str(), numbering.firstNewIndividual, numbering.firstNewFamily);
  console.say("   Starting the comparison\n");
  const NewRecordLinks links(numbering);

  auto load = [&](GedFileSlot& slot) { loadRecord(console, slot, noteLinesRead); };
  EditableRecord lines;
  // Writes file 1's record into "tlv.ged".
  auto writeNew = [&] {
    lines.reset(file1.record());
    writeStyledRecord(lines, style, links, newRecords, &report);
  };
  load(file1);
  load(file2);
  for (;;) {
    if (checkAbort(console)) break;
    if (file1.record().isEndMark() && file2.record().isEndMark()) break;
    if (report.failed() || newRecords.failed()) break;
    const auto key1 = walkKey(file1.record());
    const auto key2 = walkKey(file2.record());
    if (isNewRecord(file1.record(), numbering)) {
      writeNew();
      if (key2 == key1) load(file2);
      load(file1);
    } else if (key1 == key2) {
      const ChangedRange range = compareLoadedPair(
          file1.record(), file2.record(), settings.ignoreRefnLines, numbering.firstNewFamily);
      if (range.first != 0) {
        reportDifferences(file1.record(), file2.record(), numbering, links.missing(), range.first,
                          range.last, report);
      }
      load(file1);
      load(file2);
    } else if (key2 < key1) {
      for (std::size_t k = 0; k < file2.record().lineCount(); ++k) {
        if (contains(file2.record().line(k), "1 NAME")) {
          report.print<"\n%" PRIu64 " - %-35s - deleted\n">(file2.record().number(),
                                                            file2.record().personName().c_str());
        }
      }
      load(file2);
    } else {
      if (!file1.record().personName().empty()) {
        report.print<"\n%" PRIu64 " - %-35s - inserted in empty slot\n">(
            file1.record().number(), file1.record().personName().c_str());
      } else {
        report.print<"\n%" PRIu64 " - new family inserted in empty slot\n">(
            file1.record().number());
      }
      writeNew();
      load(file1);
    }
  }

  const bool reportWritten = report.close(console);
  newRecords.write("0 TRLR\n");
  const bool recordsWritten = newRecords.close(console);
  if (!reportWritten || !recordsWritten) return;
  // A read error ends the walk as ESC does, but the comparison is not complete.
  const bool file1Failed = checkReadError(console, file1);
  if (checkReadError(console, file2) || file1Failed) return;
  console.say("   Comparison complete\n");
  showHelpBlock(console, HELP_COMPARE_OUTPUTS);
}

}  // namespace tolven
