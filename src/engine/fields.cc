#include "engine/fields.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/help.h"
#include "base/text.h"
#include "engine/slot.h"

namespace tolven {

namespace {

bool isStateCode(std::string_view word) {
  // The codes of the help table, sorted once for a binary search.
  static const std::vector<std::string_view> kCodes = [] {
    std::vector<std::string_view> codes;
    for (const char* code : helpBlockLines(US_STATE_CODES)) codes.emplace_back(code);
    std::sort(codes.begin(), codes.end());
    return codes;
  }();
  return std::binary_search(kCodes.begin(), kCodes.end(), word);
}

// Upper-cases a place line and cuts it after its first word; returns its last word (words are
// separated by blanks, commas and full stops).
std::string_view lastWordOfPlace(std::string& cell, std::string& lastWord) {
  upperCase(cell);
  auto separator = [](char c) { return c == ' ' || c == ',' || c == '.'; };
  const std::size_t n = cell.size();
  std::size_t firstEnd = std::string::npos;
  std::size_t lastStart = 0;
  std::size_t lastEnd = 0;
  for (std::size_t k = 0; k < n;) {
    while (k < n && separator(cell[k])) ++k;
    if (k == n) break;
    const std::size_t start = k;
    while (k < n && !separator(cell[k])) ++k;
    if (firstEnd == std::string::npos) firstEnd = k;
    lastStart = start;
    lastEnd = k;
  }
  lastWord.assign(cell, lastStart, lastEnd - lastStart);
  if (firstEnd != std::string::npos) cell.resize(firstEnd);
  return lastWord;
}

// True when `line` is exactly the literal `text` (compared in place, its length known).
template <std::size_t N>
bool isExactly(std::string_view line, const char (&text)[N]) {
  return line.size() == N - 1 && std::memcmp(line.data(), text, N - 1) == 0;
}

// The year of a date that has been trimmed to `length` characters.
int yearOf(const std::string& date, std::size_t length) {
  if (length == 1) return 0;
  if (length < 4) return 1;
  const std::uint64_t year = readNumber(std::string_view(date).substr(length - 4));
  return year < 1400 ? 1 : static_cast<int>(year);
}

}  // namespace

std::size_t trimTrailing(std::string& text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\n')) --n;
  text.resize(n);
  if (text.empty()) text = " ";
  return text.size();
}

bool isFamilyMemberLine(std::string_view line) {
  // One pass for the three texts: each is "1 " and four letters.
  const char* p = line.data();
  for (std::size_t k = 0; k + 6 <= line.size(); ++k) {
    if (p[k] != '1' || p[k + 1] != ' ') continue;
    const char* tag = p + k + 2;
    if (std::memcmp(tag, "HUSB", 4) == 0 || std::memcmp(tag, "WIFE", 4) == 0 ||
        std::memcmp(tag, "CHIL", 4) == 0) {
      return true;
    }
  }
  return false;
}

std::uint64_t linkNumber(std::string_view line) {
  return readDigits(fromChar(line, 10));
}

void extractFields(GedFileSlot& slot, bool withPlaces, RecordValues& values) {
  values.birthYear = values.deathYear = values.marriageYear = 0;
  slot.birthDate.clear();
  slot.deathDate.clear();
  slot.marriageDate.clear();

  for (std::size_t k = 0; k < slot.lineCount; ++k) {
    const std::string_view line = slot.line(k);
    // Only a line of six characters can be one of the events.
    if (line.size() != 6) continue;
    std::string* date = nullptr;
    if (isExactly(line, "1 BIRT")) date = &slot.birthDate;
    if (isExactly(line, "1 DEAT")) date = &slot.deathDate;
    if (isExactly(line, "1 MARR")) date = &slot.marriageDate;
    if (date != nullptr && contains(slot.line(k + 1), "2 DATE "))
      date->assign(fromChar(slot.line(k + 1), 8));
  }
  if (!withPlaces) return;

  values.stateCodes.clear();
  std::string word;
  for (std::size_t k = 0; k < slot.lineCount; ++k) {
    const std::string_view line = slot.line(k);
    if (line.size() < 6 || std::memcmp(line.data(), "2 PLAC", 6) != 0) continue;
    // The place line is cut in its cell: copied there first.
    const std::string_view last = lastWordOfPlace(slot.cells[k], word);
    if (isStateCode(last) && !contains(values.stateCodes, last) && values.stateCodes.size() <= 21) {
      values.stateCodes += '>';
      values.stateCodes += last;
    }
  }

  struct DateYear {
    std::string& date;
    int& year;
  };
  for (DateYear d :
       {DateYear{slot.birthDate, values.birthYear}, DateYear{slot.deathDate, values.deathYear},
        DateYear{slot.marriageDate, values.marriageYear}}) {
    // A double year such as 1779/80 counts as its later year: 1780.
    const std::size_t slash = d.date.find('/');
    if (slash != std::string::npos && slash >= 2) d.date.erase(slash - 2, 3);
    const std::size_t length = trimTrailing(d.date);
    d.year = yearOf(d.date, length);
  }
}

}  // namespace tolven
