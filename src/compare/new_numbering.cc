#include "compare/new_numbering.h"

#include <algorithm>
#include <cinttypes>

#include "base/abort.h"
#include "base/console.h"
#include "base/text.h"
#include "compare/record_index.h"
#include "engine/byte_scan.h"
#include "engine/slot.h"

namespace tolven {

namespace {

// One kind of record met by the scan: its first new number so far, its skipped numbers.
struct KindScan {
  RecordNumber& firstNew;
  std::vector<RecordNumber>& missing;
  RecordNumber previous = 0;
  bool seen = false;

  void meet(RecordNumber number) {
    firstNew = number;
    for (RecordNumber m = previous + 1;
         number > previous && m < number && missing.size() < NewNumbering::kListCapacity; ++m) {
      missing.push_back(m);
    }
    if (number > previous) previous = number;
    seen = true;
  }
};

RecordNumber plusOne(RecordNumber n) {
  return n == UINT64_MAX ? n : n + 1;
}

}  // namespace

MissingNumbers::MissingNumbers(const NewNumbering& numbering)
    : individuals_(numbering.missingIndividuals), families_(numbering.missingFamilies) {
  std::sort(individuals_.begin(), individuals_.end());
  std::sort(families_.begin(), families_.end());
}

void numberingOf(const File2Index& index, NewNumbering& numbering) {
  std::vector<RecordNumber> individuals;
  std::vector<RecordNumber> families;
  for (std::size_t k = 0; k < index.records.size(); ++k) {
    const RecordIndex::Entry& entry = index.records.at(k);
    // An individual or a family has a text in its key only when its identifier has no digit.
    if (entry.text != 0) continue;
    if (entry.kind == RecordKind::kIndividual) individuals.push_back(entry.number);
    if (entry.kind == RecordKind::kFamily) families.push_back(entry.number);
  }
  auto fill = [](const std::vector<RecordNumber>& numbers, RecordNumber& firstNew,
                 std::vector<RecordNumber>& missing) {
    // Of the numbers below the highest, the lowest 998 that are not used: among the
    // numbers from 1 up to one past the count of numbers used and 998 there are that many.
    RecordNumber highest = 0;
    for (const RecordNumber n : numbers) highest = std::max(highest, n);
    const RecordNumber bound = std::min<RecordNumber>(
        highest, static_cast<RecordNumber>(numbers.size()) + NewNumbering::kListCapacity + 1);
    std::vector<bool> used(static_cast<std::size_t>(bound), false);
    for (const RecordNumber n : numbers) {
      if (n < bound) used[static_cast<std::size_t>(n)] = true;
    }
    missing.clear();
    for (RecordNumber m = 1; m < bound && missing.size() < NewNumbering::kListCapacity; ++m) {
      if (!used[static_cast<std::size_t>(m)]) missing.push_back(m);
    }
    firstNew = plusOne(highest);
  };
  fill(individuals, numbering.firstNewIndividual, numbering.missingIndividuals);
  fill(families, numbering.firstNewFamily, numbering.missingFamilies);
}

int findNewNumbers(Console& console, GedFileSlot& file2, NewNumbering& numbering) {
  File2Index index;
  return findNewNumbers(console, file2, numbering, index);
}

int findNewNumbers(Console& console, GedFileSlot& file2, NewNumbering& numbering,
                   File2Index& index) {
  console.say("   Finding new individual & family numbers\n");
  numbering.missingIndividuals.clear();
  numbering.missingFamilies.clear();
  numbering.firstNewIndividual = numbering.firstNewFamily = 0;
  KindScan individuals{numbering.firstNewIndividual, numbering.missingIndividuals};
  KindScan families{numbering.firstNewFamily, numbering.missingFamilies};

  // Records before the first individual are not in the order of the walk: the scan from the
  // first individual would not see them.
  const bool fromFirstRecord = startsAtFirstIndividual(file2);
  bool inOrder = fromFirstRecord;
  if (fromFirstRecord) {
    WalkKey previous;
    WalkKey key;
    bool first = true;
    // Only the first lines of records matter: the reader passes over the others.
    for (;;) {
      if (checkAbort(console)) return 1;
      const std::string_view line = file2.currentLine();
      if (isRecordHead(line)) {
        // Only individuals and families are numbered here; sources, notes and the like are not.
        const RecordHead head = readRecordHead(line);
        KindScan* counted = head.kind == RecordKind::kIndividual ? &individuals
                            : head.kind == RecordKind::kFamily   ? &families
                                                                 : nullptr;
        // An identifier without a digit has no number to count.
        if (counted != nullptr && head.numbered) counted->meet(head.number);
        if (counted != nullptr) counted->seen = true;
        // Out of order, the numbering is taken from the index: the scan ends here.
        key.set(head);
        if (!first && !(previous < key)) {
          inOrder = false;
          break;
        }
        std::swap(previous, key);
        first = false;
      }
      // A last line without a line end is delivered together with the end of the file; it is
      // looked at like any other before the scan stops.
      const RecordLineRead read = readToRecordLine(console, file2);
      if (read == RecordLineRead::kStopped) return 1;
      if (read == RecordLineRead::kEnd) break;
    }
    if (checkReadError(console, file2)) return 1;
  }

  bool familiesSeen = families.seen;
  const bool indexed = !inOrder;
  if (indexed) {
    if (!indexFile2(console, file2, index)) return 1;
    numberingOf(index, numbering);
    familiesSeen = false;
    for (std::size_t k = 0; k < index.records.size() && !familiesSeen; ++k) {
      familiesSeen = index.records.at(k).kind == RecordKind::kFamily;
    }
  }
  if (!familiesSeen) {
    reportUnexpectedEnd(console, file2);
    console.say("We found the EOF before finding the families\n");
    return 1;
  }
  if (!indexed) {
    numbering.firstNewIndividual = plusOne(numbering.firstNewIndividual);
    numbering.firstNewFamily = plusOne(numbering.firstNewFamily);
  }
  console.say<"   New individuals start at I%" PRIu64 "\n">(numbering.firstNewIndividual);
  console.say<"   New families    start at F%" PRIu64 "\n">(numbering.firstNewFamily);
  rewindSlot(console, file2);
  return 0;
}

}  // namespace tolven
