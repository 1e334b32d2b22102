#include "compare/new_numbering.h"

#include <cinttypes>

#include "base/abort.h"
#include "base/console.h"
#include "base/text.h"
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

int findNewNumbers(Console& console, GedFileSlot& file2, NewNumbering& numbering) {
  console.say("   Finding new individual & family numbers\n");
  numbering.missingIndividuals.clear();
  numbering.missingFamilies.clear();
  numbering.firstNewIndividual = numbering.firstNewFamily = 0;
  KindScan individuals{numbering.firstNewIndividual, numbering.missingIndividuals};
  KindScan families{numbering.firstNewFamily, numbering.missingFamilies};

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
    }
    // A last line without a line end is delivered together with the end of the file; it is
    // looked at like any other before the scan stops.
    const RecordLineRead read = readToRecordLine(console, file2);
    if (read == RecordLineRead::kStopped) return 1;
    if (read == RecordLineRead::kEnd) break;
  }
  if (checkReadError(console, file2)) return 1;

  if (!families.seen) {
    reportUnexpectedEnd(console, file2);
    console.say("We found the EOF before finding the families\n");
    return 1;
  }
  numbering.firstNewIndividual = plusOne(numbering.firstNewIndividual);
  numbering.firstNewFamily = plusOne(numbering.firstNewFamily);
  console.say<"   New individuals start at I%" PRIu64 "\n">(numbering.firstNewIndividual);
  console.say<"   New families    start at F%" PRIu64 "\n">(numbering.firstNewFamily);
  rewindSlot(console, file2);
  return 0;
}

}  // namespace tolven
