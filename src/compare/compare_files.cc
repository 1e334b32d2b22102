#include "compare/compare_files.h"

#include <algorithm>
#include <cinttypes>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/silent_console.h"
#include "base/text.h"
#include "compare/difference_report.h"
#include "compare/needed_records.h"
#include "compare/new_numbering.h"
#include "compare/once_console.h"
#include "compare/record_index.h"
#include "engine/byte_scan.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "output/file_head.h"
#include "output/styled_writer.h"

namespace tolven {

namespace {

bool isNewRecord(const Record& record, const NewNumbering& numbering) {
  if (record.isEndMark()) return false;
  return (record.kind() == RecordKind::kIndividual &&
          record.number() >= numbering.firstNewIndividual) ||
         (record.kind() == RecordKind::kFamily && record.number() >= numbering.firstNewFamily);
}

// A number typed at one of the two questions: after the kind letter when it is given.
RecordNumber typedNumber(const std::string& answer, char kindLetter) {
  return readDigits(firstUpper(answer) == kindLetter ? textFrom(answer, 1) : answer);
}

// The questions before the walk. False when the command ends without writing a file.
bool askQuestions(Console& console, const GedFileSlot& file1, GedFileSlot& file2,
                  CompareSettings& settings, DestinationStyle& destinationStyle, char textAfterC,
                  File2Index& index) {
  console.say("\nCompare two GEDCOM files\n");
  if (file1.path == file2.path) {
    showHelpBlock(console, HELP_DIFFERENT_FILES);
    return false;
  }
  destinationStyle = askDestinationStyle(console);
  std::string answer;
  askWithHelp(console, answer, HELP_IGNORE_REFN, "Do you want to ignore the REFN lines? (Y/N/?) ");
  settings.ignoreRefnLines = firstUpper(answer) == 'Y';
  console.say("\n");

  NewNumbering& numbering = settings.numbering;
  if (textAfterC == '\0') return findNewNumbers(console, file2, numbering, index) == 0;
  console.say("\n   Enter starting New Individual: ");
  console.ask(answer);
  if (answer.empty()) return false;
  numbering.firstNewIndividual = typedNumber(answer, 'I');
  console.say("   Enter starting New Family    : ");
  console.ask(answer);
  if (answer.empty()) return false;
  console.say("\n");
  numbering.firstNewFamily = typedNumber(answer, 'F');
  return numbering.firstNewIndividual != 0 && numbering.firstNewFamily != 0;
}

}  // namespace

ChangedRange compareLoadedPair(const Record& file1, const Record& file2, bool ignoreRefnLines,
                               RecordNumber firstNewFamily) {
  ChangedRange range;
  if (!ignoreRefnLines && file1.sameBytesAs(file2)) {
    // Every line is the same: only the links to new families count as changes.
    for (std::size_t k = 0; k < file1.lineCount(); ++k) {
      const std::string_view line = file1.line(k);
      if (line.starts_with("1 FAM") && linkNumber(line) >= firstNewFamily) {
        if (range.first == 0) range.first = static_cast<int>(k);
        range.last = static_cast<int>(k);
      }
    }
    return range;
  }
  std::size_t j = 0;
  std::size_t i = 0;
  // Up to the end of the shorter record (a record's lines are never empty).
  for (;;) {
    if (ignoreRefnLines) {
      if (contains(file1.line(j), " REFN ")) ++j;
      if (contains(file2.line(i), " REFN ")) ++i;
    }
    const std::string_view line = file1.line(j);
    const std::string_view other = file2.line(i);
    bool changed = line != other;
    // A link to a new family always counts as a change.
    if (line.starts_with("1 FAM") && linkNumber(line) >= firstNewFamily) changed = true;
    if (changed) {
      if (range.first == 0) range.first = static_cast<int>(j);
      range.last = static_cast<int>(j);
    }
    if (line.empty() || other.empty()) break;
    ++j;
    ++i;
  }
  return range;
}

namespace {

// What the walk did.
enum class Walked {
  kDone,        ///< it reached the end of both files, or ESC, a read error or a failed write
                ///< stopped it
  kOutOfOrder,  ///< a record's key was not above the one before it in its file
};

// One run of the comparison: the two files, the two outputs and what it goes by.
class Comparison {
 public:
  /// `index` is file 2's, built already or not; its loads go through `loads`.
  Comparison(Console& console, GedFileSlot& file1, GedFileSlot& file2,
             const CompareSettings& settings, DestinationStyle style, bool noteLinesRead,
             OutputFile& report, OutputFile& newRecords, File2Index& index, bool numbersTyped)
      : console_(console),
        loads_(*index.loadConsole),
        file1_(file1),
        file2_(file2),
        ignoreRefnLines_(settings.ignoreRefnLines),
        numbering_(settings.numbering),
        style_(style),
        noteLinesRead_(noteLinesRead),
        report_(report),
        newRecords_(newRecords),
        index_(index),
        links_(numbering_),
        numbersTyped_(numbersTyped) {}

