#include "output/translate.h"

#include <cstdio>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/loader.h"
#include "engine/record.h"
#include "engine/slot.h"
#include "output/file_head.h"

namespace tolven {

namespace {

constexpr std::size_t kIdentifierChars = 5;      // the longest identifier accepted
constexpr std::size_t kStartingNumberChars = 4;  // the places of a typed starting number
constexpr std::size_t kNumberPlaces = 4;         // the least places of a reference number
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// How the REFN lines of the individuals are handled in one run of the command.
struct RefnNumbering {
  std::string identifier;    // empty: the REFN lines are left alone
  std::int64_t counter = 0;  // the last number handed out, or the one before the first
  bool overwrite = true;     // existing REFN lines get new numbers too
  std::string lastNumber;    // the last number handed out; empty while none was

  // An identifier that begins with a blank erases the REFN lines.
  bool erasing() const { return identifier.starts_with(' '); }
  bool numbering() const { return !identifier.empty() && !erasing(); }
};

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// The identifier question, asked until it gets an identifier of at most five characters with
// a well-formed starting number, if one is typed. False for an empty answer, which ends the
// command. A refused answer leaves the count as it was.
bool askIdentifier(Console& console, RefnNumbering& refn) {
  std::string answer;
  for (;;) {
    askWithHelp(console, answer, HELP_REFN_FORMAT, "\nEnter a 1 to 4 character identifier or ?: ");
    if (answer.empty()) return false;
    std::string_view identifier = answer;
    std::optional<std::int64_t> start;
    const std::size_t dash = answer.find('-');
    if (dash != std::string::npos) {
      identifier = identifier.substr(0, dash);
      start = readStartingNumber(std::string_view(answer).substr(dash + 1));
      if (!start) {
        showHelpBlock(console, HELP_REFN_START);
        continue;
      }
    }
    if (identifier.size() > kIdentifierChars) continue;
    refn.identifier.assign(identifier);
    // The first number handed out is the one typed.
    if (start) refn.counter = *start - 1;
    return true;
  }
}

// The questions about the REFN lines. False when the command ends without writing a file.
bool askRefnQuestions(Console& console, RefnNumbering& refn) {
  std::string answer;
  askWithHelp(console, answer, HELP_MANIPULATE_REFN,
              "\nManipulate the REFN numbers? (Y/N/?)      ");
  if (firstUpper(answer) != 'Y') return true;
  if (!askIdentifier(console, refn)) return false;
  if (refn.erasing()) return true;
  askWithHelp(console, answer, HELP_OVERWRITE_REFN, "\nOverwrite existing REFN numbers? (Y/N/?)  ");
  if (answer.empty()) return false;
  refn.overwrite = firstUpper(answer) == 'Y';
  return true;
}

// The level of a GEDCOM line: its leading digits (0 when there are none).
std::uint64_t levelOf(std::string_view line) {
  return readDigits(line);
}

// Gives the loaded individual (a record whose tag is INDI, whatever its identifier looks like)
// its reference number, or drops its REFN line, as `refn` says. Only the first REFN line of a
// record is looked at.
void renumberIndividual(EditableRecord& lines, RefnNumbering& refn) {
  if (refn.identifier.empty() || headLineKind(lines.line(0)) != RecordKind::kIndividual) return;
  // The search starts below the record's level-0 line, which must stay as it is.
  const std::size_t count = lines.lineCount();
  std::size_t found = count;
  for (std::size_t k = 1; k < count; ++k) {
    if (contains(lines.line(k), "1 REFN")) {
      found = k;
      break;
    }
  }
  const bool hasRefn = found < count;
  if (refn.erasing()) {
    if (!hasRefn) return;
    // The REFN line's own sub-lines (its TYPE, say) go with it, so that they are not taken
    // for lines of the line before.
    lines.drop(found);
    for (std::size_t k = found + 1; k < count && levelOf(lines.line(k)) > 1; ++k) lines.drop(k);
    return;
  }
  if (hasRefn && !refn.overwrite) return;
  ++refn.counter;
  refn.lastNumber = referenceNumber(refn.identifier, refn.counter);
  const std::string line = "1 REFN " + refn.lastNumber;
  if (hasRefn) {
    lines.edit(found) = line;
  } else {
    lines.append(line);
  }
}

constexpr const char* kOutputName = "tlv.ged";

// Removes "tlv.ged" once created unless the translation was finished: an unfinished one (after
// ESC, a failed write, or the end of the program in the middle of the copying) is not left
// behind to be imported by mistake.
struct UnfinishedTranslation {
  bool created = false;
  UnfinishedTranslation() = default;
  UnfinishedTranslation(const UnfinishedTranslation&) = delete;
  UnfinishedTranslation& operator=(const UnfinishedTranslation&) = delete;
  ~UnfinishedTranslation() {
    if (created) std::remove(kOutputName);
  }
};

}  // namespace

std::optional<std::int64_t> readStartingNumber(std::string_view text) {
  if (text.size() != kStartingNumberChars) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    const int digit = digitValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 36 + digit;
  }
  return value;
}

std::string referenceNumber(std::string_view identifier, std::int64_t counter) {
  std::string digits;
  auto value = static_cast<std::uint64_t>(counter < 0 ? 0 : counter);
  do {
    digits.insert(digits.begin(), kDigits[value % 36]);
    value /= 36;
  } while (value != 0);
  if (digits.size() < kNumberPlaces) digits.insert(0, kNumberPlaces - digits.size(), '0');
  std::string text(identifier);
  text += '-';
  text += digits;
  upperCase(text);
  for (char& c : text) {
    if (c == ' ') c = '0';
  }
  return text;
}

void translateFile(Console& console, GedFileSlot& slot, DestinationStyle& destinationStyle,
                   bool noteLinesRead) {
  console.say<"\nTranslate %s to a new TLV.GED file\n">(slot.path.c_str());
  if (destinationStyle == kNoStyle) destinationStyle = askDestinationStyle(console);
  RefnNumbering refn;
  if (!askRefnQuestions(console, refn)) return;

  // Declared before the file, so that the file is closed before it is removed.
  UnfinishedTranslation unfinished;
  OutputFile out;
  if (!out.create(console, kOutputName, "TLV.GED")) return;
  unfinished.created = true;
  // The header and its submitter, then every other record of the file from its first on:
  // the records before the first individual too (sources and repositories, say).
  std::string submitter;
  if (!writeFileHead(console, slot, destinationStyle, noteLinesRead, out, submitter)) return;
  if (!positionSlot(slot, RecordPlace{})) {
    checkReadError(console, slot);
    return;
  }
  const EveryLinkKept keepAllLinks;
  EditableRecord lines;
  for (;;) {
    if (checkAbort(console)) return;
    if (loadRecord(console, slot, noteLinesRead)) break;
    const Record& record = slot.record();
    if (!submitter.empty() && record.kind() == RecordKind::kOther && record.id() == submitter) {
      continue;
    }
    lines.reset(record);
    renumberIndividual(lines, refn);
    writeStyledRecord(lines, destinationStyle, keepAllLinks, out, nullptr);
    if (out.failed()) break;
  }
  // After a read error the translation is unfinished: removed as after ESC.
  if (checkReadError(console, slot)) return;
  out.write("0 TRLR\n");
  if (!out.close(console)) return;
  unfinished.created = false;
  console.say("\nOutput is in file TLV.GED\n");
  if (refn.numbering() && !refn.lastNumber.empty()) {
    console.say<"Last reference number used was - %s\n">(refn.lastNumber.c_str());
  }
}

}  // namespace tolven
