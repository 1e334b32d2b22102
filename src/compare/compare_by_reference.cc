#include "compare/compare_by_reference.h"

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/format.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/program_exit.h"
#include "base/silent_console.h"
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
  /// A family record of the file has been met (or, at the end of a walk over it, found
  /// before its first individual): the end of the file is the end of its individuals then,
  /// and not a file without families.
  bool file1HasFamily = false;
  bool file2HasFamily = false;

  // Writes a finding both to the screen and to the report.
  void tell(const std::string& text) {
    console.say<"%s">(text.c_str());
    report.write(text);
  }
  bool load(GedFileSlot& slot) { return loadRecord(console, slot, noteLinesRead); }
  /// At the end of a walk over `slot`: whether the file has a family record, looked for before
  /// its first individual where the walk met none (the slot then stands at its first
  /// individual). False too after ESC or a read error (`stopped`).
  bool hasFamily(GedFileSlot& slot, bool& met, bool& stopped) {
    stopped = false;
    if (!met)
      met = findBeforeFirstIndividual(console, slot, RecordKind::kFamily, stopped).has_value();
    return met;
  }
  // The head of a finding about file 2's record, made only for a finding.
  std::string label() const {
    return strFormat<"%-5s - %-35s - ">(file2.record().id().c_str(),
                                        file2.record().personName().c_str());
  }
};

// File 1's individuals by their reference numbers: for each text, the positions (counted
// from the first individual) of the records that carry it, in file order, and where each
// individual record begins. Built in one pass over file 1's individuals; the search for a
// reference number then costs a look-up instead of a walk through the file.
//
// Its memory: about 36 bytes for each individual (its place, where its text begins, its
// position in the list of its text, a bucket of the hash table and, while the lists are
// made, the number of its text) and the text itself, and for each distinct text 48 bytes
// (its entry in the table, and where its list begins and, while the lists are made, how long
// it is).
class ReferenceIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::vector<RecordPlace> places;
  std::size_t individuals = 0;  ///< the individual records of the file

  /// Room for about `count` individuals, taken as they come: memory that is never filled is
  /// never used, and the lists need not move as they grow.
  void reserve(std::size_t count) {
    places.reserve(count);
    textStart_.reserve(count + 1);
  }

  /// Adds the next individual, at `place`, with its reference number (empty for none); false
  /// when the index's 32-bit numbers cannot count it.
  bool add(const RecordPlace& place, std::string_view refn) {
    if (places.size() >= kNone / 2 || texts_.size() + refn.size() >= kNone) return false;
    if (textStart_.empty()) textStart_.push_back(0);
    texts_ += refn;
    textStart_.push_back(static_cast<std::uint32_t>(texts_.size()));
    places.push_back(place);
    return true;
  }

  /// Numbers the distinct texts and lists each one's individuals, once all are added. The
  /// table is filled only now, when the texts it points into no longer move and the number
  /// of individuals is known: it is sized once.
  void finish() {
    individuals = places.size();
    numbers_.reserve(individuals);
    std::vector<std::uint32_t> textOf(individuals, kNone);  // each individual's text number
    std::vector<std::uint32_t> count;                       // the individuals of each text
    for (std::size_t k = 0; k < individuals; ++k) {
      const std::string_view text = textAt(k);
      if (text.empty()) continue;
      const auto [at, added] = numbers_.try_emplace(text, static_cast<std::uint32_t>(count.size()));
      if (added) count.push_back(0);
      ++count[at->second];
      textOf[k] = at->second;
    }
    first_.assign(count.size() + 1, 0);
    for (std::size_t t = 0; t < count.size(); ++t) first_[t + 1] = first_[t] + count[t];
    positions_.assign(first_.back(), 0);
    // From the last individual back, so that each text's list comes out in file order.
    for (std::size_t k = individuals; k-- > 0;) {
      const std::uint32_t t = textOf[k];
      if (t != kNone) positions_[first_[t] + --count[t]] = static_cast<std::uint32_t>(k);
    }
  }

  /// True when individual `k` carries the reference number `refn` (not empty).
  bool carries(std::size_t k, std::string_view refn) const {
    return k < individuals && textAt(k) == refn;
  }

  /// The number of the text `refn`, or kNone when no individual carries it.
  std::uint32_t find(std::string_view refn) const {
    const auto at = numbers_.find(refn);
    return at == numbers_.end() ? kNone : at->second;
  }

  /// The first individual at or after `from` that carries text number `text`, if any.
  const std::uint32_t* firstFrom(std::uint32_t text, std::size_t from) const {
    if (text == kNone) return nullptr;
    const auto begin = positions_.begin() + first_[text];
    const auto end = positions_.begin() + first_[text + 1];
    const auto at = std::lower_bound(begin, end, from);
    return at == end ? nullptr : &*at;
  }

 private:
  /// Individual `k`'s reference number (empty for none).
  std::string_view textAt(std::size_t k) const {
    return std::string_view(texts_).substr(textStart_[k], textStart_[k + 1] - textStart_[k]);
  }

  std::string texts_;                     ///< each individual's text, one after another
  std::vector<std::uint32_t> textStart_;  ///< where each individual's text begins (and the end)
  /// The table's entries come from one pool and go with it at once: the allocator, asked for
  /// each entry in turn, would cost more than the table's look-ups.
  std::pmr::monotonic_buffer_resource pool_;
  std::pmr::unordered_map<std::string_view, std::uint32_t> numbers_{&pool_};  ///< text -> number
  std::vector<std::uint32_t> first_;      ///< where each text's individuals begin in positions_
  std::vector<std::uint32_t> positions_;  ///< the individuals of each text, in file order
};