  // The heads of both outputs: the report's numbers; the header of file 1 and its submitter
  // in "tlv.ged". False after ESC.
  bool writeHeads(const std::string& startClockText) {
    report_.print<"%s   New Individuals = I%" PRIu64 "   New Families = F%" PRIu64 "\n\n">(
        startClockText.c_str(), numbering_.firstNewIndividual, numbering_.firstNewFamily);
    needed_.clear();
    stopped_ = false;
    if (!writeFileHead(console_, file1_, style_, noteLinesRead_, newRecords_, submitter_)) {
      stopped_ = true;
      return false;
    }
    if (!submitter_.empty()) needed_.writtenId(submitter_);
    return true;
  }

  Walked walkInStep();
  void walkByIndex();

  // After the walk: the records of file 1 that the written ones point at, written after them
  // with their report lines (unless the walk stopped, or a file could not be read).
  void writeNeededRecords() {
    if (stopped_ || outputFailed()) return;
    if (checkReadError(console_, file1_) || checkReadError(console_, file2_)) return;
    needed_.finish(console_, loads_, file1_, file2_, style_, noteLinesRead_, newRecords_, report_);
  }

 private:
  bool load(GedFileSlot& slot) {
    // Where each record of file 1 stands, for the needed records among them.
    if (&slot == &file1_) file1Place_ = nextRecordPlace(slot);
    return loadRecord(loads_, slot, noteLinesRead_);
  }
  bool outputFailed() const { return report_.failed() || newRecords_.failed(); }
  // ESC, noted for what follows the walk.
  bool aborted() {
    if (checkAbort(console_) == 0) return false;
    stopped_ = true;
    return true;
  }

  // Writes file 1's record into "tlv.ged" (the header's submitter is there already).
  void writeNew() {
    const Record& record = file1_.record();
    if (!submitter_.empty() && record.kind() == RecordKind::kOther && record.id() == submitter_) {
      return;
    }
    lines_.reset(record);
    writeStyledRecord(lines_, style_, links_, newRecords_, &report_);
    needed_.written(record, lines_);
  }
  // Compares file 1's record with `old`, its partner in file 2, and reports a difference.
  void comparePair(const Record& old) {
    const Record& record = file1_.record();
    needed_.met(record, file1Place_);
    const ChangedRange range =
        compareLoadedPair(record, old, ignoreRefnLines_, numbering_.firstNewFamily);
    if (range.first != 0 && !linksOnlyAbsentFamilies(record, old)) {
      reportDifferences(record, old, numbering_, links_.missing(), range.first, range.last,
                        report_);
    }
  }
  // A record of file 2 that file 1 lacks: a line for each of its NAME lines.
  void reportDeleted(const Record& old) {
    for (std::size_t k = 0; k < old.lineCount(); ++k) {
      if (!contains(old.line(k), "1 NAME")) continue;
      if (old.numbered()) {
        report_.print<"\n%" PRIu64 " - %-35s - deleted\n">(old.number(), old.personName().c_str());
      } else {
        report_.print<"\n%s - %-35s - deleted\n">(old.id().c_str(), old.personName().c_str());
      }
    }
  }
  // A record of file 1 below the first new numbers that file 2 lacks (it fills a number
  // that file 2 skips).
  void reportInserted() {
    const Record& record = file1_.record();
    if (!record.personName().empty()) {
      if (record.numbered()) {
        report_.print<"\n%" PRIu64 " - %-35s - inserted in empty slot\n">(
            record.number(), record.personName().c_str());
      } else {
        report_.print<"\n%s - %-35s - inserted in empty slot\n">(record.id().c_str(),
                                                                 record.personName().c_str());
      }
    } else if (record.numbered()) {
      report_.print<"\n%" PRIu64 " - new family inserted in empty slot\n">(record.number());
    } else {
      report_.print<"\n%s - new family inserted in empty slot\n">(record.id().c_str());
    }
  }

