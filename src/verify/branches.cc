// The branch finding works on families and their members. Every individual starts with a
// label, the lowest family number of its own "1 FAM" lines (1 when it has none). A walk of a
// family takes the lowest label among the family's own number and its members' labels and
// lowers every member above it to that label. A pass walks the families in the order of the
// file, each walk seeing what the walks before it left, and counts the members it lowered;
// the passes go on until one lowers nothing. Then every individual of a group of linked
// families and individuals carries the same label, and one label per group is listed.
//
// The first pass reads the family records from the file, walking each as it is read, and
// reports on the way the husbands and wives whose sex does not fit their role, each in the
// first family that names them. The families are walked in the order of their numbers: where
// the file does not hold them so (or individuals stand among them, so that their order is not
// known before they are read), the first pass reads them all and then walks them in that
// order, so that such a file gives what the same file put in order gives. The later passes
// walk the families in memory, and only those whose members a walk has lowered since their own
// last walk.
#include "verify/branches.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <limits>
#include <numeric>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/format.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "verify/number_table.h"

namespace tolven {

namespace {

constexpr RecordNumber kSaturated = std::numeric_limits<RecordNumber>::max();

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

// The labels are kept as ranks, in the order of the labels' values: label n has rank n + 1,
// up to the labels that a RecordNumber cannot hold (it saturates) and those just below them,
// whose ranks stand for their digits, kept here, and the identifiers of families without a
// digit, which come after every number, in the order of their texts. So family number 0 (as
// in "@F0000@") is a label like any other, below every other one, and rank 0 (kMissing) stays
// free for the individuals that have no record.
class LabelRanks {
 public:
  // The lowest rank that stands for the digits or the text of a label.
  static constexpr RecordNumber kWide = RecordNumber{1} << 63;

  // The rank of the label `number`, whose digits are `digits` where it is saturated.
  RecordNumber rankOfNumber(RecordNumber number, std::string_view digits) {
    if (number < kWide - 1) return number + 1;
    return wideRank(number == kSaturated ? std::string(digits) : std::to_string(number), false);
  }
  // The rank of the label of a family whose identifier `text` has no digit.
  RecordNumber rankOfText(std::string_view text) { return wideRank(std::string(text), true); }
  // The rank of a family's own label.
  RecordNumber rankOf(const Identifier& family) {
    if (!family.numbered) return rankOfText(family.text);
    // The digits are looked for only where they are needed.
    return family.number < kWide - 1 ? family.number + 1
                                     : rankOfNumber(family.number, numberDigits(family.text));
  }
  // True when rank `a` stands for a lower label than rank `b`.
  bool less(RecordNumber a, RecordNumber b) const {
    return (a & b) < kWide ? a < b : wideLess(wide_[a - kWide], wide_[b - kWide]);
  }
  // The label of a rank from kWide on: its digits, without leading zeros, or its text.
  const std::string& textOf(RecordNumber rank) const { return wide_[rank - kWide].text; }
  bool isText(RecordNumber rank) const { return wide_[rank - kWide].isText; }

  // Numbers the ranks from kWide on anew, in the order of their labels, so that every two
  // ranks compare as numbers do. Returns the new rank of each, by its old rank less kWide.
  std::vector<RecordNumber> putInOrder() {
    std::vector<std::size_t> byLabel(wide_.size());
    std::iota(byLabel.begin(), byLabel.end(), 0);
    std::sort(byLabel.begin(), byLabel.end(),
              [&](std::size_t a, std::size_t b) { return wideLess(wide_[a], wide_[b]); });
    std::vector<RecordNumber> renamed(wide_.size());
    std::vector<Wide> wide(wide_.size());
    for (std::size_t k = 0; k < byLabel.size(); ++k) {
      renamed[byLabel[k]] = kWide + k;
      wide[k] = std::move(wide_[byLabel[k]]);
      ranks_[keyOf(wide[k].text, wide[k].isText)] = kWide + k;
    }
    wide_ = std::move(wide);
    return renamed;
  }

