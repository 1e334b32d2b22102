#include "lists/surname_list.h"

#include <algorithm>
#include <array>

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/output_file.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

// The submitter's answers are kept whole, up to a line of this length.
constexpr std::size_t kAnswerLineChars = 4095;
// The longest nametag the register takes.
constexpr std::size_t kNametagChars = 8;
// The fewest persons for whom a surname is submitted.
constexpr std::uint64_t kLeastCount = 10;
// A person with a birth year and no usable death year is counted for this many years.
constexpr int kAssumedLifetime = 70;
// Merging adds states to an entry while its codes are shorter than seven codes (">MA" each).
constexpr std::size_t kMergedStateChars = 21;
// The earliest year that field extraction gives; 0 and 1 stand for no date and no usable year.
constexpr int kFirstUsableYear = 1400;

constexpr std::string_view kForbiddenKeyCharacters = "?,;:!@#$%^&*+=|{}[]~<>\\`";

// For each byte: true when a submittable key may hold it.
constexpr std::array<bool, 256> kSubmittableBytes = [] {
  std::array<bool, 256> bytes{};
  for (int c = 32; c <= 126; ++c) bytes[static_cast<std::size_t>(c)] = true;
  for (char c : kForbiddenKeyCharacters) bytes[static_cast<unsigned char>(c)] = false;
  return bytes;
}();

// True when the name has a surname to count: a "/", and neither an empty surname "//" nor one
// left blank with "__".
bool hasSurname(std::string_view name) {
  bool slash = false;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    if (c != '/' && c != '_') continue;
    if (c == '/') slash = true;
    if (k + 1 < name.size() && name[k + 1] == c) return false;
  }
  return slash;
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The submitter's name and address, and the nametag.
struct Submitter {
  std::string name;
  std::string street;
  std::string city;
  std::string phone;
  std::string nametag;
};

// Asks for the submitter's lines and the nametag; false when the name is left empty.
bool askSubmitter(Console& console, Submitter& submitter) {
  console.say("Create a file for submission to the Roots Surname List\n\n");
  console.say("Name:                     ");
  console.ask(submitter.name, kAnswerLineChars);
  if (submitter.name.empty()) return false;
  console.say("Street address:           ");
  console.ask(submitter.street, kAnswerLineChars);
  console.say("City, State, ZIP:         ");
  console.ask(submitter.city, kAnswerLineChars);
  console.say("Phone & Internet address: ");
  console.ask(submitter.phone, kAnswerLineChars);
  std::string& tag = submitter.nametag;
  for (;;) {
    askWithHelp(console, tag, HELP_NAMETAG, "Identifying nametag or ?  ");
    if (!tag.empty() && tag.size() <= kNametagChars) break;
    showHelpBlock(console, HELP_NAMETAG);
  }
  for (char& c : tag) c = asciiLower(c);
  return true;
}

}  // namespace

std::string surnameKey(std::string_view personName) {
  const std::size_t slash = personName.find('/');
  if (slash == std::string_view::npos) return std::string();
  std::string key(personName.substr(slash));
  // Trailing blanks name no other surname: "/Smith/ " is "/Smith/".
  while (key.ends_with(' ')) key.pop_back();
  for (char& c : key) c = asciiLower(c);
  if (key.size() > 1) key[1] = asciiUpper(key[1]);
  return key;
}

bool isSubmittableKey(std::string_view key) {
  return std::all_of(key.begin(), key.end(),
                     [](char c) { return kSubmittableBytes[static_cast<unsigned char>(c)]; });
}

void SurnameTable::indexKey(std::size_t entry, bool enter) {
  ++tailsVersion_;
  const std::string& key = entries_[entry].key;
  for (std::size_t start = key.find('/'); start != std::string::npos;
       start = key.find('/', start + 1)) {
    std::pair<std::string, std::size_t> tail(key.substr(start), entry);
    if (enter) {
      keyTails_.insert(std::move(tail));
    } else {
      keyTails_.erase(tail);
    }
  }
}

std::size_t SurnameTable::entryContaining(const std::string& key) {
  Found& found = found_.try_emplace(key, Found{0, 0}).first->second;
  if (found.tailsVersion == tailsVersion_) return found.entry;
  std::size_t index = entries_.size();
  for (auto tail = keyTails_.lower_bound(KeyTail{key, 0});
       tail != keyTails_.end() && tail->first.starts_with(key); ++tail) {
    index = std::min(index, tail->second);
  }
  found = Found{index, tailsVersion_};
  return index;
}

