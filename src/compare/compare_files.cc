#include "compare/compare_files.h"

#include <tuple>

#include "compare/difference_report.h"
#include "engine/loader.h"
#include "output/styled_writer.h"
#include "shell/abort.h"
#include "shell/help.h"
#include "shell/output_file.h"
#include "shell/session.h"

namespace tolven {

namespace {

// The order in which the walk meets records: individuals, then families, then records of any
// other kind, each in ascending number, and the end mark after everything. Two records pair
// when their keys are equal.
std::tuple<bool, int, RecordNumber> walkKey(const GedFileSlot& slot) {
  const char kind = charAt(slot.recordId, 0);
  const int kindClass = kind == 'I' ? 0 : kind == 'F' ? 1 : 2;
  return {slot.atEndMark, kindClass, slot.recordNumber};
}

bool isNewRecord(const GedFileSlot& slot, const NewNumbering& numbering) {
  if (slot.atEndMark) return false;
  const char kind = charAt(slot.recordId, 0);
  return (kind == 'I' && slot.recordNumber >= numbering.firstNewIndividual) ||
         (kind == 'F' && slot.recordNumber >= numbering.firstNewFamily);
}

// A number typed at one of the two questions: after the kind letter when it is given.
RecordNumber typedNumber(const std::string& answer, char kindLetter) {
  return readDigits(firstUpper(answer) == kindLetter ? fromChar(answer, 2) : answer);
}

// The questions before the walk. False when the command ends without writing a file.
bool askQuestions(Session& session, char textAfterC) {
  session.say("\nCompare two GEDCOM files\n");
  if (session.slot(0).path == session.slot(1).path) {
    showHelpBlock(session, HELP_DIFFERENT_FILES);
    return false;
  }
  askDestinationStyle(session);
  for (;;) {
    session.say("Do you want to ignore the REFN lines? (Y/N/?) ");
    session.ask(session.answer);
    if (!beginsWith(session.answer, "?")) break;
    showHelpBlock(session, HELP_IGNORE_REFN);
  }
  session.ignoreRefnLines = firstUpper(session.answer) == 'Y';
  session.say("\n");

  NewNumbering& numbering = session.numbering;
  if (textAfterC == '\0') return findNewNumbers(session) == 0;
  session.say("\n   Enter starting New Individual: ");
  session.ask(session.answer);
  if (session.answer.empty()) return false;
  numbering.firstNewIndividual = typedNumber(session.answer, 'I');
  session.say("   Enter starting New Family    : ");
  session.ask(session.answer);
  if (session.answer.empty()) return false;
  session.say("\n");
  numbering.firstNewFamily = typedNumber(session.answer, 'F');
  return numbering.firstNewIndividual != 0 && numbering.firstNewFamily != 0;
}

}  // namespace

ChangedRange compareLoadedPair(Session& session) {
  const RecordBuffer& a = session.slot(0).cells;
  const RecordBuffer& b = session.slot(1).cells;
  ChangedRange range;
  std::size_t j = 0;
  std::size_t i = 0;
  while (j < static_cast<std::size_t>(kMaxRecordLines)) {
    if (session.ignoreRefnLines) {
      if (contains(a.at(j), " REFN ")) ++j;
      if (contains(b.at(i), " REFN ")) ++i;
    }
    const std::string_view line = a.at(j);
    bool changed = line != b.at(i);
    // A link to a new family always counts as a change.
    if (beginsWith(line, "1 FAM") &&
        readDigits(fromChar(line, 10)) >= session.numbering.firstNewFamily) {
      changed = true;
    }
    if (changed) {
      if (range.first == 0) range.first = static_cast<int>(j);
      range.last = static_cast<int>(j);
    }
    if (line.empty() || b.at(i).empty()) break;
    ++j;
    ++i;
  }
  return range;
}

void compareTwoFiles(Session& session, char textAfterC) {
  if (!askQuestions(session, textAfterC)) return;

  OutputFile report;
  OutputFile newRecords;
  if (!report.create(session, "tlv.mm", "TLV.MM")) return;
  if (!newRecords.create(session, "tlv.ged", "TLV.GED")) return;
  const NewNumbering& numbering = session.numbering;
  report.print("%s   New Individuals = I%llu   New Families = F%llu\n\n",
               session.startClockText.c_str(),
               static_cast<unsigned long long>(numbering.firstNewIndividual),
               static_cast<unsigned long long>(numbering.firstNewFamily));
  session.say("   Starting the comparison\n");

  GedFileSlot& file1 = session.slot(0);
  GedFileSlot& file2 = session.slot(1);
  loadRecord(session, file1);
  loadRecord(session, file2);
  for (;;) {
    if (checkAbort(session)) break;
    if (file1.atEndMark && file2.atEndMark) break;
    if (report.failed() || newRecords.failed()) break;
    const auto key1 = walkKey(file1);
    const auto key2 = walkKey(file2);
    if (isNewRecord(file1, numbering)) {
      writeStyledRecord(session, file1, newRecords, &report);
      if (key2 == key1) loadRecord(session, file2);
      loadRecord(session, file1);
    } else if (key1 == key2) {
      const ChangedRange range = compareLoadedPair(session);
      if (range.first != 0) reportDifferences(session, range.first, range.last, report);
      loadRecord(session, file1);
      loadRecord(session, file2);
    } else if (key2 < key1) {
      for (std::size_t k = 0; k < file2.cells.cells.size() && !file2.cells[k].empty(); ++k) {
        if (contains(file2.cells[k], "1 NAME")) {
          report.print("\n%llu - %-35s - deleted\n",
                       static_cast<unsigned long long>(file2.recordNumber),
                       file2.personName.c_str());
        }
      }
      loadRecord(session, file2);
    } else {
      if (!file1.personName.empty()) {
        report.print("\n%llu - %-35s - inserted in empty slot\n",
                     static_cast<unsigned long long>(file1.recordNumber), file1.personName.c_str());
      } else {
        report.print("\n%llu - new family inserted in empty slot\n",
                     static_cast<unsigned long long>(file1.recordNumber));
      }
      writeStyledRecord(session, file1, newRecords, &report);
      loadRecord(session, file1);
    }
  }

  const bool reportWritten = report.close(session);
  newRecords.write("0 TRLR\n");
  const bool recordsWritten = newRecords.close(session);
  if (!reportWritten || !recordsWritten) return;
  session.say("   Comparison complete\n");
  showHelpBlock(session, HELP_COMPARE_OUTPUTS);
}

}  // namespace tolven
