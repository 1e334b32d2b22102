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
  RecordNumber lowest = 0;  ///< the rank that the first pass gave its members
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
    if (slot.line(0).starts_with("0 @I")) {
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
    family.lowest = lowest;
    run.families.push_back(family);
    adjustments += lowerMembers(run, family, lowest);
  }
}

// The later passes, in memory and laid out for them.
//
// A walk leaves every member of a family with the family's lowest rank, and only the walks
// of the family itself change the rank of an individual that no other member line names:
// such an individual (most children and many spouses) always has the lowest rank of the
// family's last walk. A family therefore keeps that rank and the count of these individuals,
// and only the lines of the individuals named more than once (the links between families)
// are walked one by one. A link line keeps the rank of its individual itself, so that a walk
// reads the ranks of a family side by side and a pass reads them in the order in which they
// lie; the lines of one individual are linked in a ring, and lowering the individual writes
// the rank into each of them. A pass only compares ranks and copies them, so a rank is kept as
// its order among all the ranks that there are, in 32 bits.
struct LaterPasses {
  struct Family {
    std::uint32_t lowest = 0;     ///< the lowest rank of its last walk: its lone members' rank
    std::uint32_t loneCount = 0;  ///< members named by no other line
    std::uint32_t firstLink = 0;  ///< into `links`; the entry after the last family ends them
  };
  struct Link {
    std::uint32_t rank = 0;        ///< the rank of its individual
    std::uint32_t next = 0;        ///< the individual's next link line
    std::uint32_t nextFamily = 0;  ///< the family of that line
  };

  std::vector<RecordNumber> rankValues;  ///< ascending: the rank of each order
  std::vector<Family> families;          ///< one more than there are families
  std::vector<Link> links;
  /// The count of member lines (up to 2) that name each position of `Branches::people`.
  std::vector<std::uint8_t> namings;
  /// One bit per family: it names an individual of three families or more, or one twice,
  /// whose ring the walk follows to its end.
  std::vector<std::uint64_t> ringFamilies;
  /// One bit per family: it is to be walked in the current or the next pass.
  std::vector<std::uint64_t> pending;

  std::uint32_t orderOf(RecordNumber value) const {
    return static_cast<std::uint32_t>(
        std::lower_bound(rankValues.begin(), rankValues.end(), value) - rankValues.begin());
  }
  bool lone(std::uint32_t at) const { return namings[at] < 2; }
};

void setBit(std::vector<std::uint64_t>& bits, std::size_t n) {
  bits[n / 64] |= std::uint64_t{1} << (n % 64);
}

bool bitSet(const std::vector<std::uint64_t>& bits, std::size_t n) {
  return (bits[n / 64] & (std::uint64_t{1} << (n % 64))) != 0;
}

// After the first pass: the families and their links laid out for the later passes, and
// every family pending.
LaterPasses prepareLaterPasses(const Branches& run) {
  LaterPasses later;
  const std::size_t familyCount = run.families.size();

  later.rankValues.reserve(run.people.size() + familyCount);
  for (const Individual& person : run.people) later.rankValues.push_back(person.rank);
  for (const FamilyMembers& family : run.families) later.rankValues.push_back(family.lowest);
  std::sort(later.rankValues.begin(), later.rankValues.end());
  later.rankValues.erase(std::unique(later.rankValues.begin(), later.rankValues.end()),
                         later.rankValues.end());
  later.rankValues.shrink_to_fit();

  later.namings.assign(run.people.size(), 0);
  for (std::uint32_t at : run.members) later.namings[at] = later.namings[at] == 0 ? 1 : 2;

  // The rings: each link line first points to the individual's link line before it, and the
  // first one of each individual to its last one.
  constexpr std::uint32_t kNoLine = UINT32_MAX;
  std::vector<std::uint32_t> lastLink(run.people.size(), kNoLine);
  later.families.reserve(familyCount + 1);
  for (const FamilyMembers& family : run.families) {
    LaterPasses::Family entry{later.orderOf(family.lowest), 0,
                              static_cast<std::uint32_t>(later.links.size())};
    const auto f = static_cast<std::uint32_t>(later.families.size());
    for (std::size_t k = family.first; k < family.first + family.count; ++k) {
      const std::uint32_t at = run.members[k];
      if (later.lone(at)) {
        ++entry.loneCount;
        continue;
      }
      const auto link = static_cast<std::uint32_t>(later.links.size());
      later.links.push_back({later.orderOf(run.people[at].rank), lastLink[at], f});
      lastLink[at] = link;
    }
    later.families.push_back(entry);
  }
  later.families.push_back({0, 0, static_cast<std::uint32_t>(later.links.size())});
  for (std::uint32_t last : lastLink) {
    if (last == kNoLine) continue;
    std::uint32_t first = last;
    while (later.links[first].next != kNoLine) first = later.links[first].next;
    later.links[first].next = last;
  }
  std::vector<std::uint32_t>().swap(lastLink);

  // Until now `nextFamily` holds the line's own family.
  std::vector<std::uint32_t> familyOf(later.links.size());
  for (std::size_t k = 0; k < later.links.size(); ++k) familyOf[k] = later.links[k].nextFamily;
  later.ringFamilies.assign((familyCount + 63) / 64, 0);
  for (std::size_t k = 0; k < later.links.size(); ++k) {
    LaterPasses::Link& link = later.links[k];
    link.nextFamily = familyOf[link.next];
    if (link.nextFamily == familyOf[k] || later.links[link.next].next != k) {
      setBit(later.ringFamilies, familyOf[k]);
    }
  }

  later.pending.assign((familyCount + 63) / 64, 0);
  for (std::size_t f = 0; f < familyCount; ++f) setBit(later.pending, f);
  return later;
}

