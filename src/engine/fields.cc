#include "engine/fields.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <vector>

#include "base/help.h"
#include "base/text.h"
#include "engine/byte_scan.h"
#include "engine/record.h"

namespace tolven {

namespace {

bool isAsciiUpper(char c) {
  return c >= 'A' && c <= 'Z';
}

// The codes of the help table: sorted for a binary search, and, for the two capital letters
// that nearly every code is, one flag for each such pair.
struct StateCodeTable {
  std::vector<std::string_view> sorted;
  std::uint64_t lengths = 0;  ///< bit n set: some code has n characters (for n below 64)
  std::bitset<26 * 26> pairs;

  static std::size_t pairIndex(char first, char second) {
    return static_cast<std::size_t>(first - 'A') * 26 + static_cast<std::size_t>(second - 'A');
  }

  StateCodeTable() {
    for (const char* code : helpBlockLines(US_STATE_CODES)) sorted.emplace_back(code);
    std::sort(sorted.begin(), sorted.end());
    for (std::string_view code : sorted) {
      lengths |= code.size() < 64 ? std::uint64_t{1} << code.size() : 0;
      if (code.size() == 2 && isAsciiUpper(code[0]) && isAsciiUpper(code[1])) {
        pairs.set(pairIndex(code[0], code[1]));
      }
    }
  }
};

// True when `word`, upper-cased, is one of the codes; `code` then holds it upper-cased.
bool isStateCode(std::string_view word, std::string& code) {
  static const StateCodeTable kCodes;
  const std::size_t n = word.size();
  // Most last words of places have a length that no code has.
  if (n < 64 && ((kCodes.lengths >> n) & 1) == 0) return false;
  if (n == 2) {
    // Two letters, the commonest case, are looked up without a copy first.
    const char first = asciiUpper(word[0]);
    const char second = asciiUpper(word[1]);
    if (isAsciiUpper(first) && isAsciiUpper(second)) {
      if (!kCodes.pairs.test(StateCodeTable::pairIndex(first, second))) return false;
      code.assign({first, second});
      return true;
    }
  }
  code.assign(word);
  upperCase(code);
  return std::binary_search(kCodes.sorted.begin(), kCodes.sorted.end(), code);
}

bool isPlaceSeparator(char c) {
  return c == ' ' || c == ',' || c == '.';
}

// The last word of a place line (words are separated by blanks, commas and full stops; empty
// when the line has none).
std::string_view lastWordOfPlace(std::string_view line) {
  std::size_t end = line.size();
  while (end > 0 && isPlaceSeparator(line[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !isPlaceSeparator(line[start - 1])) --start;
  return line.substr(start, end - start);
}

// True when `line` is exactly the literal `text` (compared in place, its length known).
template <std::size_t N>
bool isExactly(std::string_view line, const char (&text)[N]) {
  return line.size() == N - 1 && std::memcmp(line.data(), text, N - 1) == 0;
}

// The date that an event line introduces: the birth, death or marriage date, or none.
std::string* eventDate(RecordValues& values, std::string_view line) {
  std::string* date = nullptr;
  if (isExactly(line, "1 BIRT")) date = &values.birthDate;
  if (isExactly(line, "1 DEAT")) date = &values.deathDate;
  if (isExactly(line, "1 MARR")) date = &values.marriageDate;
  return date;
}

// Takes the date of an event from the line after the event's: from its eighth character on,
// when the line holds "2 DATE " (where it nearly always begins).
void takeDate(std::string& date, std::string_view next) {
  if (next.starts_with("2 DATE ") || contains(next, "2 DATE ")) date.assign(textFrom(next, 7));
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
  if (charAt(line, 7) != '@') return scan::leadingDigits(textFrom(line, 9));
  // The pointer's first run of digits: "@F12@", "@P12@", "@12@" and "@12I@" all stand for 12.
  std::size_t at = 8;
  while (at < line.size() && line[at] != '@' && (line[at] < '0' || line[at] > '9')) ++at;
  if (at >= line.size() || line[at] == '@') return 0;
  return scan::leadingDigits(line.substr(at));
}

LinkPointer readLinkPointer(std::string_view line) {
  LinkPointer pointer;
  if (charAt(line, 7) != '@') {
    const std::string_view rest = textFrom(line, 8);
    pointer.id = rest.substr(0, rest.find('@'));
    pointer.numbered = true;
    pointer.number = linkNumber(line);
    return pointer;
  }
  // One look at each character up to the closing "@": where the first digit stands.
  const std::string_view rest = line.substr(8);
  std::size_t digit = std::string_view::npos;
  std::size_t end = 0;
  for (; end < rest.size() && rest[end] != '@'; ++end) {
    if (digit == std::string_view::npos && rest[end] >= '0' && rest[end] <= '9') digit = end;
  }
  pointer.id = rest.substr(0, end);
  if (digit != std::string_view::npos) {
    pointer.numbered = true;
    pointer.number = scan::leadingDigits(pointer.id.substr(digit));
  }
  return pointer;
}

RecordValues extractFields(const Record& record, bool withPlaces) {
  RecordValues values;
  // An event line is exactly "1 BIRT", "1 DEAT" or "1 MARR"; a place line begins "2 PLAC".
  if (!withPlaces) {
    for (std::size_t k = 0; k < record.lineCount(); ++k) {
      const std::string_view line = record.line(k);
      std::string* date = line.size() == 6 ? eventDate(values, line) : nullptr;
      if (date != nullptr) takeDate(*date, record.line(k + 1));
    }
    return values;
  }
  std::string code;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (line.size() == 6) {
      std::string* date = eventDate(values, line);
      if (date != nullptr) {
        takeDate(*date, record.line(k + 1));
        continue;
      }
    }
    if (line.size() < 6 || std::memcmp(line.data(), "2 PLAC", 6) != 0) continue;
    if (values.stateCodes.size() <= 21 && isStateCode(lastWordOfPlace(line), code) &&
        !contains(values.stateCodes, code)) {
      values.stateCodes += '>';
      values.stateCodes += code;
    }
  }

  struct DateYear {
    std::string& date;
    int& year;
  };
  for (DateYear d :
       {DateYear{values.birthDate, values.birthYear}, DateYear{values.deathDate, values.deathYear},
        DateYear{values.marriageDate, values.marriageYear}}) {
    // A double year such as 1779/80 counts as its later year: 1780.
    const std::size_t slash = d.date.find('/');
    if (slash != std::string::npos && slash >= 2) d.date.erase(slash - 2, 3);
    const std::size_t length = trimTrailing(d.date);
    d.year = yearOf(d.date, length);
  }
  return values;
}

std::string_view birthDateOf(const Record& record, TextFinder& births) {
  std::string_view date;
  record.forEachLineStartingWith(births, [&](std::size_t k) {
    if (record.line(k).size() != 6) return;
    const std::string_view next = record.line(k + 1);
    if (contains(next, "2 DATE ")) date = textFrom(next, 7);
  });
  return date;
}

}  // namespace tolven