 private:
  struct Wide {
    std::string text;
    bool isText = false;
  };
  // Digits come before texts; digits by their number, texts by their characters.
  static bool wideLess(const Wide& a, const Wide& b) {
    if (a.isText != b.isText) return !a.isText;
    return a.isText ? a.text < b.text : digitsLess(a.text, b.text);
  }
  static std::string keyOf(const std::string& text, bool isText) {
    return (isText ? "t" : "d") + text;
  }
  RecordNumber wideRank(std::string text, bool isText) {
    const auto [at, added] =
        ranks_.try_emplace(keyOf(text, isText), kWide + static_cast<RecordNumber>(wide_.size()));
    if (added) wide_.push_back({std::move(text), isText});
    return at->second;
  }

  std::vector<Wide> wide_;  // by rank from kWide on
  std::unordered_map<std::string, RecordNumber> ranks_;
};

// The rank of the individuals that have no record. A family that names one passes it to its
// whole branch, which is not listed.
constexpr RecordNumber kMissing = 0;

// The sex marks that an individual carries until a family first names it. They are kept
// beside the label, never added to it, so that no family number can pass for a mark. A label
// still carrying its mark is listed with the mark added: F20007 for a woman whose lowest
// family F7 never names her.
enum class SexMark : std::uint8_t { kNone, kFemale, kMale };

RecordNumber markValue(SexMark mark) {
  return mark == SexMark::kFemale ? 20000 : mark == SexMark::kMale ? 30000 : 0;
}

// Lists of indices (the members of each family, say), held one after another in one array.
class Lists {
 public:
  std::size_t size() const { return starts_.size() - 1; }
  std::span<const std::uint32_t> operator[](std::size_t k) const {
    return {items_.data() + starts_[k], items_.data() + starts_[k + 1]};
  }
  // Adds `item` to the list being made, which `endList` closes.
  void add(std::uint32_t item) { items_.push_back(item); }
  void endList() { starts_.push_back(static_cast<std::uint32_t>(items_.size())); }
  // The items added since the last list was closed.
  std::span<const std::uint32_t> listBeingMade() const {
    return {items_.data() + starts_.back(), items_.data() + items_.size()};
  }

  // For every index below `count`, the lists that hold it, in their order.
  Lists inverse(std::size_t count) const {
    Lists inverse;
    inverse.starts_.assign(count + 1, 0);
    for (std::uint32_t item : items_) ++inverse.starts_[item + 1];
    for (std::size_t k = 1; k <= count; ++k) inverse.starts_[k] += inverse.starts_[k - 1];
    inverse.items_.resize(items_.size());
    std::vector<std::uint32_t> filled(inverse.starts_.begin(), inverse.starts_.end() - 1);
    for (std::size_t list = 0; list < size(); ++list) {
      for (std::uint32_t item : (*this)[list]) {
        inverse.items_[filled[item]++] = static_cast<std::uint32_t>(list);
      }
    }
    return inverse;
  }

 private:
  std::vector<std::uint32_t> starts_ = {0};  // list k: items_[starts_[k]] up to starts_[k + 1]
  std::vector<std::uint32_t> items_;
};

// The families that a pass is still to walk, one bit per family, so that it finds the next
// one in the order of the file at once.
class PendingFamilies {
 public:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  void addAll(std::size_t count) {
    words_.assign((count + 63) / 64, ~std::uint64_t{0});
    if (count % 64 != 0) words_.back() = (std::uint64_t{1} << (count % 64)) - 1;
  }
  void add(std::uint32_t family) { words_[family / 64] |= bit(family); }

  // Takes the first pending family from `from` on out of the set; kNone when there is none.
  std::uint32_t takeFrom(std::uint32_t from) {
    std::uint64_t above = ~std::uint64_t{0} << (from % 64);  // the bits from `from` on
    for (std::size_t word = from / 64; word < words_.size(); ++word, above = ~std::uint64_t{0}) {
      const std::uint64_t bits = words_[word] & above;
      if (bits == 0) continue;
      const auto family = static_cast<std::uint32_t>(64 * word + std::countr_zero(bits));
      words_[word] &= ~bit(family);
      return family;
    }
    return kNone;
  }

 private:
  static std::uint64_t bit(std::uint32_t family) { return std::uint64_t{1} << (family % 64); }

