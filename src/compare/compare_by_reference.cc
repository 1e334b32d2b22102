#include "compare/compare_by_reference.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/program_exit.h"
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

// A console that shows nothing: the loads of the index pass must not speak. It remembers
// whether anything was said.
class SilentConsole : public Console {
 public:
  bool spoke = false;

  void clearScreen() override {}
  void setColour(int) override {}
  void writeColoured(std::string_view) override { spoke = true; }
  void writePlain(std::string_view) override { spoke = true; }
  void flush() override {}
  bool interactive() const override { return false; }
  bool readLine(std::string&, std::size_t) override { return false; }
  bool keyWaiting() override { return false; }
  int readKey() override { return 0; }
  std::time_t now() override { return 0; }
  std::optional<std::uint64_t> fileSize(const std::string&) override { return std::nullopt; }
  std::optional<std::string> findOnPath(const std::string&) override { return std::nullopt; }
};

// File 1's individuals by their reference numbers: for each text, the positions (counted
// from the first individual) of the records that carry it, in file order, and where each
// individual record begins. Built in one pass over file 1's individuals; the search for a
// reference number then costs a look-up instead of a walk through the file.
struct ReferenceIndex {
  std::unordered_map<std::string, std::vector<std::size_t>> byRefn;
  std::vector<RecordPlace> places;
  std::size_t individuals = 0;  ///< records before the first family
};

enum class Indexed { kReady, kStop, kUnusable };

// Reads file 1 from its first individual to its first family. The index is unusable for a
// file that the walk of the search would see otherwise than as plain records followed by a
// family: a file without families, a blank line among the individuals, a record too long,
// a file that cannot be positioned. Those are searched by walking file 1.
Indexed buildIndex(Run& run, ReferenceIndex& index) {
  GedFileSlot& file1 = run.file1;
  SilentConsole quiet;
  try {
    for (;;) {
      if (checkAbort(run.console)) return Indexed::kStop;
      const RecordPlace place = nextRecordPlace(file1);
      if (loadRecord(quiet, file1, run.noteLinesRead) || quiet.spoke) return Indexed::kUnusable;
      if (file1.recordId.starts_with("F")) break;
      if (!file1.refn.empty()) index.byRefn[file1.refn].push_back(index.places.size());
      index.places.push_back(place);
    }
  } catch (const ProgramExit&) {
    return Indexed::kUnusable;
  }
  index.individuals = index.places.size();
  rewindSlot(run.console, file1);
  return Indexed::kReady;
}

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

// The search of searchFile1 through the index: the first record with the reference number
// at or after `next` (where file 1's reading stands), else, unless the search began at the
// top, the first from the top; the found record is loaded into file 1.
Search searchIndex(Run& run, const ReferenceIndex& index, const std::string& label,
                   bool& searchFromTop, std::size_t& next) {
  GedFileSlot& file1 = run.file1;
  const auto entry = index.byRefn.find(run.file2.refn);
  auto firstFrom = [&](std::size_t from) -> const std::size_t* {
    if (entry == index.byRefn.end()) return nullptr;
    const auto& ordinals = entry->second;
    const auto at = std::lower_bound(ordinals.begin(), ordinals.end(), from);
    return at == ordinals.end() ? nullptr : &*at;
  };
  const std::size_t* found = firstFrom(next);
  if (found == nullptr) {
    // The walk would have reached file 1's first family and gone back to its top.
    next = 0;
    if (!searchFromTop) {
      searchFromTop = true;
      found = firstFrom(0);
    }
  }
  if (found == nullptr) {
    run.tell(strFormat("%sNot found in %s\n", label.c_str(), file1.displayName.c_str()));
    ++run.counts.notFound;
    return Search::kNotFound;
  }
  next = *found + 1;
  searchFromTop = false;
  if (positionSlot(file1, index.places[*found])) {
    run.load(file1);
  } else {
    file1.readError = true;
  }
  if (checkReadError(run.console, file1)) return Search::kStop;
  return Search::kFound;
}

}  // namespace

void compareByReference(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                        const std::string& startClockText, bool noteLinesRead,
                        ReferenceSearch how) {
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
  ReferenceIndex index;
  bool indexed = false;
  if (how == ReferenceSearch::kIndex) {
    const Indexed built = buildIndex(run, index);
    if (built == Indexed::kStop) {
      report.close(console);
      return;
    }
    if (built == Indexed::kUnusable) rewindSlot(console, file1);
    indexed = built == Indexed::kReady;
  }
  std::size_t next = 0;  // with the index: where file 1's reading stands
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
      if (!indexed) rewindSlot(console, file1);
      next = 0;
      searchFromTop = true;
      lastNumber = 0;
    } else {
      lastNumber = file2.recordNumber;
    }
    const Search found = indexed ? searchIndex(run, index, label, searchFromTop, next)
                                 : searchFile1(run, label, searchFromTop);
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
