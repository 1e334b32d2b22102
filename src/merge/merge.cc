#include "merge/merge.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/silent_console.h"
#include "base/text.h"
#include "compare/compare_files.h"
#include "compare/difference_report.h"
#include "compare/needed_records.h"
#include "compare/new_numbering.h"
#include "compare/once_console.h"
#include "compare/record_index.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/record.h"
#include "engine/slot.h"
#include "output/file_head.h"
#include "output/styled_writer.h"

namespace tolven {

namespace {

constexpr const char* kHeadings[kMergeClasses] = {
    "Added by them",
    "Added in both copies",
    "Changed by them",
    "Changed in both copies",
    "Deleted by them",
    "Changed by them, deleted by me",
    "Deleted by them, changed by me",
};

// The three files, as the merge numbers them.
enum MergeFile : int { kMine, kTheirs, kBase, kMergeFiles };

// No family counts as new by its number: two records are the same when their lines are.
constexpr RecordNumber kNoNewNumber = UINT64_MAX;

// What a walk did.
enum class Walked {
  kDone,        ///< it reached the end of the three files
  kStopped,     ///< ESC, or a read that failed
  kOutOfOrder,  ///< a record's key was not above the one before it in its file
};

// The class of a record key from the files that hold it and, where it matters, whether their
// records differ (each asked only when the answer decides).
template <typename TheirsBase, typename MineBase, typename TheirsMine>
std::optional<MergeClass> classOf(bool inTheirs, bool inMine, bool inBase,
                                  TheirsBase theirsDiffersFromBase, MineBase mineDiffersFromBase,
                                  TheirsMine theirsDiffersFromMine) {
  if (!inBase) {
    if (!inTheirs) return std::nullopt;  // mine only: the user's own addition
    if (!inMine) return kAddedByThem;
    // The same addition in both copies is no news.
    if (theirsDiffersFromMine()) return kAddedInBoth;
    return std::nullopt;
  }
  if (inTheirs && inMine) {
    if (!theirsDiffersFromBase()) return std::nullopt;  // a change of mine only, or none
    if (!mineDiffersFromBase()) return kChangedByThem;
    if (theirsDiffersFromMine()) return kChangedInBoth;
    return std::nullopt;  // the same change in both copies
  }
  if (inMine) return mineDiffersFromBase() ? kDeletedByThemChangedByMe : kDeletedByThem;
  if (inTheirs && theirsDiffersFromBase()) return kChangedByThemDeletedByMe;
  return std::nullopt;  // in the base only, or deleted by me and left alone by them
}

// A record key of one class, and where its record stands in each file that holds it.
struct MergeEntry {
  RecordKey key;
  std::array<RecordPlace, kMergeFiles> place{};
  // The bytes from the record's first line to the next record's (0 when unknown), for a read
  // of about that many there.
  std::array<std::uint32_t, kMergeFiles> extent{};
  std::array<bool, kMergeFiles> in{};
  // For a record written to "tlv.ged": its identifier and name, and the report's lines for the
  // links that were left out.
  std::string id;
  std::string name;
  std::string droppedLinks;
  // For an entry that the walk by the indexes laid out while it held the records: its
  // identifier (above), its name or, for a family, the links to its husband and wife (named
  // once the walk is done), and its blocks.
  struct LaidOut {
    std::vector<std::pair<bool, RecordNumber>> spouses;
    std::string blocks;
  };
  std::unique_ptr<LaidOut> laidOut;
};

// The bytes of a record up to the next one, as an index entry keeps them.
std::uint32_t extentOf(std::uint64_t bytes) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX));
}

// The record of a file that the walk in step stands at: where it is and, unless it was loaded
// when it was taken, its lines as the file holds them (which stay in the reader's buffer until
// the file reads on).
struct HeldRecord {
  RecordPlace place;
  std::string_view head;  ///< its first line, while it is not loaded
  std::string_view text;  ///< empty when unknown
  std::uint32_t extent = 0;
  bool loaded = false;
};

// The value of a line after its level, its identifier (if any) and its tag.
std::string_view valueOf(std::string_view line) {
  std::size_t at = line.find(' ');
  if (at == std::string_view::npos) return {};
  line.remove_prefix(at + 1);
  if (line.starts_with('@')) {
    at = line.find(' ');
    if (at == std::string_view::npos) return {};
    line.remove_prefix(at + 1);
  }
  at = line.find(' ');
  return at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
}

class Merge;

// The links of the records written to "tlv.ged": a link to another record written there stays;
// every other link (to a record the user has, or to one that neither copy keeps) is left out,
// and noted so that the report can list it.
class MergeLinks final : public LinkTargets {
 public:
  explicit MergeLinks(const Merge& merge) : merge_(merge) {}

  bool dropsFamilyLinks() const override { return true; }
  bool dropsMemberLinks() const override { return true; }
  LinkTarget family(RecordNumber number) const override {
    return target(RecordKind::kFamily, number);
  }
  LinkTarget individual(RecordNumber number) const override {
    return target(RecordKind::kIndividual, number);
  }

  /// The links left out since the last clear, in the order of the record's lines.
  mutable std::vector<std::pair<RecordKind, RecordNumber>> dropped;