  std::vector<std::uint64_t> words_;
};

// The individuals and families of one branch finding.
struct Branches {
  Branches(Console& c, GedFileSlot& s, bool notes) : console(c), slot(s), noteLinesRead(notes) {}

  Console& console;
  GedFileSlot& slot;
  bool noteLinesRead;
  LabelRanks ranks;

  // The individuals, by index. Index kNoRecord stands for every identifier that has no
  // individual record: its label is kMissing, which no walk can lower.
  static constexpr std::uint32_t kNoRecord = 0;
  IdentifierTable indexOf;                       // individual's identifier -> index
  std::vector<RecordNumber> label = {kMissing};  // as a rank
  std::vector<SexMark> mark = {SexMark::kNone};  // until a family first names it
  // What the listing orders them by: each one's identifier, by the first character and the
  // number of a plain one, or by its text.
  std::vector<RecordNumber> number = {0};
  std::vector<char> first = {0};
  std::unordered_map<std::uint32_t, std::string> texts;
  Identifier identifier(std::uint32_t individual, std::string& made) const {
    if (first[individual] != 0) {
      made = first[individual] + std::to_string(number[individual]);
      return {true, number[individual], made};
    }
    const std::string& text = texts.at(individual);
    return {text.find_first_of("0123456789") != std::string::npos, number[individual], text};
  }

  // The families that have a member line, by index in the order of the file. A family's
  // label is the rank of its own number until its first walk, then the label that its last
  // walk gave its members.
  std::vector<RecordNumber> familyLabel;
  Lists members;  // each individual that its member lines name, once, in their order

  // Where the families do not stand in number order, the first pass reads them all before it
  // walks them in that order: each one's label, and its members with the role letter of the
  // line that first names them ('H', 'W' or 'C'), by family in the order of the file.
  bool familiesInOrder = true;
  std::vector<RecordNumber> readLabel;
  Lists readMembers;
  std::vector<char> readRoles;  // beside the items of readMembers

  // Made after the first pass for the later ones (see there): the links, by index of their
  // own, and what a family is made of besides its label.
  std::vector<std::uint32_t> linkIndividual;  // by link: the individual
  std::vector<RecordNumber> linkLabel;        // by link: the individual's label
  Lists linkFamilies;                         // by link: the families that name it
  Lists familyLinks;                          // by family: its members that are links
  std::vector<std::uint32_t> ownMembers;      // by family: the count of its other members

