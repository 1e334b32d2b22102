#include "compare/compare_by_reference.h"

#include "engine/loader.h"
#include "shell/abort.h"
#include "shell/help.h"
#include "shell/output_file.h"
#include "shell/session.h"

namespace tolven {

namespace {

struct Counts {
  int misCompares = 0;
  int missing = 0;
  int notFound = 0;
};

// Writes a finding both to the screen and to the report.
void tell(Session& session, OutputFile& report, const std::string& text) {
  session.say("%s", text.c_str());
  report.write(text);
}

// Compares a matched pair from their second lines on; reports the first differing line.
// Family links differ between two databases that number their families independently.
void comparePair(Session& session, OutputFile& report, Counts& counts) {
  const GedFileSlot& file1 = session.slot(0);
  const GedFileSlot& file2 = session.slot(1);
  for (std::size_t k = 1; k < static_cast<std::size_t>(kMaxRecordLines); ++k) {
    // The walk goes on only while both lines hold text, so it never reaches the old lines
    // that stand in the cells after a record's end.
    const std::string_view a = file1.cells.at(k);
    const std::string_view b = file2.cells.at(k);
    if (a.empty() && b.empty()) return;
    if (a == b) continue;
    if ((beginsWith(a, "1 FAMS") && beginsWith(b, "1 FAMS")) ||
        (beginsWith(a, "1 FAMC") && beginsWith(b, "1 FAMC"))) {
      continue;
    }
    tell(session, report,
         strFormat("%s - %-5s Line %3d   %s   !=   %-5s %s\n", file2.refn.c_str(),
                   file1.recordId.c_str(), static_cast<int>(k + 1), file1.displayName.c_str(),
                   file2.recordId.c_str(), file2.displayName.c_str()));
    ++counts.misCompares;
    return;
  }
}

enum class Search { kFound, kNotFound, kStop };

// Looks in file 1, from where its reading stands, for the reference number of file 2's
// record; searches once more from file 1's top before giving up.
Search searchFile1(Session& session, OutputFile& report, Counts& counts, const std::string& label,
                   bool& searchFromTop) {
  GedFileSlot& file1 = session.slot(0);
  const GedFileSlot& file2 = session.slot(1);
  for (;;) {
    if (checkAbort(session)) return Search::kStop;
    if (loadRecord(session, file1)) {
      reportUnexpectedEnd(session, file1);
      session.say("We found the EOF before finding the families\n");
      return Search::kStop;
    }
    if (beginsWith(file1.recordId, "F")) {
      rewindSlot(session, file1);
      if (searchFromTop) {
        tell(session, report,
             strFormat("%sNot found in %s\n", label.c_str(), file1.displayName.c_str()));
        ++counts.notFound;
        return Search::kNotFound;
      }
      searchFromTop = true;
      continue;
    }
    if (file1.refn != file2.refn) continue;
    searchFromTop = false;
    return Search::kFound;
  }
}

}  // namespace

void compareByReference(Session& session) {
  GedFileSlot& file1 = session.slot(0);
  GedFileSlot& file2 = session.slot(1);
  if (file1.path == file2.path) {
    showHelpBlock(session, HELP_DIFFERENT_FILES);
    return;
  }
  file1.recordId.clear();
  file2.recordId.clear();
  session.say("\nCompare by reference number\n");

  OutputFile report;
  if (!report.create(session, "tlv.mm", "TLV.MM")) return;
  report.print("%s   Compare by Reference Number\n", session.startClockText.c_str());
  report.print("%s   is a subset of   %s\n\n", file2.displayName.c_str(),
               file1.displayName.c_str());

  Counts counts;
  bool searchFromTop = true;
  RecordNumber lastNumber = 0;
  for (;;) {
    if (checkAbort(session)) break;
    if (loadRecord(session, file2)) {
      reportUnexpectedEnd(session, file2);
      report.close(session);
      session.say("We found the EOF before finding the families\n");
      return;
    }
    if (beginsWith(file2.recordId, "F")) break;
    const std::string label =
        strFormat("%-5s - %-35s - ", file2.recordId.c_str(), file2.personName.c_str());
    if (file2.refn.empty()) {
      tell(session, report, label + "No reference number\n");
      ++counts.missing;
      continue;
    }
    if (lastNumber > file2.recordNumber) {
      rewindSlot(session, file1);
      searchFromTop = true;
      lastNumber = 0;
    } else {
      lastNumber = file2.recordNumber;
    }
    const Search found = searchFile1(session, report, counts, label, searchFromTop);
    if (found == Search::kStop) {
      report.close(session);
      return;
    }
    if (found == Search::kFound) comparePair(session, report, counts);
  }

  if (!report.close(session)) return;
  if (counts.misCompares > 0 || counts.missing > 0 || counts.notFound > 0) {
    session.say("\nDifferences are listed in file TLV.MM\n");
  }
  if (counts.misCompares > 0) session.say("   %5d mis-compares\n", counts.misCompares);
  if (counts.missing > 0) session.say("   %5d reference numbers missing\n", counts.missing);
  if (counts.notFound > 0) {
    session.say("   %5d not found in %s\n", counts.notFound, file1.displayName.c_str());
  }
}

}  // namespace tolven