 private:
  LinkTarget target(RecordKind kind, RecordNumber number) const;

  const Merge& merge_;
};

// One run of the merge: the three files, the two outputs, the classes found.
class Merge {
 public:
  Merge(Console& console, Console& loads, std::array<GedFileSlot*, kMergeFiles> slots,
        bool ignoreRefnLines, DestinationStyle style, bool noteLinesRead, OutputFile& report,
        OutputFile& newRecords)
      : console_(console),
        loads_(loads),
        slots_(slots),
        ignoreRefnLines_(ignoreRefnLines),
        style_(style),
        noteLinesRead_(noteLinesRead),
        report_(report),
        newRecords_(newRecords) {
    numbering_.firstNewIndividual = numbering_.firstNewFamily = kNoNewNumber;
  }

  void writeHead(const std::string& startClockText) {
    report_.print<"%s">(startClockText);
    report_.print<"   Mine   = %s\n">(slots_[kMine]->displayName);
    report_.print<"   Theirs = %s\n">(slots_[kTheirs]->displayName);
    report_.print<"   Base   = %s\n">(slots_[kBase]->displayName);
  }

  Walked walkInStep();
  Walked walkByIndex();

  /// After a complete walk: the records to import into "tlv.ged" and the report's sections.
  void writeOutputs() {
    settleClasses();
    if (indexed_) writeIndexedEntries();
    writeNewRecords();
    writeSections();
  }
  /// After a walk that did not end: "tlv.ged" gets its trailer and the report what was found
  /// (without the counts), as after a stop while they are written.
  void endOutputs() {
    stopped_ = true;
    writeNewRecords();
    writeSections();
  }
  bool stopped() const { return stopped_; }

  /// The count lines of the report, as the screen shows them too.
  std::string countLines() const {
    std::string text;
    for (int c = 0; c < kMergeClasses; ++c) {
      text += strFormat<"   %-32s%6zu\n">(kHeadings[c], entries_[c].size());
    }
    return text;
  }

  bool mineHolds(RecordKind kind, RecordNumber number);
  bool written(RecordKind kind, RecordNumber number) const {
    const std::vector<RecordNumber>& numbers =
        kind == RecordKind::kFamily ? writtenFamilies_ : writtenIndividuals_;
    return std::binary_search(numbers.begin(), numbers.end(), number);
  }

 private:
  bool load(GedFileSlot& slot) { return loadRecord(loads_, slot, noteLinesRead_); }
  bool outputFailed() const { return report_.failed() || newRecords_.failed(); }
  bool differ(const Record& a, const Record& b) const {
    return compareLoadedPair(a, b, ignoreRefnLines_, kNoNewNumber).first != 0;
  }

  void clearClasses();
  // The walk in step: what the merge keeps of each record it passes.
  void note(int file, const WalkKey& key, const RecordPlace& place);
  void add(MergeClass c, int file, const std::array<bool, kMergeFiles>& in,
           const std::array<HeldRecord, kMergeFiles>& held);

  // The walk by the indexes.
  void openProbe(int file);
  // The records of the key that the walk stands at, each loaded once (forgetLoaded begins the
  // next key): theirs in its own slot, from the place it was passed over at; an entry of the
  // base or of mine by the file's second reader.
  void forgetLoaded() { loaded_ = {}; }
  const Record* theirsRecord();
  const Record* loadAt(int file, const RecordIndex::Entry& entry);
  bool differsFromTheirs(const LinesPrint& print, int file, const RecordIndex::Entry& entry);
  bool entriesDiffer(const RecordIndex::Entry& mine, const RecordIndex::Entry& base);
  MergeEntry& addIndexed(MergeClass c, const RecordKey& key, const RecordIndex::Entry* theirs,
                         const RecordIndex::Entry* mine, const RecordIndex::Entry* base);

  // Writing.
  void settleClasses();
  void writeNewRecords();
  std::string describeDropped(const Record& record, const MergeLinks& links);
  void writeSections();
  void writeIndexedEntries();
  void writeEntry(MergeClass c, const std::array<const Record*, kMergeFiles>& records);
  const Record* loadEntry(const MergeEntry& entry, int file);
  void writeEntryBlocks(MergeClass c, const std::array<const Record*, kMergeFiles>& records,
                        TextBuffer& out);
  void layOutIndexed(MergeClass c, MergeEntry& entry);
  void writeBlock(TextBuffer& section, const Record& record, const Record& base);
  std::string nameOf(const Record& record, int file);
  // A name in two steps: a family's links to its husband and wife (true for a husband) as
  // its lines have them, then their names as the file has them; any other record's own name.
  static std::vector<std::pair<bool, RecordNumber>> spousesOf(const Record& record);
  std::string familyName(const std::vector<std::pair<bool, RecordNumber>>& spouses, int file);
  static std::string ownNameOf(const Record& record);
  std::string individualName(int file, RecordNumber number);
  // Where an individual of a file stands, and about the bytes to read there.
  struct RecordAt {
    RecordPlace place;
    std::uint32_t extent = 0;
  };
  std::optional<RecordAt> individualPlace(int file, RecordNumber number);