  bool load() { return loadRecord(console, slot, noteLinesRead); }
};

// Looks at the first lines of the records after the first family record, where the slot
// stands, and goes back there: tells whether an individual record stands among them, and
// `order` takes the families. False after ESC or a read error.
bool lookAtFamilies(Branches& run, bool& individualsAmong, OrderWatch& order) {
  GedFileSlot& slot = run.slot;
  const RecordPlace first = nextRecordPlace(slot);
  order.take(identifierOf(readRecordHead(slot.currentLine())));
  for (;;) {
    const RecordLineRead read = readToRecordLine(run.console, slot);
    if (read == RecordLineRead::kStopped) return false;
    if (read == RecordLineRead::kEnd) break;
    const RecordHead head = readRecordHead(slot.currentLine());
    if (head.kind == RecordKind::kIndividual) {
      individualsAmong = true;
      break;
    }
    if (head.kind == RecordKind::kFamily) order.take(identifierOf(head));
  }
  if (checkReadError(run.console, slot)) return false;
  return positionSlot(slot, first) && !checkReadError(run.console, slot);
}

// Reads the individual records from the top for their entries: up to the first family record
// when no individual stands after it, else to the end of the file. Nothing after ESC or a read
// error.
std::optional<IndividualEntries> readIndividuals(Branches& run) {
  GedFileSlot& slot = run.slot;
  IndividualEntries individuals;
  rewindSlot(run.console, slot);
  bool stopped = false;
  individuals.firstFamily =
      findBeforeFirstIndividual(run.console, slot, RecordKind::kFamily, stopped);
  if (stopped) return std::nullopt;
  for (;;) {
    if (checkAbort(run.console)) return std::nullopt;
    ++individuals.loads;
    const RecordPlace place = nextRecordPlace(slot);
    if (run.load()) {
      if (checkReadError(run.console, slot)) return std::nullopt;
      // A walk that met a family without stopping before it has read every individual.
      individuals.complete = individuals.firstFamily.has_value();
      return individuals;
    }
    if (slot.record().kind() == RecordKind::kFamily && !individuals.firstFamily) {
      individuals.firstFamily = place;
    }
    individuals.take(slot.record());
    if (headLineKind(slot.currentLine()) == RecordKind::kFamily && !individuals.firstFamily) break;
  }
  bool individualsAmong = false;
  OrderWatch order;
  individuals.firstFamily = nextRecordPlace(slot);
  if (!lookAtFamilies(run, individualsAmong, order)) return std::nullopt;
  if (!individualsAmong) {
    individuals.reachedFamilies = true;
    individuals.familiesInOrder = order.inOrder();
    return individuals;
  }
  // The individuals among the families.
  for (;;) {
    if (checkAbort(run.console)) return std::nullopt;
    if (run.load()) break;
    individuals.take(slot.record());
  }
  if (checkReadError(run.console, slot)) return std::nullopt;
  individuals.complete = true;
  return individuals;
}

// Gives every individual its first label and its sex mark: an individual that names no
// family starts with label 1 and no mark.
void takeIndividuals(Branches& run, const IndividualEntries& individuals) {
  run.label.reserve(individuals.entries.size() + 1);
  run.mark.reserve(individuals.entries.size() + 1);
  for (std::size_t k = 0; k < individuals.entries.size(); ++k) {
    const IndividualEntries::Entry& entry = individuals.entries[k];
    RecordNumber rank = run.ranks.rankOfNumber(1, {});
    SexMark mark = SexMark::kNone;
    if (entry.namesFamily) {
      if (entry.lowestFamily == kSaturated) {
        const LowestFamily& lowest = individuals.wideLowestFamilies.at(k);
        rank = lowest.text ? run.ranks.rankOfText(lowest.wide)
                           : run.ranks.rankOfNumber(kSaturated, lowest.wide);
      } else {
        rank = run.ranks.rankOfNumber(entry.lowestFamily, {});
      }
      mark = entry.male ? SexMark::kMale : SexMark::kFemale;
    }
    const std::string* text = entry.first == 0 ? &individuals.texts.at(k) : nullptr;
    std::uint32_t at =
        text == nullptr ? run.indexOf.getPlain(entry.first, entry.number) : run.indexOf.get(*text);
    if (at == NumberTable::kNone) {
      at = static_cast<std::uint32_t>(run.label.size());
      run.label.push_back(rank);
      run.mark.push_back(mark);
      run.number.push_back(entry.number);
      run.first.push_back(entry.first);
      if (text == nullptr) {
        run.indexOf.setPlain(entry.first, entry.number, at);
      } else {
        run.indexOf.set(*text, at);
        run.texts.emplace(at, *text);
      }
    } else {
      // A second record with the same identifier takes its place.
      run.label[at] = rank;
      run.mark[at] = mark;
    }
  }
}

// The first pass's walk of the family just read: its label, and every member above the
// lowest label of the family and its members, are lowered to that label. Returns the count
// of members lowered.
std::uint64_t firstWalk(Branches& run) {
  const auto family = static_cast<std::uint32_t>(run.members.size() - 1);
  RecordNumber& lowest = run.familyLabel[family];
  for (std::uint32_t member : run.members[family]) {
    if (run.ranks.less(run.label[member], lowest)) lowest = run.label[member];
  }
  std::uint64_t lowered = 0;
  for (std::uint32_t member : run.members[family]) {
    if (!run.ranks.less(lowest, run.label[member])) continue;
    run.label[member] = lowest;
    ++lowered;
  }
  return lowered;
}

// A finding of the sex-role check: it carries its own line end and is followed by an empty
// line on the screen as in the file.
void tellRole(Branches& run, OutputFile& errors, const std::string& finding) {
  run.console.say<"%s\n">(finding.c_str());
  errors.print<"%s\n">(finding.c_str());
}

// How a label stands where a number does in a finding ("F12"): its number, or the text of a
// label of digits or of a family without a digit.
std::string shownLabel(const Branches& run, RecordNumber rank) {
  return rank < LabelRanks::kWide ? std::to_string(rank - 1) : run.ranks.textOf(rank);
}

// The first family to name `member` names it with the role letter `role` ('H' for a HUSB line,
// 'W' for a WIFE line): its sex mark goes, and a husband not marked male or a male wife is
// reported ("I5 is a female in family F2 as Husband", with its own line end).
void judgeRole(Branches& run, OutputFile& errors, std::uint32_t member, char role,
               RecordNumber familyRank) {
  const SexMark mark = run.mark[member];
  if (mark == SexMark::kNone) return;
  run.mark[member] = SexMark::kNone;
  auto tell = [&](const char* sex, const char* as) {
    std::string made;
    tellRole(run, errors,
             "I" + shownNumber(run.identifier(member, made)) + " is a " + sex + " in family F" +
                 shownLabel(run, familyRank) + " as " + as + "\n");
  };
  if (role == 'H' && mark == SexMark::kFemale) tell("female", "Husband");
  if (role == 'W' && mark == SexMark::kMale) tell("male", "Wife");
}

// The members of the family record just loaded, each once, in the order of their first member
// lines, with the role letters of those lines: fn(member, role). False when it has none.
template <typename Fn>
bool forEachMember(Branches& run, const Lists& made, Fn fn) {
  const Record& record = run.slot.record();
  bool any = false;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (!isFamilyMemberLine(line)) continue;
    any = true;
    std::uint32_t member = run.indexOf.get(readLinkPointer(line).id);
    if (member == NumberTable::kNone) member = Branches::kNoRecord;
    // An individual named twice is a member once: its second line changes nothing.
    if (std::ranges::find(made.listBeingMade(), member) != made.listBeingMade().end()) continue;
    fn(member, charAt(line, 2));
  }
  return any;
}

// Makes a family of the family record just loaded from its member lines, when it has any, and
// takes off the sex marks of the individuals that it is the first family to name (judgeRole).
// Returns whether it made a family.
bool readFamily(Branches& run, OutputFile& errors) {
  if (run.slot.record().kind() != RecordKind::kFamily) return false;
  const RecordNumber rank = run.ranks.rankOf(identifierOf(run.slot.record()));
  const bool any = forEachMember(run, run.members, [&](std::uint32_t member, char role) {
    run.members.add(member);
    judgeRole(run, errors, member, role, rank);
  });
  if (!any) return false;
  run.members.endList();
  run.familyLabel.push_back(rank);
  return true;
}

// Keeps the family record just loaded, when it has members, for the walk in number order.
void keepFamily(Branches& run) {
  if (run.slot.record().kind() != RecordKind::kFamily) return;
  const RecordNumber rank = run.ranks.rankOf(identifierOf(run.slot.record()));
  const bool any = forEachMember(run, run.readMembers, [&](std::uint32_t member, char role) {
    run.readMembers.add(member);
    run.readRoles.push_back(role);
  });
  if (!any) return;
  run.readMembers.endList();
  run.readLabel.push_back(rank);
}

// The families kept by keepFamily, made and walked in the order of their numbers (those of one
// number in the order of the file), as the first pass walks the families of a file in order.
// False after ESC.
bool walkKeptFamilies(Branches& run, OutputFile& errors, std::uint64_t& adjustments) {
  std::vector<std::uint32_t> order(run.readLabel.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&run](std::uint32_t a, std::uint32_t b) {
    return run.ranks.less(run.readLabel[a], run.readLabel[b]);
  });
  // Where each kept family's members begin among the role letters.
  std::vector<std::size_t> rolesFrom(run.readLabel.size() + 1, 0);
  for (std::size_t f = 0; f < run.readLabel.size(); ++f) {
    rolesFrom[f + 1] = rolesFrom[f] + run.readMembers[f].size();
  }
  constexpr std::size_t kWalksPerAbortCheck = 256;
  std::size_t walks = 0;
  for (const std::uint32_t f : order) {
    if (++walks % kWalksPerAbortCheck == 0 && checkAbort(run.console)) return false;
    const std::span<const std::uint32_t> members = run.readMembers[f];
    for (std::size_t k = 0; k < members.size(); ++k) {
      run.members.add(members[k]);
      judgeRole(run, errors, members[k], run.readRoles[rolesFrom[f] + k], run.readLabel[f]);
    }
    run.members.endList();
    run.familyLabel.push_back(run.readLabel[f]);
    adjustments += firstWalk(run);
  }
  run.readMembers = Lists();
  run.readRoles = std::vector<char>();
  run.readLabel = std::vector<RecordNumber>();
  return true;
}

