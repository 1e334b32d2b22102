#include "verify/branches_oracle.h"

#include <array>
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

namespace tolven::oracle {

namespace {

// The sex marks that an individual carries until a family first names it. They are kept
// beside the family number, never added to it, so that no family number can pass for a mark.
// A label still carrying its mark is shown with the mark added: F20007 for a woman whose
// lowest family F7 never names her.
constexpr RecordNumber kFemaleMark = 20000;  // every individual not marked "1 SEX M"
constexpr RecordNumber kMaleMark = 30000;

// Labels are kept as ranks (see LabelRanks), so that family number 0 (as in "@F0000@") is a
// label like any other, below every other one, and rank 0 stays free for a branch in which a
// family names an individual that has no record: such a branch carries rank 0 and is not
// listed.
constexpr RecordNumber kMissing = 0;

constexpr RecordNumber kSaturated = std::numeric_limits<RecordNumber>::max();

// The digits of the number that readNumber reads from `text`, without leading zeros ("0" for
// none).
std::string_view numberDigits(std::string_view text) {
  std::size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\n' ||
                             text[k] == '\r' || text[k] == '\f' || text[k] == '\v')) {
    ++k;
  }
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
  std::size_t end = k;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  while (k + 1 < end && text[k] == '0') ++k;
  return k == end ? std::string_view("0") : text.substr(k, end - k);
}

