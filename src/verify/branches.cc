#include "verify/branches.h"

#include <cinttypes>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "verify/number_table.h"

namespace tolven {

namespace {

// The sex marks that an individual carries until a family first names it. They are kept
// beside the family number, never added to it, so that no family number can pass for a mark.
// A label still carrying its mark is shown with the mark added: F20007 for a woman whose
// lowest family F7 never names her.
constexpr RecordNumber kFemaleMark = 20000;  // every individual not marked "1 SEX M"
constexpr RecordNumber kMaleMark = 30000;

// Labels are kept as ranks, the label plus 1, so that family number 0 (as in "@F0000@") is a
// label like any other, below every other one, and rank 0 stays free for a branch in which a
// family names an individual that has no record: such a branch carries rank 0 and is not
// listed.
constexpr RecordNumber kMissing = 0;

RecordNumber rankOf(RecordNumber label) {
  return label == std::numeric_limits<RecordNumber>::max() ? label : label + 1;
}

// The position in `Branches::people` that stands for every number without an individual record.
constexpr std::uint32_t kNoRecord = 0;

// What the branch finding knows of one individual.
struct Individual {
  /// The rank of label 1 when the record names no family; otherwise the rank of its lowest
  /// family number, and once the passes have run, of the lowest family number of its branch.
  RecordNumber rank = kMissing;
  RecordNumber mark = 0;  ///< kFemaleMark or kMaleMark until a family first names it; then 0
};

// The member lines of one family record, as positions in `Branches::people`.
struct FamilyMembers {
  RecordNumber number = 0;
  std::size_t first = 0;  ///< into `Branches::members`
  std::size_t count = 0;
};

// The state of the branch finding. The first pass reads the family records from the file and
// keeps their members here; every later pass walks these in memory, in the same order.
//
// A family that has been walked leaves all its members with one rank, the lowest of the
// family; walking it again changes nothing until one of its members is lowered through
// another family. A later pass therefore walks only the families that are "pending" (one of
// their members has been lowered since they were last walked), in their order, and passes
// over the others: it makes the same adjustments as a walk over every family, and deep trees,
// which need hundreds of passes, cost little more than their first two.
struct Branches {
  Branches(Console& c, GedFileSlot& s, bool notes) : console(c), slot(s), noteLinesRead(notes) {}

  Console& console;
  GedFileSlot& slot;
  bool noteLinesRead;
  NumberTable positions;  ///< individual number -> position in `people`
  /// people[kNoRecord] stands for every number that has no individual record: its rank is
  /// kMissing, which a family passes to its whole branch, and is never raised.
  std::vector<Individual> people = std::vector<Individual>(1);
  std::vector<FamilyMembers> families;
  std::vector<std::uint32_t> members;
  /// For each position in `people`, the families (indexes in `families`) that name it:
  /// familyIndexes[familiesStart[p]] up to familyIndexes[familiesStart[p + 1]].
  std::vector<std::uint32_t> familiesStart;
  std::vector<std::uint32_t> familyIndexes;
  /// One bit per family: it is to be walked in the current or the next pass.
  std::vector<std::uint64_t> pending;