// The first pass: reads the records from where the slot stands (the first family record) and
// walks each family as it is read, or, where the families do not stand in number order, once
// all are read, in that order. False after ESC or a read error.
bool firstPass(Branches& run, OutputFile& errors, std::uint64_t& adjustments) {
  for (;;) {
    if (checkAbort(run.console)) return false;
    if (run.load()) break;
    if (!run.familiesInOrder) {
      keepFamily(run);
    } else if (readFamily(run, errors)) {
      adjustments += firstWalk(run);
    }
  }
  if (checkReadError(run.console, run.slot)) return false;
  return run.familiesInOrder || walkKeptFamilies(run, errors, adjustments);
}

// The later passes.
//
// The first pass has left every member of a family with a label no higher than the
// family's. An individual that one family names carries exactly the family's label, then and
// after every later walk, since no other family can lower it: it is one of the family's own
// members, which the later passes keep as a count. The individuals that several families
// name are links between them, which the later passes keep apart, each with its label and its
// families. The lowest label over a family's members is then the lowest of the family's label
// and its links' labels; when that is below the family's label, the family and all its own
// members take it, and so does every link above it.
//
// A walk leaves every member of the family with one label, so walking it again changes
// nothing until one of its links is lowered through another family: a walk that lowers a link
// makes the link's other families pending, those after it to be walked in this pass, those
// before it in the next. A pass walks the pending families only, in their order, and so
// lowers what a walk of every family would; deep trees, which need thousands of passes, cost
// little more than their first few.