enum class Indexed { kReady, kStop, kUnusable };

// Reads file 1 from its first individual to its end, for its individual records wherever
// they stand. The index is unusable for a file that the walk of the search would see
// otherwise than as plain records with a family among them: a file without families, a blank
// line, a record too long, a file that cannot be positioned, a file too large for the index's
// 32-bit numbers. Those are searched by walking file 1.
Indexed buildIndex(Run& run, ReferenceIndex& index) {
  GedFileSlot& file1 = run.file1;
  // The loads of the index pass must not speak: what they would say makes the index unusable.
  SilentConsole quiet;
  // An individual's record takes more than a hundred bytes.
  index.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(file1.fileSize / 128, 1u << 26)));
  try {
    for (;;) {
      if (checkAbort(run.console)) return Indexed::kStop;
      const RecordPlace place = nextRecordPlace(file1);
      const bool atEnd = loadRecord(quiet, file1, run.noteLinesRead);
      if (quiet.spoke) return Indexed::kUnusable;
      if (atEnd) break;
      const RecordKind kind = file1.record().kind();
      if (kind == RecordKind::kFamily) run.file1HasFamily = true;
      if (kind != RecordKind::kIndividual) continue;
      if (!index.add(place, file1.record().refn())) return Indexed::kUnusable;
    }
    bool stopped = false;
    const bool hasFamily = run.hasFamily(file1, run.file1HasFamily, stopped);
    if (stopped) return Indexed::kStop;
    if (!hasFamily) return Indexed::kUnusable;
  } catch (const ProgramExit&) {
    return Indexed::kUnusable;
  }
  index.finish();
  rewindSlot(run.console, file1);
  return Indexed::kReady;
}

// Compares a matched pair from their second lines on; reports the first differing line.
// Family links differ between two databases that number their families independently.
void comparePair(Run& run) {
  const GedFileSlot& file1 = run.file1;
  const GedFileSlot& file2 = run.file2;
  // Up to the end of the longer record (a record's lines are never empty).
  for (std::size_t k = 1;; ++k) {
    const std::string_view a = file1.record().line(k);
    const std::string_view b = file2.record().line(k);
    if (a.empty() && b.empty()) return;
    if (a == b) continue;
    if ((a.starts_with("1 FAMS") && b.starts_with("1 FAMS")) ||
        (a.starts_with("1 FAMC") && b.starts_with("1 FAMC"))) {
      continue;
    }
    run.tell(strFormat<"%s - %-5s Line %3d   %s   !=   %-5s %s\n">(
        file2.record().refn().c_str(), file1.record().id().c_str(), static_cast<int>(k + 1),
        file1.displayName.c_str(), file2.record().id().c_str(), file2.displayName.c_str()));
    ++run.counts.misCompares;
    return;
  }
}

enum class Search { kFound, kNotFound, kStop };

