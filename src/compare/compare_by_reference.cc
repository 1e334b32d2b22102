#include "compare/compare_by_reference.h"

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/text.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

struct Counts {
  int misCompares = 0;
  int missing = 0;
  int notFound = 0;
};

// The walks of one run: the console, both files and the report.
struct Run {
  Console& console;
  GedFileSlot& file1;
  GedFileSlot& file2;
  OutputFile& report;
  bool noteLinesRead;
  Counts counts;

  // Writes a finding both to the screen and to the report.
  void tell(const std::string& text) {
    console.say("%s", text.c_str());
    report.write(text);
  }
  bool load(GedFileSlot& slot) { return loadRecord(console, slot, noteLinesRead); }
};

// Compares a matched pair from their second lines on; reports the first differing line.
// Family links differ between two databases that number their families independently.
void comparePair(Run& run) {
  const GedFileSlot& file1 = run.file1;
  const GedFileSlot& file2 = run.file2;
  for (std::size_t k = 1; k < static_cast<std::size_t>(kMaxRecordLines); ++k) {
    const std::string_view a = file1.line(k);
    const std::string_view b = file2.line(k);
    if (a.empty() && b.empty()) return;
    if (a == b) continue;
    if ((a.starts_with("1 FAMS") && b.starts_with("1 FAMS")) ||
        (a.starts_with("1 FAMC") && b.starts_with("1 FAMC"))) {
      continue;
    }
    run.tell(strFormat("%s - %-5s Line %3d   %s   !=   %-5s %s\n", file2.refn.c_str(),
                       file1.recordId.c_str(), static_cast<int>(k + 1), file1.displayName.c_str(),
                       file2.recordId.c_str(), file2.displayName.c_str()));
    ++run.counts.misCompares;
    return;
  }
}

enum class Search { kFound, kNotFound, kStop };

// Looks in file 1, from where its reading stands, for the reference number of file 2's
// record; searches once more from file 1's top before giving up.
Search searchFile1(Run& run, const std::string& label, bool& searchFromTop) {
  GedFileSlot& file1 = run.file1;
  const GedFileSlot& file2 = run.file2;
  for (;;) {
    if (checkAbort(run.console)) return Search::kStop;
    if (run.load(file1)) {
      if (checkReadError(run.console, file1)) return Search::kStop;
      reportUnexpectedEnd(run.console, file1);
      run.console.say("We found the EOF before finding the families\n");
      return Search::kStop;
    }
    if (file1.recordId.starts_with("F")) {
      rewindSlot(run.console, file1);
      if (searchFromTop) {
        run.tell(strFormat("%sNot found in %s\n", label.c_str(), file1.displayName.c_str()));
        ++run.counts.notFound;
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

void compareByReference(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                        const std::string& startClockText, bool noteLinesRead) {
  if (file1.path == file2.path) {
    showHelpBlock(console, HELP_DIFFERENT_FILES);
    return;
  }
  file1.recordId.clear();
  file2.recordId.clear();
  console.say("\nCompare by reference number\n");

  OutputFile report;
  if (!report.create(console, "tlv.mm", "TLV.MM")) return;
  report.print("%s   Compare by Reference Number\n", startClockText.c_str());
  report.print("%s   is a subset of   %s\n\n", file2.displayName.c_str(),
               file1.displayName.c_str());

  Run run{console, file1, file2, report, noteLinesRead, {}};
  Counts& counts = run.counts;
  bool searchFromTop = true;
  RecordNumber lastNumber = 0;
  for (;;) {
    if (checkAbort(console)) break;
    if (run.load(file2)) {
      report.close(console);
      if (checkReadError(console, file2)) return;
      reportUnexpectedEnd(console, file2);
      console.say("We found the EOF before finding the families\n");
      return;
    }
    if (file2.recordId.starts_with("F")) break;
    const std::string label =
        strFormat("%-5s - %-35s - ", file2.recordId.c_str(), file2.personName.c_str());
    if (file2.refn.empty()) {
      run.tell(label + "No reference number\n");
      ++counts.missing;
      continue;
    }
    if (lastNumber > file2.recordNumber) {
      rewindSlot(console, file1);
      searchFromTop = true;
      lastNumber = 0;
    } else {
      lastNumber = file2.recordNumber;
    }
    const Search found = searchFile1(run, label, searchFromTop);
    if (found == Search::kStop) {
      report.close(console);
      return;
    }
    if (found == Search::kFound) comparePair(run);
  }

  if (!report.close(console)) return;
  const bool file1Failed = checkReadError(console, file1);
  if (checkReadError(console, file2) || file1Failed) return;
  if (counts.misCompares > 0 || counts.missing > 0 || counts.notFound > 0) {
    console.say("\nDifferences are listed in file TLV.MM\n");
  }
  if (counts.misCompares > 0) console.say("   %5d mis-compares\n", counts.misCompares);
  if (counts.missing > 0) console.say("   %5d reference numbers missing\n", counts.missing);
  if (counts.notFound > 0) {
    console.say("   %5d not found in %s\n", counts.notFound, file1.displayName.c_str());
  }
}

}  // namespace tolven