// After the first pass: the ranks in the order of their labels, which the later passes
// compare as numbers; the links and their families; each family's links and the count of its
// own members.
void prepareLaterPasses(Branches& run) {
  const std::vector<RecordNumber> renamed = run.ranks.putInOrder();
  auto rename = [&renamed](RecordNumber& rank) {
    if (rank >= LabelRanks::kWide) rank = renamed[rank - LabelRanks::kWide];
  };
  for (RecordNumber& rank : run.label) rename(rank);
  for (RecordNumber& rank : run.familyLabel) rename(rank);

  constexpr std::uint32_t kNoLink = std::numeric_limits<std::uint32_t>::max();
  std::vector<std::uint32_t> linkOf(run.label.size(), kNoLink);  // by individual
  {
    const Lists familiesOf = run.members.inverse(run.label.size());
    for (std::uint32_t individual = 0; individual < familiesOf.size(); ++individual) {
      if (familiesOf[individual].size() < 2) continue;
      linkOf[individual] = static_cast<std::uint32_t>(run.linkIndividual.size());
      run.linkIndividual.push_back(individual);
      run.linkLabel.push_back(run.label[individual]);
      for (std::uint32_t family : familiesOf[individual]) run.linkFamilies.add(family);
      run.linkFamilies.endList();
    }
  }
  run.ownMembers.assign(run.members.size(), 0);
  for (std::size_t family = 0; family < run.members.size(); ++family) {
    for (std::uint32_t member : run.members[family]) {
      if (linkOf[member] == kNoLink) {
        ++run.ownMembers[family];
      } else {
        run.familyLinks.add(linkOf[member]);
      }
    }
    run.familyLinks.endList();
  }
}

// A later pass's walk of family `family`; returns the count of members lowered.
std::uint64_t walkFamily(Branches& run, PendingFamilies& pending, std::uint32_t family) {
  const std::span<const std::uint32_t> links = run.familyLinks[family];
  RecordNumber lowest = run.familyLabel[family];
  for (std::uint32_t link : links) lowest = std::min(lowest, run.linkLabel[link]);
  if (lowest == run.familyLabel[family]) return 0;  // every member has it already
  run.familyLabel[family] = lowest;
  std::uint64_t lowered = run.ownMembers[family];
  for (std::uint32_t link : links) {
    if (run.linkLabel[link] <= lowest) continue;
    run.linkLabel[link] = lowest;
    ++lowered;
    for (std::uint32_t other : run.linkFamilies[link]) {
      if (other != family) pending.add(other);
    }
  }
  return lowered;
}