  Console& console_;
  Console& loads_;
  const std::array<GedFileSlot*, kMergeFiles> slots_;
  const bool ignoreRefnLines_;
  const DestinationStyle style_;
  const bool noteLinesRead_;
  OutputFile& report_;
  OutputFile& newRecords_;

  RecordKeys keys_;
  std::array<std::vector<MergeEntry>, kMergeClasses> entries_;
  bool stopped_ = false;
  // The walk in step: the numbered individuals of mine and theirs with their places, and the
  // numbered families of mine, ascending (as the walk meets them).
  std::array<std::vector<std::pair<RecordNumber, RecordPlace>>, 2> individuals_;
  std::vector<RecordNumber> mineFamilies_;
  // The walk by the indexes: an index of each file (that of theirs is made as theirs is
  // walked), and a second reader of each file for the records it looks at out of turn.
  bool indexed_ = false;
  std::array<RecordIndex, kMergeFiles> index_;
  std::array<GedFileSlot, kMergeFiles> probes_;
  std::array<bool, kMergeFiles> probeOpened_{};
  std::array<bool, kMergeFiles> probeUsable_{};
  std::array<const Record*, kMergeFiles> loaded_{};
  RecordPlace theirsPlace_;
  bool loadFailed_ = false;
  std::string scratch_;
  // Writing: the text of each section, made as its entries are found (the blocks of a walk in
  // step while it holds the records); the numbers of the records written to "tlv.ged"; the
  // numbering of the blocks, in which no record counts as new.
  std::array<TextBuffer, kMergeClasses> sections_;
  std::vector<RecordNumber> writtenIndividuals_;
  std::vector<RecordNumber> writtenFamilies_;
  NewNumbering numbering_;
  MissingNumbers missing_{numbering_};
  EditableRecord lines_;
  TextBuffer scratchText_;
};

LinkTarget MergeLinks::target(RecordKind kind, RecordNumber number) const {
  // A link without digits pairs with nothing by its number: it stays as it is.
  if (number == 0 || merge_.written(kind, number)) return LinkTarget::kNew;
  dropped.emplace_back(kind, number);
  return LinkTarget::kOld;
}

bool Merge::mineHolds(RecordKind kind, RecordNumber number) {
  if (indexed_) return index_[kMine].find(RecordKey{number, 0, kind, false}) != nullptr;
  if (kind == RecordKind::kFamily) {
    return std::binary_search(mineFamilies_.begin(), mineFamilies_.end(), number);
  }
  const auto& individuals = individuals_[kMine];
  const auto at =
      std::lower_bound(individuals.begin(), individuals.end(), number,
                       [](const auto& entry, RecordNumber n) { return entry.first < n; });
  return at != individuals.end() && at->first == number;
}

void Merge::clearClasses() {
  for (auto& entries : entries_) entries.clear();
  for (auto& section : sections_) section.clear();
  for (auto& individuals : individuals_) individuals.clear();
  mineFamilies_.clear();
}

void Merge::note(int file, const WalkKey& key, const RecordPlace& place) {
  if (file == kBase || key.endMark || key.unnumbered) return;
  if (key.kind == RecordKind::kIndividual) {
    individuals_[static_cast<std::size_t>(file)].emplace_back(key.number, place);
  } else if (file == kMine && key.kind == RecordKind::kFamily) {
    mineFamilies_.push_back(key.number);
  }
}

void Merge::add(MergeClass c, int file, const std::array<bool, kMergeFiles>& in,
                const std::array<HeldRecord, kMergeFiles>& held) {
  MergeEntry& entry = entries_[c].emplace_back();
  if (held[file].loaded) {
    entry.key = keys_.of(slots_[file]->record());
  } else {
    keys_.ofHeadLine(held[file].head, entry.key);
  }
  entry.in = in;
  for (int f = 0; f < kMergeFiles; ++f) {
    if (!in[f]) continue;
    entry.place[f] = held[f].place;
    entry.extent[f] = held[f].extent;
  }
}