  bool load() { return loadRecord(console, slot, noteLinesRead); }
};

enum class Walk { kDone, kStopped };

// Gives every individual record its first entry: its lowest family number and its sex mark,
// or 1 when it names no family. Stops at the first family record, or at the end of a file
// that has none. Other records among the individuals (sources, say) are passed over.
Walk markIndividuals(Branches& run) {
  GedFileSlot& slot = run.slot;
  for (;;) {
    if (checkAbort(run.console)) return Walk::kStopped;
    if (run.load()) return checkReadError(run.console, slot) ? Walk::kStopped : Walk::kDone;
    if (slot.cells[0].starts_with("0 @I")) {
      bool male = false;
      bool hasFamily = false;
      RecordNumber lowest = std::numeric_limits<RecordNumber>::max();
      for (std::size_t k = 0; k < slot.lineCount; ++k) {
        const std::string_view line = slot.line(k);
        if (line == "1 SEX M") male = true;
        if (line.starts_with("1 FAM")) {
          hasFamily = true;
          lowest = std::min(lowest, linkNumber(line));
        }
      }
      const Individual person = hasFamily
                                    ? Individual{rankOf(lowest), male ? kMaleMark : kFemaleMark}
                                    : Individual{rankOf(1), 0};
      std::uint32_t at = run.positions.get(slot.recordNumber);
      if (at == NumberTable::kNone) {
        at = static_cast<std::uint32_t>(run.people.size());
        run.people.push_back(person);
        run.positions.set(slot.recordNumber, at);
      } else {
        run.people[at] = person;  // a second record with the same number takes its place
      }
    }
    if (slot.currentLine.starts_with("0 @F")) return Walk::kDone;
  }
}

// Gives every member of the family a rank no higher than `lowest`; returns the count of
// ranks that were lowered.
std::uint64_t lowerMembers(Branches& run, const FamilyMembers& family, RecordNumber lowest) {
  std::uint64_t adjustments = 0;
  for (std::size_t k = family.first; k < family.first + family.count; ++k) {
    Individual& person = run.people[run.members[k]];
    if (person.rank > lowest) {
      person.rank = lowest;
      ++adjustments;
    }
  }
  return adjustments;
}

// A finding of the sex-role check: it carries its own line end and is followed by an empty
// line on the screen as in the file.
void tellRole(Branches& run, OutputFile& errors, const std::string& finding) {
  run.console.say("%s\n", finding.c_str());
  errors.print("%s\n", finding.c_str());
}

// The first pass: reads the family records, takes off the sex marks of the individuals that
// a family names for the first time (reporting a husband not marked male and a male wife),
// keeps the members for the later passes and lowers their labels. False after ESC.
bool firstPass(Branches& run, OutputFile& errors, std::uint64_t& adjustments) {
  GedFileSlot& slot = run.slot;
  for (;;) {
    if (checkAbort(run.console)) return false;
    // A read error stops the check as ESC does.
    if (run.load()) return !checkReadError(run.console, slot);
    const RecordNumber number = slot.recordNumber;
    FamilyMembers family{number, run.members.size(), 0};
    RecordNumber lowest = rankOf(number);
    for (std::size_t k = 0; k < slot.lineCount; ++k) {
      const std::string_view line = slot.line(k);
      if (!isFamilyMemberLine(line)) continue;
      const RecordNumber memberNumber = linkNumber(line);
      std::uint32_t at = run.positions.get(memberNumber);
      if (at == NumberTable::kNone) at = kNoRecord;
      run.members.push_back(at);
      Individual& person = run.people[at];
      if (person.mark != 0) {
        const RecordNumber mark = person.mark;
        person.mark = 0;
        if (charAt(line, 2) == 'H' && mark == kFemaleMark) {
          tellRole(run, errors,
                   strFormat("I%" PRIu64 " is a female in family F%" PRIu64 " as Husband\n",
                             memberNumber, number));
        }
        if (charAt(line, 2) == 'W' && mark == kMaleMark) {
          tellRole(run, errors,
                   strFormat("I%" PRIu64 " is a male in family F%" PRIu64 " as Wife\n",
                             memberNumber, number));
        }
      }
      lowest = std::min(lowest, person.rank);
    }
    family.count = run.members.size() - family.first;
    if (family.count == 0) continue;  // no member: nothing to carry, in any pass
    run.families.push_back(family);
    adjustments += lowerMembers(run, family, lowest);
  }
}

// After the first pass: which families name each individual, and every family pending.
void prepareLaterPasses(Branches& run) {
  std::vector<std::uint32_t>& start = run.familiesStart;
  start.assign(run.people.size() + 1, 0);
  for (std::uint32_t at : run.members) ++start[at + 1];
  for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
  run.familyIndexes.assign(run.members.size(), 0);
  std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
  for (std::size_t f = 0; f < run.families.size(); ++f) {
    const FamilyMembers& family = run.families[f];
    for (std::size_t k = family.first; k < family.first + family.count; ++k) {
      run.familyIndexes[next[run.members[k]]++] = static_cast<std::uint32_t>(f);
    }
  }
  run.pending.assign((run.families.size() + 63) / 64, ~std::uint64_t{0});
}

// The first pending family from index `from` on, or the count of families when there is none.
std::size_t nextPending(const Branches& run, std::size_t from) {
  std::size_t word = from / 64;
  if (word >= run.pending.size()) return run.families.size();
  std::uint64_t bits = run.pending[word] & (~std::uint64_t{0} << (from % 64));
  while (bits == 0) {
    if (++word == run.pending.size()) return run.families.size();
    bits = run.pending[word];
  }
  return std::min(run.families.size(), word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
}

// A later pass, over the pending families that the first pass kept. False after ESC. A family
// in memory takes nanoseconds, so the ESC check (a system call on a terminal) runs once per
// pass and once per run of families instead of once per family.
bool laterPass(Branches& run, std::uint64_t& adjustments) {
  constexpr std::size_t kFamiliesPerAbortCheck = 256;
  if (checkAbort(run.console)) return false;
  std::size_t walked = 0;
  for (std::size_t f = nextPending(run, 0); f < run.families.size(); f = nextPending(run, f + 1)) {
    if (++walked % kFamiliesPerAbortCheck == 0 && checkAbort(run.console)) return false;
    run.pending[f / 64] &= ~(std::uint64_t{1} << (f % 64));
    const FamilyMembers& family = run.families[f];
    RecordNumber lowest = rankOf(family.number);
    for (std::size_t k = family.first; k < family.first + family.count; ++k) {
      lowest = std::min(lowest, run.people[run.members[k]].rank);
    }
    for (std::size_t k = family.first; k < family.first + family.count; ++k) {
      const std::uint32_t at = run.members[k];
      Individual& person = run.people[at];
      if (person.rank <= lowest) continue;
      person.rank = lowest;
      ++adjustments;
      // Every other family of this individual has to carry the lower rank on.
      for (std::uint32_t j = run.familiesStart[at]; j < run.familiesStart[at + 1]; ++j) {
        const std::uint32_t other = run.familyIndexes[j];
        if (other != f) run.pending[other / 64] |= std::uint64_t{1} << (other % 64);
      }
    }
  }
  return true;
}

// Shows and writes one label per branch, in the order of the lowest individual number of each
// branch; returns the count of labels listed.
std::uint64_t listBranches(Branches& run, OutputFile& errors) {
  const char* const heading = "\nFamily branches in this file:\n";
  run.console.say("%s", heading);
  errors.write(heading);
  std::unordered_set<RecordNumber> seen;
  std::uint64_t listed = 0;
  run.positions.forEachAscending([&](RecordNumber, std::uint32_t at) {
    const Individual& person = run.people[at];
    if (person.rank == kMissing) return;
    const RecordNumber label = person.rank - 1;
    const RecordNumber shown = label > std::numeric_limits<RecordNumber>::max() - person.mark
                                   ? std::numeric_limits<RecordNumber>::max()
                                   : label + person.mark;
    if (!seen.insert(shown).second) return;
    const std::string line = strFormat("F%-5" PRIu64 "\n", shown);
    run.console.say("%s", line.c_str());
    errors.write(line);
    ++listed;
  });
  return listed;
}

}  // namespace

int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings) {
  showHelpBlock(console, HELP_BRANCHES);
  console.sayColoured("\r\n");
  rewindSlot(console, slot);

  Branches run(console, slot, noteLinesRead);
  if (markIndividuals(run) == Walk::kStopped) {
    if (countedFindings != 0) console.say("\nPartial Error listing in file TLV.ERR\n");
    return 1;
  }

  OutputFile errors;
  if (!errors.append(console, "tlv.err", "TLV.ERR")) return 0;
  for (int pass = 1;; ++pass) {
    std::uint64_t adjustments = 0;
    const bool finished =
        pass == 1 ? firstPass(run, errors, adjustments) : laterPass(run, adjustments);
    if (!finished) {
      errors.close(console);
      return 1;
    }
    console.say("Pass %d - adjustments %" PRIu64 "\n", pass, adjustments);
    if (pass == 1) {
      console.say("When adjustments reach zero the check will be complete.\n");
      prepareLaterPasses(run);
    }
    if (adjustments == 0) break;
  }

  const std::uint64_t listed = listBranches(run, errors);
  if (errors.close(console)) console.say("\nScreen information is saved in file TLV.ERR\n");
  if (listed > 1) console.say("Use the 'nFxxx' command to display the families\n");
  return 0;
}

}  // namespace tolven