// Walks one family in a later pass: gives every member the lowest rank of the family and
// marks the other families of each member so lowered pending. Returns the count of
// individuals that were lowered.
std::uint64_t walkFamily(LaterPasses& later, std::uint32_t f) {
  LaterPasses::Family& family = later.families[f];
  LaterPasses::Link* const from = later.links.data() + family.firstLink;
  LaterPasses::Link* const to = later.links.data() + later.families[f + 1].firstLink;
  // The lone members have the family's last lowest rank; every other member has that rank
  // or a lower one.
  std::uint32_t lowest = family.lowest;
  for (const LaterPasses::Link* link = from; link != to; ++link) {
    lowest = std::min(lowest, link->rank);
  }
  std::uint64_t adjustments = lowest < family.lowest ? family.loneCount : 0;
  family.lowest = lowest;
  LaterPasses::Link* const links = later.links.data();
  if (bitSet(later.ringFamilies, f)) {
    for (LaterPasses::Link* link = from; link != to; ++link) {
      if (link->rank <= lowest) continue;
      ++adjustments;
      const LaterPasses::Link* const start = link;
      LaterPasses::Link* line = link;
      do {
        const std::uint32_t g = line->nextFamily;
        line = links + line->next;
        line->rank = lowest;
        if (g != f) setBit(later.pending, g);
      } while (line != start);
    }
    return adjustments;
  }
  // Every link line's individual has one other line, in another family. Without branches:
  // whether a member is lowered is hard to foretell.
  std::uint64_t* const pending = later.pending.data();
  for (LaterPasses::Link* link = from; link != to; ++link) {
    const std::uint64_t was = link->rank;
    const std::uint64_t lowered = (lowest - was) >> 63;  // 1 when lowest < was
    adjustments += lowered;
    link->rank = lowest;
    links[link->next].rank = lowest;
    pending[link->nextFamily / 64] |= lowered << (link->nextFamily % 64);
  }
  return adjustments;
}

// A later pass, over the pending families in their order. A family that the walk marks
// pending is walked in this pass when it comes after the one walked, otherwise in the next
// pass. False after ESC. A family in memory takes nanoseconds, so the ESC check (a system
// call on a terminal) runs once per pass and once per run of families instead of once per
// family.
bool laterPass(Console& console, LaterPasses& later, std::uint64_t& adjustments) {
  constexpr std::size_t kFamiliesPerAbortCheck = 256;
  if (checkAbort(console)) return false;
  std::size_t walked = 0;
  for (std::size_t word = 0; word < later.pending.size(); ++word) {
    std::uint64_t above = ~std::uint64_t{0};  // the bits after the family walked last
    for (;;) {
      const std::uint64_t bits = later.pending[word] & above;
      if (bits == 0) break;
      const int bit = __builtin_ctzll(bits);
      if (++walked % kFamiliesPerAbortCheck == 0 && checkAbort(console)) return false;
      later.pending[word] &= ~(std::uint64_t{1} << bit);
      above = bit == 63 ? 0 : ~std::uint64_t{0} << (bit + 1);
      adjustments += walkFamily(later, static_cast<std::uint32_t>(word * 64 + bit));
    }
  }
  return true;
}

// The ranks that the later passes reached, back with the individuals.
void finishLaterPasses(Branches& run, const LaterPasses& later) {
  std::size_t link = 0;
  for (std::size_t f = 0; f < run.families.size(); ++f) {
    const FamilyMembers& family = run.families[f];
    for (std::size_t k = family.first; k < family.first + family.count; ++k) {
      const std::uint32_t at = run.members[k];
      const std::uint32_t order =
          later.lone(at) ? later.families[f].lowest : later.links[link++].rank;
      run.people[at].rank = later.rankValues[order];
    }
  }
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
  LaterPasses later;
  for (int pass = 1;; ++pass) {
    std::uint64_t adjustments = 0;
    const bool finished =
        pass == 1 ? firstPass(run, errors, adjustments) : laterPass(console, later, adjustments);
    if (!finished) {
      errors.close(console);
      return 1;
    }
    console.say("Pass %d - adjustments %" PRIu64 "\n", pass, adjustments);
    if (pass == 1) {
      console.say("When adjustments reach zero the check will be complete.\n");
      later = prepareLaterPasses(run);
    }
    if (adjustments == 0) break;
  }
  finishLaterPasses(run, later);

  const std::uint64_t listed = listBranches(run, errors);
  if (errors.close(console)) console.say("\nScreen information is saved in file TLV.ERR\n");
  if (listed > 1) console.say("Use the 'nFxxx' command to display the families\n");
  return 0;
}

}  // namespace tolven