Walked Merge::walkInStep() {
  clearClasses();
  std::array<WalkKey, kMergeFiles> key;
  std::array<WalkKey, kMergeFiles> before;
  std::array<HeldRecord, kMergeFiles> held;
  // Most records are passed over unloaded, their lines as the file holds them at hand; the
  // others are loaded at once, so that the loader says what it has to say in the file's order.
  auto take = [&](int f) {
    GedFileSlot& slot = *slots_[f];
    HeldRecord& record = held[f];
    SkimmedRecord skimmed;
    if (skimRecord(slot, noteLinesRead_, skimmed)) {
      record.place = skimmed.place;
      record.head = skimmed.head;
      record.text = skimmed.text;
      record.extent = extentOf(skimmed.extent);
      record.loaded = false;
      key[f].set(readRecordHead(skimmed.head));
    } else {
      record.place = nextRecordPlace(slot);
      load(slot);
      record.text = slot.record().text();
      record.extent = extentOf(nextRecordPlace(slot).offset - record.place.offset);
      record.loaded = true;
      key[f].set(slot.record());
    }
    note(f, key[f], record.place);
  };
  // False when the key of the record taken is not above the key before it.
  auto next = [&](int f) {
    std::swap(key[f], before[f]);
    take(f);
    return before[f] < key[f];
  };
  // A record passed over is loaded from its first line, which the reader's buffer still holds:
  // afterwards the file reads on after it as it did. False when it cannot be read again.
  auto loaded = [&](int f) {
    HeldRecord& record = held[f];
    if (record.loaded) return true;
    GedFileSlot& slot = *slots_[f];
    if (!positionSlot(slot, record.place) || load(slot)) return false;
    record.loaded = true;
    return true;
  };
  bool loadFailed = false;
  // Records with the same lines are the same; others are compared as loaded records (REFN
  // lines ignored, or identifiers written another way, may still make them the same).
  auto differs = [&](int a, int b) {
    if (!held[a].text.empty() && held[a].text == held[b].text) return false;
    if (!loaded(a) || !loaded(b)) {
      loadFailed = true;
      return false;
    }
    return differ(slots_[a]->record(), slots_[b]->record());
  };
  // Room for the individuals of files of those sizes (a few hundred bytes each): the lists
  // need not grow meanwhile.
  for (const int f : {kMine, kTheirs}) {
    individuals_[f].reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(slots_[f]->fileSize / 256, 1u << 24)));
  }
  for (int f = 0; f < kMergeFiles; ++f) take(f);
  for (;;) {
    if (checkAbort(console_)) return Walked::kStopped;
    int low = 0;
    for (int f = 1; f < kMergeFiles; ++f) {
      if (key[f] < key[low]) low = f;
    }
    if (key[low].endMark) return Walked::kDone;
    std::array<bool, kMergeFiles> in{};
    for (int f = 0; f < kMergeFiles; ++f) in[f] = key[f] == key[low];
    const std::optional<MergeClass> c = classOf(
        in[kTheirs], in[kMine], in[kBase], [&] { return differs(kTheirs, kBase); },
        [&] { return differs(kMine, kBase); }, [&] { return differs(kTheirs, kMine); });
    if (loadFailed) return Walked::kStopped;
    if (c) {
      add(*c, low, in, held);
      // The blocks are written while the records are at hand; the records to import wait for
      // the end of the walk, which tells what their links lead to (and are loaded then).
      if (*c != kAddedByThem && *c != kAddedInBoth) {
        for (int f = 0; f < kMergeFiles; ++f) {
          if (in[f] && !loaded(f)) return Walked::kStopped;
        }
        std::array<const Record*, kMergeFiles> records{};
        for (int f = 0; f < kMergeFiles; ++f) {
          if (in[f]) records[f] = &slots_[f]->record();
        }
        writeEntry(*c, records);
      }
    }
    for (int f = 0; f < kMergeFiles; ++f) {
      if (in[f] && !next(f)) return Walked::kOutOfOrder;
    }
  }
}

void Merge::openProbe(int file) {
  probeOpened_[file] = true;
  // Jumping from record to record, each read takes about the record's bytes (see loadAt).
  constexpr std::size_t kProbeBuffer = 64 * 1024;
  GedFileSlot& slot = *slots_[file];
  GedFileSlot& probe = probes_[file];
  probeUsable_[file] = probe.open(slot.openedPath, kProbeBuffer) && probe.identity().has_value() &&
                       probe.identity() == slot.identity();
  probe.displayName = slot.displayName;
  probe.recordByteLimit = slot.recordByteLimit;
  probe.findRefn = false;
}

const Record* Merge::loadAt(int file, const RecordIndex::Entry& entry) {
  if (loaded_[file] != nullptr) return loaded_[file];
  // The second reader says nothing: the file's scan has read the record before, and said then
  // what there was to say. Where it fails, the file itself is read there.
  if (!probeOpened_[file]) openProbe(file);
  if (probeUsable_[file]) {
    SilentConsole quiet;
    GedFileSlot& probe = probes_[file];
    if (positionSlot(probe, entry.place, entry.extent) &&
        !loadRecord(quiet, probe, noteLinesRead_)) {
      return loaded_[file] = &probe.record();
    }
  }
  GedFileSlot& slot = *slots_[file];
  if (!positionSlot(slot, entry.place, entry.extent) || load(slot)) {
    loadFailed_ = true;
    return nullptr;
  }
  return loaded_[file] = &slot.record();
}

const Record* Merge::theirsRecord() {
  if (loaded_[kTheirs] != nullptr) return loaded_[kTheirs];
  GedFileSlot& theirs = *slots_[kTheirs];
  if (!positionSlot(theirs, theirsPlace_) || load(theirs)) {
    loadFailed_ = true;
    return nullptr;
  }
  return loaded_[kTheirs] = &theirs.record();
}

bool Merge::differsFromTheirs(const LinesPrint& print, int file, const RecordIndex::Entry& entry) {
  // The same lines are the same record; other lines may still compare the same (REFN lines
  // ignored, or identifiers written another way).
  if (entry.print == print) return false;
  const Record* record = theirsRecord();
  const Record* other = record != nullptr ? loadAt(file, entry) : nullptr;
  return other != nullptr && differ(*record, *other);
}

bool Merge::entriesDiffer(const RecordIndex::Entry& mine, const RecordIndex::Entry& base) {
  if (mine.print == base.print) return false;
  const Record* mineRecord = loadAt(kMine, mine);
  const Record* baseRecord = loadAt(kBase, base);
  return mineRecord != nullptr && baseRecord != nullptr && differ(*mineRecord, *baseRecord);
}

