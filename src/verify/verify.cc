#include "verify/verify.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "base/abort.h"
#include "base/console.h"
#include "base/format.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"
#include "verify/branches.h"
#include "verify/identifier.h"
#include "verify/number_table.h"

namespace tolven {

namespace {

// Characters that break the import of a name, place or date into other programs, besides the
// control characters, the bytes beyond plain ASCII and the digits inside a name.
constexpr std::string_view kIllegalChars = ",;:!@#$%^&*+=|{}[]~<>\\`";

// Every byte that is illegal in any checked line, looked up once per character.
constexpr std::array<bool, 256> kIllegalBytes = [] {
  std::array<bool, 256> illegal{};
  for (std::size_t c = 0; c < illegal.size(); ++c) illegal[c] = c < 32 || c > 126;
  for (char c : kIllegalChars) illegal[static_cast<unsigned char>(c)] = true;
  return illegal;
}();

// The same for a name line after its first character (the level), where digits are illegal too.
constexpr std::array<bool, 256> kIllegalInName = [] {
  std::array<bool, 256> illegal = kIllegalBytes;
  for (char c = '0'; c <= '9'; ++c) illegal[static_cast<unsigned char>(c)] = true;
  return illegal;
}();

// A line is checked when its tag (the four characters after the level and its blank) occurs
// in this text.
constexpr std::string_view kCheckedTags = "NAME PLAC DATE";

// A spouse younger than this at the marriage is reported.
constexpr int kYoungestSpouse = 15;

enum class Outcome { kDone, kStopped, kNoFamilies };

// One run of the checks: the file, the findings file, the marriage years and the count of the
// findings that point to a real inconsistency.
struct Checks {
  Console& console;
  GedFileSlot& slot;
  bool noteLinesRead;
  OutputFile& errors;
  IdentifierTable marriageYears;  ///< by the family's identifier
  std::uint64_t countedFindings = 0;
  /// What the walk over the marriage years found out about the order of the records.
  bool individualsAmongFamilies = false;
  bool familiesInOrder = true;
  std::optional<RecordPlace> firstFamily = std::nullopt;

  bool load() { return loadRecord(console, slot, noteLinesRead); }