  // A record the same as its partner line for line counts as changed for its links to new
  // families, which the new records bring. A link to a family that file 1 does not hold
  // either (a pointer that leads nowhere in both files) brings nothing: such a record alone
  // is not a change.
  bool linksOnlyAbsentFamilies(const Record& record, const Record& old) {
    if (record.lineCount() != old.lineCount()) return false;
    for (std::size_t k = 0; k < record.lineCount(); ++k) {
      const std::string_view line = record.line(k);
      if (line != old.line(k)) return false;
      if (line.starts_with("1 FAM") && linkNumber(line) >= numbering_.firstNewFamily &&
          file1HoldsFamily(linkNumber(line))) {
        return false;
      }
    }
    return true;
  }
  bool file1HoldsFamily(RecordNumber number);

  // For the walk by the index.
  bool passedUnchanged(const SkimmedRecord& skimmed, const RecordKey& key);
  bool linksToNewFamily(std::string_view text) const;
  bool firstOfKey(const RecordKey& key, RecordIndex::Entry* partner);
  void settlePartnersOfNew();
  const Record* loadFile2(const RecordIndex::Entry& entry);
  void openProbe();

  Console& console_;
  Console& loads_;
  GedFileSlot& file1_;
  GedFileSlot& file2_;
  const bool ignoreRefnLines_;
  const NewNumbering& numbering_;
  const DestinationStyle style_;
  const bool noteLinesRead_;
  OutputFile& report_;
  OutputFile& newRecords_;
  File2Index& index_;
  const NewRecordLinks links_;
  EditableRecord lines_;
  // With typed numbers, new records of file 1 may have partners in file 2: the keys of the
  // records of file 1 that are not new tell what becomes of those partners.
  const bool numbersTyped_;
  // The walk by the index: the keys of file 1 that file 2 lacks, met so far; a second reader
  // of file 2 for its records' places; room for a record's lines as one text.
  RecordIndex metInFile1_;
  std::vector<RecordKey> keysNotNew_;
  bool partnersOfNew_ = false;
  GedFileSlot probe_;
  bool probeUsable_ = false;
  // The records that the written ones need, the header's submitter (written after the
  // header), where file 1's record loaded last stands, and whether ESC stopped the walk.
  NeededRecords needed_;
  std::string submitter_;
  RecordPlace file1Place_;
  bool stopped_ = false;
  // The numbers of file 1's families at or above the first new one, ascending; read the first
  // time they are asked for.
  std::optional<std::vector<RecordNumber>> newFamiliesOfFile1_;
  bool file1FamiliesUnknown_ = false;
  std::string scratch_;
};

Walked Comparison::walkInStep() {
  WalkKey key1;
  WalkKey key2;
  WalkKey before;
  // Loads the next record of `slot`; false when its key is not above the key of the record
  // before it, which the walk in step cannot handle.
  auto next = [&](GedFileSlot& slot, WalkKey& key) {
    load(slot);
    std::swap(key, before);
    key.set(slot.record());
    return before < key;
  };
  load(file1_);
  key1.set(file1_.record());
  load(file2_);
  key2.set(file2_.record());
  for (;;) {
    if (aborted()) return Walked::kDone;
    if (file1_.record().isEndMark() && file2_.record().isEndMark()) return Walked::kDone;
    if (outputFailed()) return Walked::kDone;
    if (isNewRecord(file1_.record(), numbering_)) {
      writeNew();
      // The record of file 2 with its number is passed over without a report.
      if (key2 == key1 && !next(file2_, key2)) return Walked::kOutOfOrder;
      if (!next(file1_, key1)) return Walked::kOutOfOrder;
    } else if (key1 == key2) {
      comparePair(file2_.record());
      if (!next(file1_, key1) || !next(file2_, key2)) return Walked::kOutOfOrder;
    } else if (key2 < key1) {
      reportDeleted(file2_.record());
      if (!next(file2_, key2)) return Walked::kOutOfOrder;
    } else {
      reportInserted();
      writeNew();
      if (!next(file1_, key1)) return Walked::kOutOfOrder;
    }
  }
}

bool Comparison::file1HoldsFamily(RecordNumber number) {
  if (!newFamiliesOfFile1_) {
    // Read by a reader of its own, by the records' first lines: the walk's place in file 1
    // stays as it is. A file that cannot be read so holds every family asked for, as the
    // comparison held before it asked.
    std::vector<RecordNumber> numbers;
    GedFileSlot reader;
    bool read = reader.open(file1_.openedPath) && reader.identity() == file1_.identity();
    if (read) {
      SilentConsole quiet;
      for (;;) {
        const std::string_view line = reader.currentLine();
        if (isRecordHead(line)) {
          const RecordHead head = readRecordHead(line);
          if (head.kind == RecordKind::kFamily && head.numbered &&
              head.number >= numbering_.firstNewFamily) {
            numbers.push_back(head.number);
          }
        }
        if (readToRecordLine(quiet, reader) != RecordLineRead::kFound) break;
      }
      read = !checkReadError(quiet, reader);
    }
    file1FamiliesUnknown_ = !read;
    std::sort(numbers.begin(), numbers.end());
    newFamiliesOfFile1_ = std::move(numbers);
  }
  return file1FamiliesUnknown_ ||
         std::binary_search(newFamiliesOfFile1_->begin(), newFamiliesOfFile1_->end(), number);
}

void Comparison::openProbe() {
  // Jumping from record to record, each read takes the record's bytes (see loadFile2).
  constexpr std::size_t kProbeBuffer = 64 * 1024;
  probeUsable_ = probe_.open(file2_.openedPath, kProbeBuffer) && probe_.identity().has_value() &&
                 probe_.identity() == file2_.identity();
  probe_.displayName = file2_.displayName;
  probe_.recordByteLimit = file2_.recordByteLimit;
  probe_.findRefn = false;
}

const Record* Comparison::loadFile2(const RecordIndex::Entry& entry) {
  // The second reader says nothing: the scan of file 2 has read the record before, and said
  // then what there was to say. Where it fails, file 2 itself is read there.
  if (probeUsable_) {
    SilentConsole quiet;
    if (positionSlot(probe_, entry.place, entry.extent) &&
        !loadRecord(quiet, probe_, noteLinesRead_) && entry.has(index_.keys.of(probe_.record()))) {
      return &probe_.record();
    }
  }
  if (!positionSlot(file2_, entry.place) || load(file2_)) return nullptr;
  return &file2_.record();
}

bool Comparison::firstOfKey(const RecordKey& key, RecordIndex::Entry* partner) {
  RecordIndex::Entry* entry = partner;
  if (entry == nullptr) {
    bool added = false;
    std::tie(entry, added) = metInFile1_.add(key);
  }
  if ((entry->marks & RecordIndex::kMetInFile1) == 0) {
    entry->marks |= RecordIndex::kMetInFile1;
    return true;
  }
  if ((entry->marks & RecordIndex::kTwiceInFile1) == 0) {
    entry->marks |= RecordIndex::kTwiceInFile1;
    sayTwice(console_, file1_);
  }
  return false;
}

// A record of file 2 with the key of a new record of file 1 is passed over by the walk in step
// when that walk meets the new record while the record of file 2 is the next one that it has
// not dealt with: when every record of file 2 between it and file 1's last record before it
// that is not new is the partner of a new record as well. Otherwise the walk in step reports
// it deleted. (Only numbers typed below file 2's own make new records that file 2 has.)
void Comparison::settlePartnersOfNew() {
  const RecordKeys& keys = index_.keys;
  auto before = [&keys](const RecordKey& a, const RecordKey& b) { return keys.before(a, b); };
  std::sort(keysNotNew_.begin(), keysNotNew_.end(), before);
  std::vector<std::uint32_t> order(index_.records.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<std::uint32_t>(k);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return before(index_.records.at(a).key(), index_.records.at(b).key());
  });
  // The last record of file 2, in the order of the keys, that is not the partner of a new
  // record.
  const RecordIndex::Entry* other = nullptr;
  for (const std::uint32_t k : order) {
    RecordIndex::Entry& entry = index_.records.at(k);
    if ((entry.marks & RecordIndex::kPartnerOfNew) == 0) {
      other = &entry;
      continue;
    }
    bool passed = true;
    if (other != nullptr) {
      // A record of file 1 that is not new, at or after that other record and before this one.
      const auto at =
          std::lower_bound(keysNotNew_.begin(), keysNotNew_.end(), other->key(), before);
      passed = at != keysNotNew_.end() && before(*at, entry.key());
    }
    if (passed) entry.marks |= RecordIndex::kPassedOver;
  }
}

bool Comparison::linksToNewFamily(std::string_view text) const {
  // The link lines, which begin "1 FAM", after a line end: never the first line.
  static const scan::Needle kLink("\n1 FAM");
  const std::size_t size = kLink.text.size();
  if (text.size() < size) return false;
  const std::size_t places = text.size() - size + 1;
  std::size_t found[16];
  for (std::size_t at = 0; at < places;) {
    const std::size_t count = scan::listText(text.data(), places, at, kLink, found, 16);
    for (std::size_t k = 0; k < count; ++k) {
      const std::string_view line = text.substr(found[k] + 1);
      if (linkNumber(line.substr(0, line.find('\n'))) >= numbering_.firstNewFamily) return true;
    }
  }
  return false;
}

bool Comparison::passedUnchanged(const SkimmedRecord& skimmed, const RecordKey& key) {
  RecordIndex::Entry* partner = index_.records.find(key);
  // Only the first record of its key that file 1 has, not new, whose partner has the same
  // lines, and without a link to a new family (which counts as a change even then): nothing
  // of it is reported or written.
  if (partner == nullptr || (partner->marks & RecordIndex::kMetInFile1) != 0) return false;
  // A record of another kind may be one that the written records need: it is loaded, so that
  // the comparison notes where it stands.
  if (key.kind == RecordKind::kOther && needed_.waiting()) return false;
  if (key.kind == RecordKind::kIndividual && key.number >= numbering_.firstNewIndividual) {
    return false;
  }
  if (key.kind == RecordKind::kFamily && key.number >= numbering_.firstNewFamily) return false;
  if (linesPrint(skimmed.text, skimmed.lineCount) != partner->print) return false;
  if (linksToNewFamily(skimmed.text)) return false;
  partner->marks |= RecordIndex::kMetInFile1;
  if (numbersTyped_) keysNotNew_.push_back(key);
  return true;
}

void Comparison::walkByIndex() {
  openProbe();
  // File 1 from its first record, in its own order.
  if (!positionSlot(file1_, kFileStart)) return;
  // The key of the record whose first line is the current line, once it is known.
  RecordKey next;
  bool nextKnown = false;
  for (;;) {
    if (aborted()) return;
    if (outputFailed()) return;
    // Most records are passed over unloaded: those whose partner has the same lines. Any other
    // is loaded from its first line.
    SkimmedRecord skimmed;
    if (skimRecord(file1_, noteLinesRead_, skimmed)) {
      RecordKey key = next;
      if (!nextKnown) index_.keys.ofHeadLine(skimmed.head, key);
      // The next record's first line is read already: its slot of the index is asked for now.
      nextKnown = index_.keys.ofHeadLine(file1_.currentLine(), next);
      if (nextKnown) index_.records.prefetchSlot(next);
      if (passedUnchanged(skimmed, key)) {
        if (nextKnown) index_.records.prefetchEntry(next);
        continue;
      }
      if (!positionSlot(file1_, skimmed.place)) return;
    }
    nextKnown = false;
    if (load(file1_)) break;
    const Record& record = file1_.record();
    const RecordKey key = index_.keys.of(record);
    RecordIndex::Entry* partner = index_.records.find(key);
    // The next record's first line is read already: what its look-up will need is asked for
    // while this record is worked on.
    RecordKey following;
    const bool ahead = index_.keys.ofHeadLine(file1_.currentLine(), following);
    if (ahead) index_.records.prefetchSlot(following);
    // A later record of a key that file 1 has met is passed over.
    if (firstOfKey(key, partner)) {
      if (numbersTyped_ && !isNewRecord(record, numbering_)) keysNotNew_.push_back(key);
      if (isNewRecord(record, numbering_)) {
        writeNew();
        // Its partner in file 2, if any, is passed over without a report, or not: see
        // settlePartnersOfNew.
        if (partner != nullptr) {
          partner->marks |= RecordIndex::kPartnerOfNew;
          partnersOfNew_ = true;
        }
      } else if (partner != nullptr) {
        // A partner with the same lines need not be read: the pair is compared as a record
        // with itself.
        const Record* old = &record;
        if (linesPrint(record, scratch_) != partner->print) old = loadFile2(*partner);
        if (old == nullptr) return;
        comparePair(*old);
      } else {
        reportInserted();
        writeNew();
      }
    }
    if (ahead) index_.records.prefetchEntry(following);
  }
  if (partnersOfNew_) settlePartnersOfNew();
  // The records of file 2 that file 1 lacks, in file 2's order.
  for (std::size_t k = 0; k < index_.records.size(); ++k) {
    const RecordIndex::Entry& entry = index_.records.at(k);
    const std::uint8_t marks = entry.marks;
    if ((marks & RecordIndex::kPassedOver) != 0) continue;
    if ((marks & RecordIndex::kMetInFile1) != 0 && (marks & RecordIndex::kPartnerOfNew) == 0) {
      continue;
    }
    if (aborted()) return;
    if (outputFailed()) return;
    const Record* old = loadFile2(entry);
    if (old == nullptr) return;
    reportDeleted(*old);
  }
}

}  // namespace