MergeEntry& Merge::addIndexed(MergeClass c, const RecordKey& key, const RecordIndex::Entry* theirs,
                              const RecordIndex::Entry* mine, const RecordIndex::Entry* base) {
  MergeEntry& entry = entries_[c].emplace_back();
  entry.key = key;
  const RecordIndex::Entry* held[kMergeFiles] = {mine, theirs, base};
  for (int f = 0; f < kMergeFiles; ++f) {
    entry.in[f] = held[f] != nullptr;
    if (held[f] == nullptr) continue;
    entry.place[f] = held[f]->place;
    entry.extent[f] = held[f]->extent;
  }
  return entry;
}

Walked Merge::walkByIndex() {
  clearClasses();
  indexed_ = true;
  if (!indexFile(console_, *slots_[kBase], keys_, index_[kBase], noteLinesRead_, loads_) ||
      !indexFile(console_, *slots_[kMine], keys_, index_[kMine], noteLinesRead_, loads_)) {
    return Walked::kStopped;
  }
  // Theirs in its own order: each record's partners looked up. Most records are passed over
  // unloaded and compared by their prints; one is loaded (from its first line, which the
  // reader's buffer still holds) only when its print differs from a partner's.
  GedFileSlot& theirs = *slots_[kTheirs];
  if (!positionSlot(theirs, kFileStart)) return Walked::kStopped;
  RecordIndex& met = index_[kTheirs];
  met.clear();
  met.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(theirs.fileSize / 256, 1u << 24)));
  constexpr std::uint8_t kMet = RecordIndex::kMetInFile1;
  RecordScan scan(theirs, keys_, noteLinesRead_, loads_);
  ScannedRecord record;
  for (;;) {
    if (checkAbort(console_)) return Walked::kStopped;
    if (!scan.next(record)) break;
    const RecordKey& key = record.key;
    const LinesPrint& print = record.print;
    // Its partners' places are asked for now.
    const RecordKey* following = scan.following();
    if (following != nullptr) {
      for (const int f : {kBase, kMine}) index_[f].prefetchSlot(*following);
    }
    const auto [own, added] = met.add(key);
    if (!added) {
      if ((own->marks & RecordIndex::kTwiceInFile2) == 0) {
        own->marks |= RecordIndex::kTwiceInFile2;
        sayTwice(console_, record.id(theirs), theirs);
      }
      continue;
    }
    own->place = record.place;
    own->print = print;
    own->extent = record.extent;
    RecordIndex::Entry* base = index_[kBase].find(key);
    RecordIndex::Entry* mine = index_[kMine].find(key);
    if (base != nullptr) base->marks |= kMet;
    forgetLoaded();
    if (record.loaded) loaded_[kTheirs] = &theirs.record();
    theirsPlace_ = record.place;
    const std::optional<MergeClass> c = classOf(
        true, mine != nullptr, base != nullptr,
        [&] { return differsFromTheirs(print, kBase, *base); },
        [&] { return entriesDiffer(*mine, *base); },
        [&] { return differsFromTheirs(print, kMine, *mine); });
    if (loadFailed_) return Walked::kStopped;
    if (c) layOutIndexed(*c, addIndexed(*c, key, own, mine, base));
    if (following != nullptr) {
      for (const int f : {kBase, kMine}) index_[f].prefetchEntry(*following);
    }
  }
  // The records of the base that theirs lacks.
  for (std::size_t k = 0; k < index_[kBase].size(); ++k) {
    const RecordIndex::Entry& base = index_[kBase].at(k);
    if ((base.marks & kMet) != 0) continue;
    if (checkAbort(console_)) return Walked::kStopped;
    const RecordIndex::Entry* mine = index_[kMine].find(base.key());
    if (mine == nullptr) continue;
    forgetLoaded();
    const MergeClass c = entriesDiffer(*mine, base) ? kDeletedByThemChangedByMe : kDeletedByThem;
    if (loadFailed_) return Walked::kStopped;
    layOutIndexed(c, addIndexed(c, base.key(), nullptr, mine, &base));
  }
  return Walked::kDone;
}

void Merge::settleClasses() {
  // Each section in the order of the walk in step, whatever order the files have.
  auto before = [this](const MergeEntry& a, const MergeEntry& b) {
    return keys_.before(a.key, b.key);
  };
  for (auto& entries : entries_) std::stable_sort(entries.begin(), entries.end(), before);
  for (const MergeClass c : {kAddedByThem, kAddedInBoth}) {
    for (const MergeEntry& entry : entries_[c]) {
      if (entry.key.text != 0 || entry.key.unnumbered) continue;
      if (entry.key.kind == RecordKind::kIndividual)
        writtenIndividuals_.push_back(entry.key.number);
      if (entry.key.kind == RecordKind::kFamily) writtenFamilies_.push_back(entry.key.number);
    }
  }
  std::sort(writtenIndividuals_.begin(), writtenIndividuals_.end());
  std::sort(writtenFamilies_.begin(), writtenFamilies_.end());
}