void SurnameTable::add(const std::string& key, int firstYear, int lastYear,
                       std::string_view stateCodes) {
  const std::size_t index = entryContaining(key);
  if (index == entries_.size()) {
    if (stateCodes.empty()) return;
    entries_.push_back({1, key, firstYear, lastYear, std::string(stateCodes)});
    indexKey(index, true);
    return;
  }
  SurnameEntry& entry = entries_[index];
  ++entry.count;
  // The person's states that the entry lacks, while it names fewer than seven (it never names
  // fewer again).
  for (std::size_t k = stateCodes.find('>');
       k != std::string_view::npos && entry.stateCodes.size() < kMergedStateChars;
       k = stateCodes.find('>', k + 1)) {
    const std::size_t next = stateCodes.find('>', k + 1);
    const std::string_view code =
        stateCodes.substr(k, next == std::string_view::npos ? next : next - k);
    if (!contains(entry.stateCodes, code)) entry.stateCodes += code;
  }
  entry.firstYear = std::min(entry.firstYear, firstYear);
  entry.lastYear = std::max(entry.lastYear, lastYear);
  if (entry.key != key) {
    indexKey(index, false);
    entry.key = key;
    indexKey(index, true);
  }
}

std::vector<SurnameEntry> entriesToSubmit(const SurnameTable& table) {
  std::vector<SurnameEntry> entries;
  for (const SurnameEntry& entry : table.entries()) {
    if (entry.count >= kLeastCount) entries.push_back(entry);
  }
  std::sort(entries.begin(), entries.end(), [](const SurnameEntry& a, const SurnameEntry& b) {
    return a.count != b.count ? a.count > b.count : a.key < b.key;
  });
  return entries;
}

std::string submissionLine(const SurnameEntry& entry, int currentYear, const std::string& nametag) {
  // The key without its opening "/", its closing "/" turned into a blank.
  std::string surname = entry.key.substr(std::min<std::size_t>(1, entry.key.size()));
  const std::size_t closing = surname.find('/');
  if (closing != std::string::npos) surname[closing] = ' ';
  const std::string lastYear =
      entry.lastYear >= currentYear ? std::string(" now") : strFormat("%4d", entry.lastYear);
  const std::string text = strFormat("%-17s %4d %s %s", surname.c_str(), entry.firstYear,
                                     lastYear.c_str(), entry.stateCodes.c_str());
  return strFormat("%-50s %s\n", text.c_str(), nametag.c_str());
}

void surnameListCommand(Console& console, GedFileSlot& slot, bool noteLinesRead,
                        const std::string& startClockText) {
  Submitter submitter;
  if (!askSubmitter(console, submitter)) return;

  SurnameTable table;
  rewindSlot(console, slot);
  for (;;) {
    if (checkAbort(console)) break;
    if (loadRecord(console, slot, noteLinesRead)) break;
    if (slot.record().kind() == RecordKind::kFamily) break;
    // Persons without a surname: no "/" at all, an empty one, or one left blank with "__".
    const std::string& name = slot.record().personName();
    if (!hasSurname(name)) continue;
    const RecordValues values = extractFields(slot.record(), true);
    if (values.birthYear < kFirstUsableYear) continue;
    // A death date without a usable year tells no more than a missing one.
    const int lastYear = values.deathYear < kFirstUsableYear ? values.birthYear + kAssumedLifetime
                                                             : values.deathYear;
    const std::string key = surnameKey(name);
    if (!isSubmittableKey(key)) continue;
    table.add(key, values.birthYear, lastYear, values.stateCodes);
  }

  // After a read error the table is incomplete: no file, and an earlier one is left alone.
  if (checkReadError(console, slot)) return;
  OutputFile file;
  if (!file.create(console, "tlv.rsl", "TLV.RSL")) return;
  file.print("%s\n", submitter.name.c_str());
  file.print("%s\n", submitter.street.c_str());
  file.print("%s\n", submitter.city.c_str());
  file.print("%s\n\n", submitter.phone.c_str());
  const int currentYear = static_cast<int>(readNumber(textFrom(startClockText, 20).substr(0, 4)));
  for (const SurnameEntry& entry : entriesToSubmit(table)) {
    file.write(submissionLine(entry, currentYear, submitter.nametag));
  }
  if (!file.close(console)) return;
  console.say("\n\nOutput is in file TLV.RSL\n");
  console.say("Some judicious editing may be required before submission\n");
  console.say("This can include countries and counties of interest.\n");
}

}  // namespace tolven