void compareTwoFiles(Console& console, GedFileSlot& file1, GedFileSlot& file2,
                     CompareSettings& settings, DestinationStyle& destinationStyle,
                     const std::string& startClockText, bool noteLinesRead, char textAfterC,
                     CompareWalk walk) {
  // The comparison never looks at a record's reference number: the loader need not find it.
  struct ReferenceNumbersOff {
    GedFileSlot& file1;
    GedFileSlot& file2;
    const bool was1 = file1.findRefn;
    const bool was2 = file2.findRefn;
    ReferenceNumbersOff(GedFileSlot& a, GedFileSlot& b) : file1(a), file2(b) {
      file1.findRefn = file2.findRefn = false;
    }
    ~ReferenceNumbersOff() {
      file1.findRefn = was1;
      file2.findRefn = was2;
    }
  } referenceNumbersOff(file1, file2);
  // File 2's index, when the scan for the numbers finds it out of order.
  OnceConsole loads(console);
  File2Index index;
  index.noteLinesRead = noteLinesRead;
  index.loadConsole = &loads;
  if (!askQuestions(console, file1, file2, settings, destinationStyle, textAfterC, index)) return;

  OutputFile report;
  OutputFile newRecords;
  Comparison comparison(console, file1, file2, settings, destinationStyle, noteLinesRead, report,
                        newRecords, index, textAfterC != '\0');

  // Both files are checked before either is emptied: a "tlv.ged" that cannot be created
  // leaves an earlier "tlv.mm" as it was.
  if (!report.prepare(console, "tlv.mm", "TLV.MM")) return;
  if (!newRecords.prepare(console, "tlv.ged", "TLV.GED")) return;
  if (!report.start(console) || !newRecords.start(console)) return;
  const bool headsWritten = comparison.writeHeads(startClockText);
  console.say("   Starting the comparison\n");

  // The walk in step needs both files in order from their first records; it finds out on
  // the way whether they are. Where they are not, the comparison begins anew by the index,
  // and says nothing of it: its outputs are those of the files put in order.
  bool byIndex =
      headsWritten && (walk == CompareWalk::kByIndex || index.built ||
                       !startsAtFirstIndividual(file1) || !startsAtFirstIndividual(file2));
  if (headsWritten && !byIndex && comparison.walkInStep() == Walked::kOutOfOrder) {
    // A read error ends the walk where it stands, as it does in the walk in step.
    const bool file1Failed = checkReadError(console, file1);
    byIndex =
        !checkReadError(console, file2) && !file1Failed && report.restart() && newRecords.restart();
    if (byIndex) byIndex = comparison.writeHeads(startClockText);
  }
  if (byIndex && (index.built || indexFile2(console, file2, index))) comparison.walkByIndex();
  comparison.writeNeededRecords();

  const bool reportWritten = report.close(console);
  newRecords.write("0 TRLR\n");
  const bool recordsWritten = newRecords.close(console);
  if (!reportWritten || !recordsWritten) return;
  // A read error ends the walk as ESC does, but the comparison is not complete.
  const bool file1Failed = checkReadError(console, file1);
  if (checkReadError(console, file2) || file1Failed) return;
  console.say("   Comparison complete\n");
  showHelpBlock(console, HELP_COMPARE_OUTPUTS);
}

}  // namespace tolven