void Merge::writeIndexedEntries() {
  for (int c = kChangedByThem; c < kMergeClasses; ++c) {
    for (const MergeEntry& entry : entries_[c]) {
      if (checkAbort(console_) || outputFailed()) {
        stopped_ = true;
        return;
      }
      if (entry.laidOut) {
        TextBuffer& section = sections_[c];
        const int shown = entry.in[kTheirs] ? kTheirs : kMine;
        section.print<"\n%s  %s\n">(entry.id, entry.laidOut->spouses.empty()
                                                  ? entry.name
                                                  : familyName(entry.laidOut->spouses, shown));
        section.write(entry.laidOut->blocks);
        continue;
      }
      // Every file's record in its own slot: all three can be loaded at once.
      std::array<const Record*, kMergeFiles> records{};
      for (int f = 0; f < kMergeFiles; ++f) {
        if (!entry.in[f]) continue;
        records[f] = loadEntry(entry, f);
        if (records[f] == nullptr) return;
      }
      writeEntry(static_cast<MergeClass>(c), records);
    }
  }
}

// Everything that "tlv.ged" holds: the records that theirs adds (added by them, and added in
// both copies under one number), in the order of their keys, rewritten for the destination
// style, with the links to records that "tlv.ged" does not bring left out; then the trailer.
// The records keep the identifiers that theirs gives them: the file is imported as a whole, and
// the importing program numbers its records itself.
void Merge::writeNewRecords() {
  std::vector<MergeEntry*> added;
  if (!stopped_) {
    for (const MergeClass c : {kAddedByThem, kAddedInBoth}) {
      for (MergeEntry& entry : entries_[c]) added.push_back(&entry);
    }
    std::stable_sort(added.begin(), added.end(), [this](const MergeEntry* a, const MergeEntry* b) {
      return keys_.before(a->key, b->key);
    });
  }
  // The header of theirs and the submitter it names come first.
  GedFileSlot& theirs = *slots_[kTheirs];
  std::string submitter;
  if (!stopped_ &&
      !writeFileHead(console_, theirs, style_, noteLinesRead_, newRecords_, submitter)) {
    stopped_ = true;
    added.clear();
  }
  NeededRecords needed;
  if (!submitter.empty()) needed.writtenId(submitter);
  const MergeLinks links(*this);
  for (MergeEntry* entry : added) {
    if (checkAbort(console_) || outputFailed()) {
      stopped_ = true;
      break;
    }
    const Record* record = loadEntry(*entry, kTheirs);
    if (record == nullptr) {
      stopped_ = true;
      break;
    }
    links.dropped.clear();
    entry->id = record->id();
    // The submitter stands after the header already.
    if (record->kind() != RecordKind::kOther || submitter.empty() || entry->id != submitter) {
      lines_.reset(*record);
      writeStyledRecord(lines_, style_, links, newRecords_, nullptr);
      needed.written(*record, lines_);
      entry->droppedLinks = describeDropped(*record, links);
    }
    // Last: the name of a family loads its spouses.
    entry->name = nameOf(*record, kTheirs);
  }
  // Their entries in the report, each section in the order of its keys.
  for (const MergeClass c : {kAddedByThem, kAddedInBoth}) {
    for (const MergeEntry& entry : entries_[c]) {
      if (entry.id.empty()) break;  // stopped before it was written
      sections_[c].print<"%s  %s\n">(entry.id, entry.name);
      sections_[c].write(entry.droppedLinks);
    }
  }
  // The sources, notes, repositories and media of theirs that the written records point at
  // and the user's copy may lack: written after them, so that no link of the import leads
  // outside the file, and named after the entries of the records theirs adds.
  if (!stopped_ && !outputFailed()) {
    TextBuffer& lines = sections_[kAddedByThem];
    const bool done = needed.finish(
        console_, loads_, theirs, style_, noteLinesRead_, newRecords_,
        [&](const NeededRecords::Line& line) {
          if (line.absent) {
            lines.print<"   %s - needed by the new records, not in %s\n">(line.id,
                                                                          theirs.displayName);
          } else {
            lines.print<"   %s - %-35s - needed by the new records\n">(line.id, line.title);
          }
        });
    if (!done) stopped_ = true;
  }
  newRecords_.write("0 TRLR\n");
}

// A line for each link that the writer left out: the link as the record writes it, found among
// the record's lines in their order.
std::string Merge::describeDropped(const Record& record, const MergeLinks& links) {
  std::string text;
  std::size_t from = 1;
  for (const auto& [kind, number] : links.dropped) {
    const bool family = kind == RecordKind::kFamily;
    std::string link = strFormat<"%c%" PRIu64>(family ? 'F' : 'I', number);
    for (std::size_t k = from; k < record.lineCount(); ++k) {
      const std::string_view line = record.line(k);
      const bool tagged =
          family ? contains(line, "FAM")
                 : contains(line, "HUSB") || contains(line, "WIFE") || contains(line, "CHIL");
      if (tagged && linkNumber(line) == number) {
        link = std::string(textFrom(line, 2));
        from = k + 1;
        break;
      }
    }
    if (!mineHolds(kind, number)) {
      text += strFormat<"   - link left out (not in your copy) %s\n">(link);
    } else if (family) {
      text += strFormat<"   - member of old family %s\n">(link);
    } else {
      text += strFormat<"   - old member %s\n">(link);
    }
  }
  return text;
}