// Looks in file 1, from where its reading stands, for the reference number of file 2's
// record; searches once more from file 1's top before giving up.
Search searchFile1(Run& run, bool& searchFromTop) {
  GedFileSlot& file1 = run.file1;
  const GedFileSlot& file2 = run.file2;
  for (;;) {
    if (checkAbort(run.console)) return Search::kStop;
    const bool atEnd = run.load(file1);
    const RecordKind kind = atEnd ? RecordKind::kOther : file1.record().kind();
    if (kind == RecordKind::kFamily) run.file1HasFamily = true;
    if (atEnd) {
      if (checkReadError(run.console, file1)) return Search::kStop;
      bool stopped = false;
      if (!run.hasFamily(file1, run.file1HasFamily, stopped)) {
        if (stopped) return Search::kStop;
        reportUnexpectedEnd(run.console, file1);
        run.console.say("We found the EOF before finding the families\n");
        return Search::kStop;
      }
      // The end of file 1's individuals.
      rewindSlot(run.console, file1);
      if (searchFromTop) {
        run.tell(strFormat<"%sNot found in %s\n">(run.label().c_str(), file1.displayName.c_str()));
        ++run.counts.notFound;
        return Search::kNotFound;
      }
      searchFromTop = true;
      continue;
    }
    if (kind != RecordKind::kIndividual) continue;
    if (file1.record().refn() != file2.record().refn()) continue;
    searchFromTop = false;
    return Search::kFound;
  }
}

// The search of searchFile1 through the index: the first record with the reference number
// at or after `next` (where file 1's reading stands), else, unless the search began at the
// top, the first from the top; the found record is loaded into file 1.
Search searchIndex(Run& run, const ReferenceIndex& index, bool& searchFromTop, std::size_t& next) {
  GedFileSlot& file1 = run.file1;
  const std::string& wanted = run.file2.record().refn();
  // Where both files list their people in the same order, the record where file 1's reading
  // stands is the one searched for: it is tried before the look-up.
  const auto here = static_cast<std::uint32_t>(next);
  const std::uint32_t* found = index.carries(next, wanted) ? &here : nullptr;
  const std::uint32_t text = found != nullptr ? ReferenceIndex::kNone : index.find(wanted);
  auto firstFrom = [&](std::size_t from) { return index.firstFrom(text, from); };
  if (found == nullptr) found = firstFrom(next);
  if (found == nullptr) {
    // The walk would have reached the end of file 1 and gone back to its top.
    next = 0;
    if (!searchFromTop) {
      searchFromTop = true;
      found = firstFrom(0);
    }
  }
  if (found == nullptr) {
    run.tell(strFormat<"%sNot found in %s\n">(run.label().c_str(), file1.displayName.c_str()));
    ++run.counts.notFound;
    return Search::kNotFound;
  }
  next = *found + 1;
  searchFromTop = false;
  if (positionSlot(file1, index.places[*found])) run.load(file1);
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
  console.say("\nCompare by reference number\n");

  OutputFile report;
  if (!report.create(console, "tlv.mm", "TLV.MM")) return;
  report.print<"%s   Compare by Reference Number\n">(startClockText.c_str());
  report.print<"%s   is a subset of   %s\n\n">(file2.displayName.c_str(),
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
  // Every individual of file 2, wherever it stands among its records.
  for (;;) {
    if (checkAbort(console)) break;
    if (run.load(file2)) {
      bool stopped = false;
      if (!checkReadError(console, file2) && run.hasFamily(file2, run.file2HasFamily, stopped)) {
        break;
      }
      report.close(console);
      if (stopped || checkReadError(console, file2)) return;
      reportUnexpectedEnd(console, file2);
      console.say("We found the EOF before finding the families\n");
      return;
    }
    if (file2.record().kind() == RecordKind::kFamily) run.file2HasFamily = true;
    if (file2.record().kind() != RecordKind::kIndividual) continue;
    if (file2.record().refn().empty()) {
      run.tell(run.label() + "No reference number\n");
      ++counts.missing;
      continue;
    }
    if (lastNumber > file2.record().number()) {
      if (!indexed) rewindSlot(console, file1);
      next = 0;
      searchFromTop = true;
      lastNumber = 0;
    } else {
      lastNumber = file2.record().number();
    }
    const Search found =
        indexed ? searchIndex(run, index, searchFromTop, next) : searchFile1(run, searchFromTop);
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
  if (counts.misCompares > 0) console.say<"   %5d mis-compares\n">(counts.misCompares);
  if (counts.missing > 0) console.say<"   %5d reference numbers missing\n">(counts.missing);
  if (counts.notFound > 0) {
    console.say<"   %5d not found in %s\n">(counts.notFound, file1.displayName.c_str());
  }
}

}  // namespace tolven