// A later pass, over the pending families in their order. False after ESC. A walk takes
// nanoseconds, so ESC (a system call on a terminal) is looked for once per pass and once per
// run of walks instead of once per walk.
bool laterPass(Branches& run, PendingFamilies& pending, std::uint64_t& adjustments) {
  constexpr std::size_t kWalksPerAbortCheck = 256;
  if (checkAbort(run.console)) return false;
  std::size_t walks = 0;
  for (std::uint32_t family = pending.takeFrom(0); family != PendingFamilies::kNone;
       family = pending.takeFrom(family + 1)) {
    if (++walks % kWalksPerAbortCheck == 0 && checkAbort(run.console)) return false;
    adjustments += walkFamily(run, pending, family);
  }
  return true;
}

// After the last pass: the links' labels go back to their individuals, and every own member
// takes its family's label.
void finishPasses(Branches& run) {
  for (std::size_t link = 0; link < run.linkIndividual.size(); ++link) {
    run.label[run.linkIndividual[link]] = run.linkLabel[link];
  }
  for (std::size_t family = 0; family < run.members.size(); ++family) {
    for (std::uint32_t member : run.members[family]) {
      if (run.ranks.less(run.familyLabel[family], run.label[member])) {
        run.label[member] = run.familyLabel[family];
      }
    }
  }
}

// Shows and writes one label per branch, in the order of the lowest individual number of each
// branch; returns the count of labels listed.
std::uint64_t listBranches(Branches& run, OutputFile& errors) {
  const char* const heading = "\nFamily branches in this file:\n";
  run.console.say<"%s">(heading);
  errors.write(heading);
  std::unordered_set<RecordNumber> seen;
  std::unordered_set<std::string> seenDigits;  // the labels that a RecordNumber cannot hold
  std::unordered_set<std::string> seenTexts;   // the labels of families without a digit
  std::uint64_t listed = 0;
  // In the order of the individuals' numbers (those too large for a RecordNumber by their
  // digits), then of their identifiers: the identifiers without a digit come last.
  std::vector<std::uint32_t> order(run.label.size() - 1);
  std::iota(order.begin(), order.end(), 1);
  auto before = [&run](std::uint32_t a, std::uint32_t b) {
    // Most identifiers are plain, with numbers of their own.
    if (run.first[a] != 0 && run.first[b] != 0 && run.number[a] != run.number[b]) {
      return run.number[a] < run.number[b];
    }
    std::string madeA;
    std::string madeB;
    const Identifier x = run.identifier(a, madeA);
    const Identifier y = run.identifier(b, madeB);
    if (identifierLess(x, y)) return true;
    return !identifierLess(y, x) && x.text < y.text;
  };
  if (!std::is_sorted(order.begin(), order.end(), before)) {
    std::sort(order.begin(), order.end(), before);
  }
  for (const std::uint32_t at : order) {
    const RecordNumber rank = run.label[at];
    if (rank == kMissing) continue;
    const RecordNumber mark = markValue(run.mark[at]);
    std::string line;
    if (rank < LabelRanks::kWide) {
      const RecordNumber shown = rank - 1 + mark;
      if (!seen.insert(shown).second) continue;
      line = strFormat<"F%-5" PRIu64 "\n">(shown);
    } else if (run.ranks.isText(rank)) {
      // The identifier of a family without a digit, which no mark is added to.
      const std::string& text = run.ranks.textOf(rank);
      if (!seenTexts.insert(text).second) continue;
      line = strFormat<"F%-5s\n">(text.c_str());
    } else {
      // A label of digits, which stands among the others as its number when that fits.
      const std::string digits = withAdded(run.ranks.textOf(rank), mark);
      const RecordNumber shown = readDigits(digits);
      if (shown != kSaturated ? !seen.insert(shown).second : !seenDigits.insert(digits).second) {
        continue;
      }
      line = "F" + digits + "\n";
    }
    run.console.say<"%s">(line.c_str());
    errors.write(line);
    ++listed;
  }
  return listed;
}

}  // namespace