void Merge::writeSections() {
  for (int c = 0; c < kMergeClasses; ++c) {
    report_.print<"\n%s\n">(kHeadings[c]);
    if (entries_[c].empty()) report_.write("   (none)\n");
    report_.write(sections_[c].text());
  }
  if (stopped_) return;
  report_.write("\nCounts\n");
  report_.write(countLines());
}

const Record* Merge::loadEntry(const MergeEntry& entry, int file) {
  GedFileSlot& slot = *slots_[file];
  if (!positionSlot(slot, entry.place[file], entry.extent[file]) || load(slot)) {
    stopped_ = true;
    return nullptr;
  }
  return &slot.record();
}

void Merge::writeEntry(MergeClass c, const std::array<const Record*, kMergeFiles>& records) {
  TextBuffer& section = sections_[c];
  const int shown = records[kTheirs] != nullptr ? kTheirs : kMine;
  if (c != kDeletedByThem) section.write("\n");
  section.print<"%s  %s\n">(records[shown]->id(), nameOf(*records[shown], shown));
  writeEntryBlocks(c, records, section);
}

void Merge::writeEntryBlocks(MergeClass c, const std::array<const Record*, kMergeFiles>& records,
                             TextBuffer& out) {
  switch (c) {
    case kChangedByThem:
    case kChangedByThemDeletedByMe:
      writeBlock(out, *records[kTheirs], *records[kBase]);
      break;
    case kDeletedByThemChangedByMe:
      writeBlock(out, *records[kMine], *records[kBase]);
      break;
    case kChangedInBoth:
      out.write("   Theirs, against the copy you sent:\n");
      writeBlock(out, *records[kTheirs], *records[kBase]);
      out.write("   Mine, against the copy you sent:\n");
      writeBlock(out, *records[kMine], *records[kBase]);
      break;
    case kDeletedByThem:
    case kAddedByThem:
    case kAddedInBoth:
    case kMergeClasses:
      break;
  }
}

void Merge::layOutIndexed(MergeClass c, MergeEntry& entry) {
  const bool needed[kMergeClasses][kMergeFiles] = {
      {},                   // added by them: written with tlv.ged
      {},                   // added in both copies: the same
      {false, true, true},  // changed by them
      {true, true, true},   // changed in both copies
      {},                   // deleted by them: only the entry's line, from mine
      {false, true, true},  // changed by them, deleted by me
      {true, false, true},  // deleted by them, changed by me
  };
  std::array<const Record*, kMergeFiles> records{};
  bool any = false;
  for (int f = 0; f < kMergeFiles; ++f) {
    if (!needed[c][f]) continue;
    if (loaded_[f] == nullptr) return;
    records[f] = loaded_[f];
    any = true;
  }
  if (!any) return;
  const int shown = entry.in[kTheirs] ? kTheirs : kMine;
  const Record& record = *records[shown];
  auto laidOut = std::make_unique<MergeEntry::LaidOut>();
  entry.id = record.id();
  if (record.kind() == RecordKind::kFamily) {
    laidOut->spouses = spousesOf(record);
  } else {
    entry.name = ownNameOf(record);
  }
  scratchText_.clear();
  writeEntryBlocks(c, records, scratchText_);
  laidOut->blocks = scratchText_.text();
  entry.laidOut = std::move(laidOut);
}

void Merge::writeBlock(TextBuffer& section, const Record& record, const Record& base) {
  const ChangedRange range = compareLoadedPair(record, base, ignoreRefnLines_, kNoNewNumber);
  reportDifferences(record, base, numbering_, missing_, range.first, range.last, section);
}

std::string Merge::nameOf(const Record& record, int file) {
  if (record.kind() == RecordKind::kFamily) return familyName(spousesOf(record), file);
  return ownNameOf(record);
}

std::vector<std::pair<bool, RecordNumber>> Merge::spousesOf(const Record& record) {
  std::vector<std::pair<bool, RecordNumber>> spouses;
  for (std::size_t k = 1; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    const bool husband = line.starts_with("1 HUSB");
    if (husband || line.starts_with("1 WIFE")) spouses.emplace_back(husband, linkNumber(line));
  }
  return spouses;
}

std::string Merge::familyName(const std::vector<std::pair<bool, RecordNumber>>& spouses, int file) {
  // The names of the husband and the wife, as the same file has them: the first of each link
  // that leads to a name.
  std::string husband;
  std::string wife;
  for (const auto& [isHusband, number] : spouses) {
    if (isHusband && husband.empty()) {
      husband = individualName(file, number);
    } else if (!isHusband && wife.empty()) {
      wife = individualName(file, number);
    }
  }
  if (husband.empty() || wife.empty()) return husband + wife;
  return husband + " & " + wife;
}

std::string Merge::ownNameOf(const Record& record) {
  if (record.kind() == RecordKind::kIndividual) return record.personName();
  // A source, a note, a repository, ...: its title, or its first value.
  for (std::size_t k = 1; k < record.lineCount(); ++k) {
    if (record.line(k).starts_with("1 TITL ")) return std::string(textFrom(record.line(k), 7));
  }
  const std::string_view value = valueOf(record.line(0));
  if (!value.empty()) return std::string(value);
  return std::string(valueOf(record.line(1)));
}