// True when the number of the digits `a` is below that of `b` (both without leading zeros).
bool digitsLess(std::string_view a, std::string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The number of `number`, read from `text` as readNumber reads it, in full: its digits where
// it is saturated.
std::string numberText(RecordNumber number, std::string_view text) {
  return number == kSaturated ? std::string(numberDigits(text)) : std::to_string(number);
}

// `digits` (without leading zeros) with `n` added.
std::string withAdded(std::string digits, RecordNumber n) {
  std::size_t k = digits.size();
  while (n != 0) {
    if (k == 0) {
      digits.insert(digits.begin(), '0');
      k = 1;
    }
    --k;
    const RecordNumber sum = static_cast<RecordNumber>(digits[k] - '0') + n % 10;
    digits[k] = static_cast<char>('0' + sum % 10);
    n = n / 10 + sum / 10;
  }
  return digits;
}

// The position in `Branches::ranks` that stands for every number without an individual record.
constexpr std::uint32_t kNoRecord = 0;

// The number that a sex mark adds to a label.
RecordNumber markValue(std::uint8_t mark) {
  return mark == BranchEntries::kFemale ? kFemaleMark
         : mark == BranchEntries::kMale ? kMaleMark
                                        : 0;
}

// The member lines of one family record, as positions in `Branches::ranks`.
struct FamilyMembers {
  std::size_t first = 0;    ///< into `Branches::members`, up to the next family's first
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
  NumberTable positions;  ///< individual number -> position in `ranks` and `marks`
  LabelRanks labels;
  /// ranks[kNoRecord] stands for every number that has no individual record: it is
  /// kMissing, which a family passes to its whole branch, and is never raised.
  std::vector<RecordNumber> ranks;
  std::vector<std::uint8_t> marks;
  std::vector<FamilyMembers> families;
  std::vector<std::uint32_t> members;

  bool load() { return loadRecord(console, slot, noteLinesRead); }
};

enum class Walk { kDone, kStopped };

// Reads the individual records from the top for their first entries. Stops at the first
// family record, or at the end of a file that has none.
Walk markIndividuals(Branches& run, BranchEntries& entries) {
  GedFileSlot& slot = run.slot;
  rewindSlot(run.console, slot);
  for (;;) {
    if (checkAbort(run.console)) return Walk::kStopped;
    ++entries.loads;
    if (run.load()) return checkReadError(run.console, slot) ? Walk::kStopped : Walk::kDone;
    entries.take(slot.record());
    if (headLineKind(slot.currentLine()) == RecordKind::kFamily) return Walk::kDone;
  }
}

// Gives every member of the family just read (its member lines are the last ones) a rank no
// higher than `lowest`; returns the count of ranks that were lowered.
std::uint64_t lowerMembers(Branches& run, const FamilyMembers& family, RecordNumber lowest) {
  std::uint64_t adjustments = 0;
  for (std::size_t k = family.first; k < run.members.size(); ++k) {
    RecordNumber& rank = run.ranks[run.members[k]];
    if (run.labels.less(lowest, rank)) {
      rank = lowest;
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
    const RecordNumber number = slot.record().number();
    FamilyMembers family{run.members.size(), 0};
    RecordNumber lowest = run.labels.rankOf(number, textFrom(slot.record().id(), 1));
    for (std::size_t k = 0; k < slot.record().lineCount(); ++k) {
      const std::string_view line = slot.record().line(k);
      if (!isFamilyMemberLine(line)) continue;
      const RecordNumber memberNumber = linkNumber(line);
      std::uint32_t at = run.positions.get(memberNumber);
      if (at == NumberTable::kNone) at = kNoRecord;
      run.members.push_back(at);
      if (run.marks[at] != BranchEntries::kNoMark) {
        const std::uint8_t mark = run.marks[at];
        run.marks[at] = BranchEntries::kNoMark;
        if (charAt(line, 2) == 'H' && mark == BranchEntries::kFemale) {
          tellRole(run, errors,
                   "I" + numberText(memberNumber, textFrom(line, 9)) + " is a female in family F" +
                       numberText(number, textFrom(slot.record().id(), 1)) + " as Husband\n");
        }
        if (charAt(line, 2) == 'W' && mark == BranchEntries::kMale) {
          tellRole(run, errors,
                   "I" + numberText(memberNumber, textFrom(line, 9)) + " is a male in family F" +
                       numberText(number, textFrom(slot.record().id(), 1)) + " as Wife\n");
        }
      }
      if (run.labels.less(run.ranks[at], lowest)) lowest = run.ranks[at];
    }
    if (run.members.size() == family.first) continue;  // no member: nothing to carry
    family.lowest = lowest;
    run.families.push_back(family);
    adjustments += lowerMembers(run, family, lowest);
  }
}

// The later passes, in memory and laid out for them.
//
// A walk leaves every member of a family with the lowest rank of the family, and whenever a
// family of an individual is walked, the individual gets a rank no higher than all of its
// families had: the rank of every individual is therefore always the lowest of the ranks
// that its families' last walks gave (the first pass included). The later passes keep that
// rank per family only, and an individual is a count or a link:
// - an individual that one family names (most children and many spouses) is counted in it:
//   it is lowered whenever the family's rank is;
// - an individual of two families is a link to the other family in each of them: it is
//   lowered when the lower of the two ranks is above the family's new rank, and the other
//   family becomes pending;
// - an individual of more families (rare) is a link to its list of families, in each of them.
// A pass only compares ranks and copies them, so a rank is kept as its order among the
// families' ranks, in 32 bits: the ranks of all families stay in a small array.
struct LaterPasses {
  static constexpr std::uint32_t kLinkGroup = 4;

  std::vector<RecordNumber> rankValues;  ///< ascending: the rank of each order
  std::vector<std::uint32_t> rank;       ///< by family: the order of its rank
  std::vector<std::uint32_t> firstLine;  ///< by family, one more: into `Branches::members`
  /// The links of a family. Nearly every family has one to kLinkGroup links, each to one
  /// family: they stand in the family's own group of `slots`, filled up with pads, so that a
  /// walk finds them at once and goes over them without a branch. The links of every other
  /// family (`slowFamilies`) stand in `links`, in groups filled up alike. A lowered family's
  /// pads count as lowered links, which its count of individuals makes up for.
  std::vector<std::uint32_t> slots;
  std::vector<std::uint32_t> firstLink;  ///< by family, one more: into `links`
  /// By family: the individuals that it counts, less its pads (a record has at most
  /// kMaxRecordLines lines).
  std::vector<std::int16_t> loneLessPads;
  /// A family, `pad`, or `manyBase` plus an index into `manyStart`.
  std::vector<std::uint32_t> links;
  /// The families after the last one that stand for no family: `pad` and the ones 64, 128
  /// and 192 after it, one for each place in a group, so that the marks of a walk's pads go
  /// to words of their own. Their ranks are above every other, and their bits in `pending`
  /// are after the bits of the families, which a pass looks at.
  std::uint32_t pad = 0;
  std::uint32_t manyBase = 0;

  /// The families of the individuals of more than two families: manyFamilies[manyStart[i]]
  /// up to manyFamilies[manyStart[i + 1]].
  std::vector<std::uint32_t> manyStart;
  std::vector<std::uint32_t> manyFamilies;
  /// One bit per family: it has no link, more than kLinkGroup, or one to more than one family.
  std::vector<std::uint64_t> slowFamilies;
  /// One bit per family: it is to be walked in the current or the next pass.
  std::vector<std::uint64_t> pending;
};

void setBit(std::vector<std::uint64_t>& bits, std::size_t n) {
  bits[n / 64] |= std::uint64_t{1} << (n % 64);
}

bool bitSet(const std::vector<std::uint64_t>& bits, std::size_t n) {
  return (bits[n / 64] & (std::uint64_t{1} << (n % 64))) != 0;
}

// After the first pass: the families' ranks, counts and links for the later passes, and
// every family pending. The first pass's list of families gives way to `firstLine`.
LaterPasses prepareLaterPasses(Branches& run) {
  LaterPasses later;
  const std::size_t familyCount = run.families.size();
  const auto familyTotal = static_cast<std::uint32_t>(familyCount);

  later.rankValues.reserve(familyCount);
  for (const FamilyMembers& family : run.families) later.rankValues.push_back(family.lowest);
  const auto less = [&run](RecordNumber a, RecordNumber b) { return run.labels.less(a, b); };
  std::sort(later.rankValues.begin(), later.rankValues.end(), less);
  later.rankValues.erase(std::unique(later.rankValues.begin(), later.rankValues.end()),
                         later.rankValues.end());
  later.rankValues.shrink_to_fit();
  later.rank.reserve(familyCount);
  later.firstLine.reserve(familyCount + 1);
  for (const FamilyMembers& family : run.families) {
    later.rank.push_back(static_cast<std::uint32_t>(
        std::lower_bound(later.rankValues.begin(), later.rankValues.end(), family.lowest, less) -
        later.rankValues.begin()));
    later.firstLine.push_back(static_cast<std::uint32_t>(family.first));
  }
  later.firstLine.push_back(static_cast<std::uint32_t>(run.members.size()));
  std::vector<FamilyMembers>().swap(run.families);
  // The member lines, but those that name no individual record: their rank is kMissing, which
  // the first pass gave each of their families, so no later walk of these families lowers
  // anything.
  auto eachLine = [&](auto fn) {
    for (std::uint32_t f = 0; f < familyTotal; ++f) {
      for (std::uint32_t k = later.firstLine[f]; k < later.firstLine[f + 1]; ++k) {
        if (run.members[k] != kNoRecord) fn(f, run.members[k]);
      }
    }
  };

  // How many families name each individual (1, 2, or kMany for more), its first family and
  // the last one so far. The families come in their order, so `last` tells whether the family
  // at hand has named the individual already.
  constexpr std::uint8_t kMany = 3;
  constexpr std::uint32_t kNone = UINT32_MAX;
  later.pad = static_cast<std::uint32_t>((familyCount + 63) / 64 * 64);
  later.manyBase = later.pad + 64 * (LaterPasses::kLinkGroup - 1) + 1;
  const std::size_t people = run.ranks.size();
  std::vector<std::uint8_t> namings(people, 0);
  std::vector<std::uint32_t> first(people, kNone);
  std::vector<std::uint32_t> last(people, kNone);
  eachLine([&](std::uint32_t f, std::uint32_t at) {
    if (last[at] == f) return;
    if (namings[at] == 0) first[at] = f;
    last[at] = f;
    if (namings[at] < kMany) ++namings[at];
  });

  // The families of each individual of many, each once and in their order; `first` becomes
  // the individual's list.
  std::uint32_t lists = 0;
  for (std::size_t at = 0; at < people; ++at) {
    if (namings[at] != kMany) continue;
    first[at] = lists++;
    last[at] = kNone;
  }
  later.manyStart.assign(lists + 1, 0);
  eachLine([&](std::uint32_t f, std::uint32_t at) {
    if (namings[at] != kMany || last[at] == f) return;
    last[at] = f;
    ++later.manyStart[first[at] + 1];
  });
  for (std::size_t i = 1; i < later.manyStart.size(); ++i) {
    later.manyStart[i] += later.manyStart[i - 1];
  }
  later.manyFamilies.resize(later.manyStart.back());
  {
    std::vector<std::uint32_t> filled(later.manyStart.begin(), later.manyStart.end() - 1);
    for (std::size_t at = 0; at < people; ++at) {
      if (namings[at] == kMany) last[at] = kNone;
    }
    eachLine([&](std::uint32_t f, std::uint32_t at) {
      if (namings[at] != kMany || last[at] == f) return;
      last[at] = f;
      later.manyFamilies[filled[first[at]]++] = f;
    });
  }

  // Each individual once in each of its families: counted, or a link. The bits above the
  // count of namings tell in which families an individual has been taken. The links are
  // gone over twice: counted, then stored.
  constexpr std::uint8_t kTakenInFirst = 0x10;
  constexpr std::uint8_t kTakenInLast = 0x20;
  auto eachLink = [&](auto take) {
    for (std::size_t at = 0; at < people; ++at) {
      namings[at] &= 0x0F;
      if (namings[at] == kMany) last[at] = kNone;
    }
    eachLine([&](std::uint32_t f, std::uint32_t at) {
      const std::uint8_t count = namings[at] & 0x0F;
      if (count == 1) {
        if ((namings[at] & kTakenInFirst) != 0) return;
        namings[at] |= kTakenInFirst;
        take(f, later.pad);  // no link: counted
      } else if (count == 2) {
        const std::uint8_t taken = f == first[at] ? kTakenInFirst : kTakenInLast;
        if ((namings[at] & taken) != 0) return;
        namings[at] |= taken;
        take(f, f == first[at] ? last[at] : first[at]);
      } else {
        if (last[at] == f) return;
        last[at] = f;
        take(f, later.manyBase + first[at]);
      }
    });
  };
  std::vector<std::uint32_t> linkCount(familyCount + 1, 0);
  later.firstLink.assign(familyCount + 1, 0);
  later.loneLessPads.assign(familyCount, 0);
  later.slowFamilies.assign((familyCount + 63) / 64, 0);
  eachLink([&](std::uint32_t f, std::uint32_t link) {
    if (link == later.pad) {
      ++later.loneLessPads[f];
    } else {
      ++linkCount[f];
      if (link >= later.manyBase) setBit(later.slowFamilies, f);
    }
  });
  constexpr std::uint32_t group = LaterPasses::kLinkGroup;
  std::uint32_t end = 0;
  for (std::size_t f = 0; f < familyCount; ++f) {
    if (linkCount[f] == 0 || linkCount[f] > group) setBit(later.slowFamilies, f);
    const bool slow = bitSet(later.slowFamilies, f);
    const std::uint32_t pads = (group - linkCount[f] % group) % group;
    later.firstLink[f] = end;
    later.loneLessPads[f] = static_cast<std::int16_t>(later.loneLessPads[f] - pads);
    if (slow) end += linkCount[f] + pads;
  }
  later.firstLink[familyCount] = end;
  later.links.assign(end, later.pad);
  later.slots.assign(group * familyCount, later.pad);
  {
    std::vector<std::uint32_t>& filled = linkCount;
    for (std::size_t f = 0; f < familyCount; ++f) {
      filled[f] = bitSet(later.slowFamilies, f) ? later.firstLink[f]
                                                : static_cast<std::uint32_t>(group * f);
    }
    eachLink([&](std::uint32_t f, std::uint32_t link) {
      if (link == later.pad) return;
      (bitSet(later.slowFamilies, f) ? later.links : later.slots)[filled[f]++] = link;
    });
  }
  for (std::vector<std::uint32_t>* list : {&later.links, &later.slots}) {
    for (std::size_t k = 0; k < list->size(); ++k) {
      if ((*list)[k] == later.pad) (*list)[k] += 64 * (k % group);
    }
  }
  later.rank.resize(later.manyBase, UINT32_MAX);

  later.pending.assign(later.manyBase / 64 + 1, 0);
  for (std::size_t f = 0; f < familyCount; ++f) setBit(later.pending, f);
  return later;
}

// Walks one family in a later pass: gives every member the lowest rank of the family and
// marks the other families of each member so lowered pending. Returns the count of
// individuals that were lowered.
std::uint64_t walkFamily(LaterPasses& later, std::uint32_t f) {
  std::uint32_t* const rank = later.rank.data();
  const std::uint32_t was = rank[f];
  std::uint64_t adjustments = 0;
  if (bitSet(later.slowFamilies, f)) {
    const std::uint32_t* const from = later.links.data() + later.firstLink[f];
    const std::uint32_t* const to = later.links.data() + later.firstLink[f + 1];
    const std::uint32_t manyBase = later.manyBase;
    // The rank of the individual that a link stands for (a pad's is `was`).
    auto linkRank = [&](std::uint32_t link) {
      if (link < manyBase) return std::min(was, rank[link]);
      const std::uint32_t list = link - manyBase;
      std::uint32_t lowest = UINT32_MAX;
      for (std::uint32_t j = later.manyStart[list]; j < later.manyStart[list + 1]; ++j) {
        lowest = std::min(lowest, rank[later.manyFamilies[j]]);
      }
      return lowest;
    };
    // A record has at most kMaxRecordLines lines, and so a family that many links; each
    // link's rank is taken once.
    std::array<std::uint32_t, kMaxRecordLines + LaterPasses::kLinkGroup> linkRanks;
    const auto count = static_cast<std::size_t>(to - from);
    const bool kept = count <= linkRanks.size();
    std::uint32_t lowest = was;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t r = linkRank(from[k]);
      if (kept) linkRanks[k] = r;
      lowest = std::min(lowest, r);
    }
    if (lowest == was) return 0;
    for (std::size_t k = 0; k < count; ++k) {
      if ((kept ? linkRanks[k] : linkRank(from[k])) <= lowest) continue;
      const std::uint32_t* const link = from + k;
      ++adjustments;
      if (*link < manyBase) {
        setBit(later.pending, *link);
        continue;
      }
      const std::uint32_t list = *link - manyBase;
      for (std::uint32_t j = later.manyStart[list]; j < later.manyStart[list + 1]; ++j) {
        if (later.manyFamilies[j] != f) setBit(later.pending, later.manyFamilies[j]);
      }
    }
    if (lowest < was) adjustments += static_cast<std::uint64_t>(later.loneLessPads[f]);
    rank[f] = lowest;
    return adjustments;
  }
  // Links to one family each, in the family's group: without branches, as whether a member
  // is lowered is hard to foretell.
  constexpr std::uint32_t group = LaterPasses::kLinkGroup;
  const std::uint32_t* const links = later.slots.data() + group * f;
  static_assert(group == 4);
  // Taken pairwise: the ranks were mostly written by the walk just before.
  const std::uint32_t lowest = std::min(
      std::min(std::min(rank[links[0]], rank[links[1]]), std::min(rank[links[2]], rank[links[3]])),
      was);
  if (lowest == was) return 0;
  // With the family's rank above the new one, a link is lowered when its other family's rank
  // is above the new one too: the pads always are.
  std::uint64_t* const pending = later.pending.data();
  for (std::uint32_t j = 0; j < group; ++j) {
    const std::uint32_t other = links[j];
    const std::uint64_t lowered = (std::uint64_t{lowest} - rank[other]) >> 63;
    adjustments += lowered;
    pending[other / 64] |= lowered << (other % 64);
  }
  rank[f] = lowest;
  return adjustments + static_cast<std::uint64_t>(later.loneLessPads[f]);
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
  const std::size_t words = later.pad / 64;
  for (std::size_t word = 0; word < words; ++word) {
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

// The ranks that the later passes reached, back with the individuals: the lowest rank of
// their families.
void finishLaterPasses(Branches& run, const LaterPasses& later) {
  for (std::size_t f = 0; f + 1 < later.firstLine.size(); ++f) {
    const RecordNumber rank = later.rankValues[later.rank[f]];
    for (std::uint32_t k = later.firstLine[f]; k < later.firstLine[f + 1]; ++k) {
      RecordNumber& person = run.ranks[run.members[k]];
      if (run.labels.less(rank, person)) person = rank;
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
  std::unordered_set<std::string> seenDigits;  // the labels that a RecordNumber cannot hold
  std::uint64_t listed = 0;
  run.positions.forEachAscending([&](RecordNumber, std::uint32_t at) {
    const RecordNumber rank = run.ranks[at];
    if (rank == kMissing) return;
    const RecordNumber mark = markValue(run.marks[at]);
    std::string line;
    if (rank < LabelRanks::kWide) {
      const RecordNumber shown = rank - 1 + mark;
      if (!seen.insert(shown).second) return;
      line = strFormat("F%-5" PRIu64 "\n", shown);
    } else {
      // A label of digits, which stands among the others as its number when that fits.
      const std::string digits = withAdded(run.labels.digitsOf(rank), mark);
      const RecordNumber shown = readDigits(digits);
      if (shown != kSaturated ? !seen.insert(shown).second : !seenDigits.insert(digits).second) {
        return;
      }
      line = "F" + digits + "\n";
    }
    run.console.say("%s", line.c_str());
    errors.write(line);
    ++listed;
  });
  return listed;
}

}  // namespace

RecordNumber LabelRanks::wideRank(RecordNumber label, std::string_view text) {
  std::string digits = numberText(label, text);
  const auto [at, added] =
      ranks_.try_emplace(digits, kWide + static_cast<RecordNumber>(digits_.size()));
  if (added) digits_.push_back(std::move(digits));
  return at->second;
}

bool LabelRanks::wideLess(RecordNumber a, RecordNumber b) const {
  return digitsLess(digitsOf(a), digitsOf(b));
}

void LowestFamily::takeSaturated(std::string_view line) {
  const std::string_view found = numberDigits(textFrom(line, 9));
  if (!any || (number == kSaturated && digitsLess(found, digits))) {
    number = kSaturated;
    digits.assign(found);
  }
  any = true;
}

void BranchEntries::take(const Record& record) {
  if (record.kind() != RecordKind::kIndividual) return;
  bool male = false;
  LowestFamily families;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (line == "1 SEX M") male = true;
    if (line.starts_with("1 FAM")) families.take(line, linkNumber(line));
  }
  add(record.number(), male, families);
}

void BranchEntries::add(RecordNumber number, bool male, const LowestFamily& families) {
  const bool hasFamily = families.any;
  const RecordNumber rank =
      hasFamily ? labels.rankOf(families.number, families.digits) : labels.rankOf(1, {});
  const std::uint8_t mark = !hasFamily ? kNoMark : male ? kMale : kFemale;
  std::uint32_t at = positions.get(number);
  if (at == NumberTable::kNone) {
    at = static_cast<std::uint32_t>(ranks.size());
    ranks.push_back(rank);
    marks.push_back(mark);
    positions.set(number, at);
  } else {
    // A second record with the same number takes its place.
    ranks[at] = rank;
    marks[at] = mark;
  }
}

int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings, BranchEntries* madeEntries, OutputFile& errors) {
  showHelpBlock(console, HELP_BRANCHES);
  console.sayColoured("\r\n");

  Branches run(console, slot, noteLinesRead);
  BranchEntries ownEntries;
  Walk walk = Walk::kDone;
  if (madeEntries == nullptr || !madeEntries->reachedFamilies) {
    madeEntries = nullptr;
    walk = markIndividuals(run, ownEntries);
  } else {
    // The slot stands where the walk over the individual records would stop. ESC is looked
    // for as often as that walk would, so that it ends the command as it would there.
    for (std::uint64_t k = 0; k < madeEntries->loads && walk == Walk::kDone; ++k) {
      if (checkAbort(console)) walk = Walk::kStopped;
    }
  }
  if (walk == Walk::kStopped) {
    if (errors.close(console) && countedFindings != 0) {
      console.say("\nPartial Error listing in file TLV.ERR\n");
    }
    return 1;
  }
  BranchEntries& entries = madeEntries == nullptr ? ownEntries : *madeEntries;
  run.positions = std::move(entries.positions);
  run.ranks = std::move(entries.ranks);
  run.marks = std::move(entries.marks);
  run.labels = std::move(entries.labels);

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

}  // namespace tolven::oracle