void LowestFamily::take(const LinkPointer& family) {
  if (!family.numbered) {
    // After every number; among the identifiers without a digit, by their texts.
    if (!any || (text && family.id < wide)) {
      number = kSaturated;
      wide.assign(family.id);
      text = true;
    }
  } else if (family.number == kSaturated) {
    const std::string_view digits = numberDigits(family.id);
    if (!any || text || (number == kSaturated && digitsLess(digits, wide))) {
      number = kSaturated;
      wide.assign(digits);
      text = false;
    }
  } else if (family.number < number) {
    number = family.number;
    wide.clear();
    text = false;
  }
  any = true;
}

void IndividualEntries::take(const Record& record) {
  if (record.kind() != RecordKind::kIndividual) return;
  bool male = false;
  LowestFamily families;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (line == "1 SEX M") male = true;
    if (line.starts_with("1 FAM")) families.take(readLinkPointer(line));
  }
  add(identifierOf(record), male, families);
}

void IndividualEntries::add(const Identifier& id, bool male, const LowestFamily& families) {
  const std::size_t at = entries.size();
  if (families.any && families.number == kSaturated) wideLowestFamilies[at] = families;
  RecordNumber plainNumber = 0;
  const bool plain = IdentifierTable::plainForm(id.text, plainNumber);
  if (!plain) texts[at] = std::string(id.text);
  entries.push_back({id.numbered ? id.number : 0, id.numbered, plain ? id.text[0] : '\0', male,
                     families.any, families.number});
}

int findBranches(Console& console, GedFileSlot& slot, bool noteLinesRead,
                 std::uint64_t countedFindings, std::optional<IndividualEntries> individuals,
                 OutputFile& errors) {
  showHelpBlock(console, HELP_BRANCHES);
  console.sayColoured("\r\n");

  Branches run(console, slot, noteLinesRead);
  if (!individuals || !(individuals->reachedFamilies || individuals->complete)) {
    individuals = readIndividuals(run);
  } else if (individuals->reachedFamilies) {
    // The slot stands where the walk over the individual records would stop. ESC is looked
    // for as often as that walk would, so that it ends the command as it would there.
    bool stopped = false;
    for (std::uint64_t k = 0; k < individuals->loads && !stopped; ++k) {
      stopped = checkAbort(console) != 0;
    }
    if (stopped) individuals.reset();
  }
  if (!individuals) {
    if (errors.close(console) && countedFindings != 0) {
      console.say("\nPartial Error listing in file TLV.ERR\n");
    }
    return 1;
  }
  takeIndividuals(run, *individuals);
  run.familiesInOrder = individuals->reachedFamilies && individuals->familiesInOrder;
  // A walk that went on to the end of the file: the first pass starts at the first family.
  if (individuals->complete && individuals->firstFamily &&
      !positionSlot(slot, *individuals->firstFamily)) {
    checkReadError(console, slot);
    errors.close(console);
    return 1;
  }
  individuals.reset();

  PendingFamilies pending;
  for (int pass = 1;; ++pass) {
    std::uint64_t adjustments = 0;
    const bool finished =
        pass == 1 ? firstPass(run, errors, adjustments) : laterPass(run, pending, adjustments);
    if (!finished) {
      errors.close(console);
      return 1;
    }
    console.say<"Pass %d - adjustments %" PRIu64 "\n">(pass, adjustments);
    if (pass == 1) {
      console.say("When adjustments reach zero the check will be complete.\n");
      // Which families name an individual is known once they have all been read: every
      // family is walked in the second pass.
      prepareLaterPasses(run);
      pending.addAll(run.members.size());
    }
    if (adjustments == 0) break;
  }
  finishPasses(run);

  const std::uint64_t listed = listBranches(run, errors);
  if (errors.close(console)) console.say("\nScreen information is saved in file TLV.ERR\n");
  if (listed > 1) console.say("Use the 'nFxxx' command to display the families\n");
  return 0;
}

}  // namespace tolven