std::optional<Merge::RecordAt> Merge::individualPlace(int file, RecordNumber number) {
  if (number == 0) return std::nullopt;
  if (indexed_) {
    const RecordIndex::Entry* entry =
        index_[file].find(RecordKey{number, 0, RecordKind::kIndividual, false});
    if (entry == nullptr) return std::nullopt;
    return RecordAt{entry->place, entry->extent};
  }
  if (file == kBase) return std::nullopt;
  const auto& individuals = individuals_[static_cast<std::size_t>(file)];
  const auto at =
      std::lower_bound(individuals.begin(), individuals.end(), number,
                       [](const auto& entry, RecordNumber n) { return entry.first < n; });
  if (at == individuals.end() || at->first != number) return std::nullopt;
  // A read of a few lines, and more when the record needs them.
  constexpr std::uint32_t kNameRead = 2 * 1024;
  return RecordAt{at->second, kNameRead};
}

std::string Merge::individualName(int file, RecordNumber number) {
  const std::optional<RecordAt> place = individualPlace(file, number);
  if (!place) return {};
  forgetLoaded();
  // Read by the file's second reader: the file's own slot holds the family being written.
  if (!probeOpened_[file]) openProbe(file);
  if (!probeUsable_[file]) return {};
  SilentConsole quiet;
  GedFileSlot& probe = probes_[file];
  if (!positionSlot(probe, place->place, place->extent) ||
      loadRecord(quiet, probe, noteLinesRead_)) {
    return {};
  }
  return probe.record().personName();
}

}  // namespace

const char* mergeClassHeading(MergeClass c) {
  return kHeadings[c];
}

void mergeReturnedCopy(Console& console, GedFileSlot& mine, GedFileSlot& theirs, GedFileSlot& base,
                       const std::function<bool()>& openBase, DestinationStyle& destinationStyle,
                       const std::string& startClockText, bool noteLinesRead, MergeWalk walk) {
  console.say("\nMerge a returned copy with the copy you sent\n");
  if (mine.path == theirs.path) {
    showHelpBlock(console, HELP_DIFFERENT_FILES);
    return;
  }
  if (!openBase()) return;
  destinationStyle = askDestinationStyle(console);
  std::string answer;
  askWithHelp(console, answer, HELP_IGNORE_REFN, "Do you want to ignore the REFN lines? (Y/N/?) ");
  const bool ignoreRefnLines = firstUpper(answer) == 'Y';
  console.say("\n");

  // The merge never looks at a record's reference number: the loader need not find it.
  const std::array<GedFileSlot*, kMergeFiles> slots = {&mine, &theirs, &base};
  struct ReferenceNumbersOff {
    const std::array<GedFileSlot*, kMergeFiles>& slots;
    std::array<bool, kMergeFiles> was{};
    explicit ReferenceNumbersOff(const std::array<GedFileSlot*, kMergeFiles>& s) : slots(s) {
      for (int f = 0; f < kMergeFiles; ++f) {
        was[f] = slots[f]->findRefn;
        slots[f]->findRefn = false;
      }
    }
    ~ReferenceNumbersOff() {
      for (int f = 0; f < kMergeFiles; ++f) slots[f]->findRefn = was[f];
    }
  } referenceNumbersOff(slots);

  // Both files are checked before either is emptied, as the comparison does.
  OutputFile report;
  OutputFile newRecords;
  if (!report.prepare(console, "tlv.mrg", "TLV.MRG")) return;
  if (!newRecords.prepare(console, "tlv.ged", "TLV.GED")) return;
  if (!report.start(console) || !newRecords.start(console)) return;

  OnceConsole loads(console);
  Merge merge(console, loads, slots, ignoreRefnLines, destinationStyle, noteLinesRead, report,
              newRecords);
  merge.writeHead(startClockText);
  console.say("   Starting the merge\n");

  // A read error ends a walk where it stands: the merge is not complete.
  auto readFailed = [&] {
    bool failed = false;
    for (GedFileSlot* slot : slots) failed = checkReadError(console, *slot) || failed;
    return failed;
  };
  const bool byIndex = walk == MergeWalk::kByIndex || !startsAtFirstIndividual(mine) ||
                       !startsAtFirstIndividual(theirs) || !startsAtFirstIndividual(base);
  Walked walked = byIndex ? Walked::kOutOfOrder : merge.walkInStep();
  // Where the order breaks, the merge begins anew by the indexes, and says nothing of it.
  if (walked == Walked::kOutOfOrder) walked = readFailed() ? Walked::kStopped : merge.walkByIndex();
  if (walked == Walked::kDone && !readFailed()) {
    merge.writeOutputs();
  } else {
    merge.endOutputs();
  }

  const bool reportWritten = report.close(console);
  const bool recordsWritten = newRecords.close(console);
  if (!reportWritten || !recordsWritten) return;
  if (readFailed() || merge.stopped()) return;
  console.say("   Merge complete\n\n");
  console.say(merge.countLines());
  showHelpBlock(console, HELP_MERGE_OUTPUTS);
}

}  // namespace tolven