  // A finding goes to the screen and to the file with the same text and line end.
  void tell(std::string finding) {
    finding += '\n';
    console.writePlain(finding);
    errors.write(finding);
  }
  void tellCounted(std::string finding) {
    tell(std::move(finding));
    ++countedFindings;
  }
};

// The length of the well-formed UTF-8 character that begins at `at`, or 0 when none does.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80                    ? 1
                             : lead >= 0xC2 && lead <= 0xDF ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t k = at + 1; k < at + length; ++k) {
    if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The columns that `text` takes: one per character of UTF-8 text (the names of many files
// are UTF-8), one per byte of any other text.
std::size_t columns(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t k = 0; k < text.size(); ++count) {
    const std::size_t length = utf8Length(text, k);
    if (length == 0) return text.size();
    k += length;
  }
  return count;
}

// `text` left-aligned in `width` columns, never cut.
std::string leftAligned(std::string_view text, std::size_t width) {
  std::string aligned(text);
  const std::size_t taken = columns(text);
  if (taken < width) aligned.append(width - taken, ' ');
  return aligned;
}

// What begins every finding about the loaded record: its identifier and its name.
std::string findingPrefix(const Record& record) {
  return leftAligned(record.id(), 5) + " " + leftAligned(record.personName(), 30) + " ";
}

// True when the line's tag (the four characters after the level and its blank, or what a
// short line has of them) occurs in kCheckedTags.
bool isCheckedLine(std::string_view line) {
  if (line.size() >= 6) {
    // Nearly every line: its four characters against each four of the text in turn.
    for (std::size_t k = 0; k + 4 <= kCheckedTags.size(); ++k) {
      if (std::memcmp(line.data() + 2, kCheckedTags.data() + k, 4) == 0) return true;
    }
    return false;
  }
  return contains(kCheckedTags, line.size() > 2 ? line.substr(2, 4) : std::string_view());
}

// The position of the first illegal character of a name, place or date line, or npos when
// the line has none or is not such a line.
std::size_t firstIllegalChar(std::string_view line) {
  if (!isCheckedLine(line)) return std::string_view::npos;
  if (line.empty()) return std::string_view::npos;
  if (kIllegalBytes[static_cast<unsigned char>(line[0])]) return 0;
  const std::array<bool, 256>& illegal = charAt(line, 2) == 'N' ? kIllegalInName : kIllegalBytes;
  for (std::size_t k = 1; k < line.size(); ++k) {
    if (illegal[static_cast<unsigned char>(line[k])]) return k;
  }
  return std::string_view::npos;
}

// The illegal character at `at` as the finding shows it: the byte itself, or the whole
// character when the byte begins a well-formed UTF-8 sequence, so that the finding does not
// hold half a character.
std::string shownChar(std::string_view line, std::size_t at) {
  return std::string(line.substr(at, std::max<std::size_t>(1, utf8Length(line, at))));
}

// The finding of one family line ("1 FAMS @F12@" or "1 FAMC @F12@") against the marriage
// year of that family; empty when there is none. Only the last finding that applies counts.
std::string familyLineFinding(std::string_view line, int birth, int death, int marriage) {
  std::string finding;
  if (charAt(line, 5) == 'S') {
    if (marriage != 0 && birth != 0) {
      if (marriage < birth) {
        finding = strFormat<"Born %d after  Marriage %d">(birth, marriage);
      } else if (marriage - birth < kYoungestSpouse) {
        finding = strFormat<"Was %-2d years old at Marriage">(marriage - birth);
      }
    }
    if (death != 0 && marriage > death) {
      finding = strFormat<"Died %d before Marriage %d">(death, marriage);
    }
  } else {
    if (birth != 0 && marriage > birth) {
      finding = strFormat<"Born %d before parent's Marriage %d">(birth, marriage);
    }
    if (death != 0 && marriage > death) {
      finding = strFormat<"Died %d before parent's Marriage %d">(death, marriage);
    }
  }
  return finding;
}

// Every check of the loaded individual record; its entry for the branch finding is added to
// `individuals` on the way.
void checkIndividual(Checks& run, IndividualEntries& individuals) {
  const Record& record = run.slot.record();
  // Most records have no finding: the prefix is made for the first one.
  std::string madePrefix;
  auto prefix = [&]() -> const std::string& {
    if (madePrefix.empty()) madePrefix = findingPrefix(record);
    return madePrefix;
  };
  const RecordValues values = extractFields(record, true);
  const int birth = values.birthYear;
  const int death = values.deathYear;
  const int marriage = values.marriageYear;

  // A date without a usable year stops the checks of the record; only the last one is told.
  std::string unusable;
  if (birth == 1) unusable = prefix() + "Incorrect Birth Year    - " + values.birthDate;
  if (death == 1) unusable = prefix() + "Incorrect Death Year    - " + values.deathDate;
  if (marriage == 1) unusable = prefix() + "Incorrect Marriage Year - " + values.marriageDate;
  if (!unusable.empty()) {
    run.tell(unusable);
    individuals.take(record);
    return;
  }

  if (death != 0 && birth > death)
    run.tellCounted(prefix() + strFormat<"Born %d Died %d">(birth, death));

  bool male = false;
  LowestFamily families;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (line.size() == 7 && beginsWith(line, "1 SEX M")) male = true;
    // A level-2 place line is looked at for its US state only, by the field extraction: its
    // characters are not checked.
    const std::size_t bad =
        beginsWith(line, "2 PLAC") ? std::string_view::npos : firstIllegalChar(line);
    if (bad != std::string_view::npos) {
      // The finding's own line end makes an empty line after it.
      run.tell(prefix() + "Illegal char '" + shownChar(line, bad) + "' - " +
               std::string(textFrom(line, 7)) + "\n");
    }
    if (!beginsWith(line, "1 FAM")) continue;
    const LinkPointer family = readLinkPointer(line);
    families.take(family);
    const std::uint32_t year = run.marriageYears.get(family.id);
    const std::string finding = familyLineFinding(
        line, birth, death, year == NumberTable::kNone ? 0 : static_cast<int>(year));
    if (!finding.empty()) run.tellCounted(prefix() + finding);
  }
  if (!families.any) run.tellCounted(prefix() + "Has no families");
  individuals.add(identifierOf(record), male, families);
}

// Reads on to the first family record and keeps the marriage year of every family from there
// on, wherever it stands; notes on the way whether the families stand in number order and
// whether individuals stand among them.
Outcome loadMarriageYears(Checks& run) {
  GedFileSlot& slot = run.slot;
  run.console.say<"\nLoading Marriage dates from %s\n">(slot.displayName.c_str());
  run.marriageYears.clear();
  bool stopped = false;
  run.firstFamily = findBeforeFirstIndividual(run.console, slot, RecordKind::kFamily, stopped);
  if (stopped) return Outcome::kStopped;
  if (run.firstFamily) {
    // Families before the individuals: everything from the first of them on is read.
    run.individualsAmongFamilies = true;
    if (!positionSlot(slot, *run.firstFamily)) {
      checkReadError(run.console, slot);
      return Outcome::kStopped;
    }
  }
  // The lines up to the families are passed over as they stand but the first lines of the
  // records. ESC is looked for once for each line, as reading them one by one would.
  while (!run.firstFamily) {
    const RecordLineRead read = readToRecordLine(run.console, slot);
    if (read == RecordLineRead::kStopped || checkAbort(run.console)) return Outcome::kStopped;
    // A read error ends the checks as ESC does.
    if (checkReadError(run.console, slot)) return Outcome::kStopped;
    if (read == RecordLineRead::kEnd) return Outcome::kNoFamilies;
    if (headLineKind(slot.currentLine()) == RecordKind::kFamily) {
      run.firstFamily = nextRecordPlace(slot);
      break;
    }
    if (atEndOfFile(slot)) return Outcome::kNoFamilies;
  }
  // Everything up to the end is read; only the family records keep a year (the sources,
  // notes and media that many programs write after the families do not).
  OrderWatch order;
  while (!slot.currentIsEndMark()) {
    if (checkAbort(run.console)) return Outcome::kStopped;
    if (run.load()) break;
    const Record& record = slot.record();
    if (record.kind() == RecordKind::kIndividual) run.individualsAmongFamilies = true;
    if (record.kind() != RecordKind::kFamily) continue;
    order.take(identifierOf(record));
    const int year = extractFields(record, true).marriageYear;
    run.marriageYears.set(record.id(), year == 1 ? 0 : static_cast<std::uint32_t>(year));
  }
  run.familiesInOrder = order.inOrder();
  return checkReadError(run.console, slot) ? Outcome::kStopped : Outcome::kDone;
}

// What the date checks hand on: how they ended, and the individuals' entries that the branch
// finding starts from.
struct Checked {
  Outcome outcome = Outcome::kDone;
  IndividualEntries individuals;
};

// Checks each individual record, from the first one to the first family record when no
// individual stands after it, else to the end of the file. Other records among the
// individuals (sources, say) are passed over.
Checked checkIndividuals(Checks& run) {
  GedFileSlot& slot = run.slot;
  run.console.say("\nChecking Birth, Death & Marriage dates against each other\n");
  rewindSlot(run.console, slot);
  Checked checked;
  IndividualEntries& individuals = checked.individuals;
  for (;;) {
    if (checkAbort(run.console)) {
      checked.outcome = Outcome::kStopped;
      return checked;
    }
    ++individuals.loads;
    if (run.load()) {
      if (checkReadError(run.console, slot)) {
        checked.outcome = Outcome::kStopped;
      } else {
        // Every individual has been read; the families begin where the marriage years did.
        individuals.complete = true;
        individuals.firstFamily = run.firstFamily;
      }
      return checked;
    }
    if (slot.record().kind() == RecordKind::kIndividual) checkIndividual(run, individuals);
    if (!run.individualsAmongFamilies && headLineKind(slot.currentLine()) == RecordKind::kFamily) {
      individuals.reachedFamilies = true;
      individuals.familiesInOrder = run.familiesInOrder;
      return checked;
    }
  }
}

// The date and character checks; the findings file is still open when they return.
Checked runChecks(Checks& run) {
  const Outcome outcome = loadMarriageYears(run);
  if (outcome != Outcome::kDone) return {outcome, {}};
  return checkIndividuals(run);
}

}  // namespace

int verifyCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                  const std::string& startClockText) {
  OutputFile errors;
  if (!errors.create(console, "tlv.err", "TLV.ERR")) return 0;
  errors.print<"%s   Error check of %s\n\n">(startClockText.c_str(), slot.displayName.c_str());

  std::string answer;
  askWithHelp(console, answer, HELP_DATE_FORMAT,
              "\nDo the last 4 digits of the date signify the year? (Y/N/?) ");
  Checks run{console, slot, noteLinesRead, errors, {}, 0};
  std::optional<IndividualEntries> individuals;
  if (firstUpper(answer) == 'N') {
    console.say("Date checking by passed\n");
  } else {
    Checked checked = runChecks(run);
    switch (checked.outcome) {
      case Outcome::kDone:
        break;
      case Outcome::kStopped:
        if (errors.close(console) && run.countedFindings != 0) {
          console.say("\nPartial Error listing in file TLV.ERR\n");
        }
        return 1;
      case Outcome::kNoFamilies:
        reportUnexpectedEnd(console, slot);
        errors.close(console);
        console.say("We found the EOF before finding the families\n");
        return 0;
    }
    individuals = std::move(checked.individuals);
  }
  // The file stays open for the branches: it is one output, unfinished until they are listed.
  if (!errors.flushChecked(console)) return 0;
  run.marriageYears = IdentifierTable();  // its memory is given back before the branch finding
  return findBranches(console, slot, noteLinesRead, run.countedFindings, std::move(individuals),
                      errors);
}

}  // namespace tolven
