/*
 * Rewrites GEDCOM texts into variants of themselves and converts them between UTF-8 and UTF-16.
 * The variants that move or extend records cut the text with splitGedcom, change the list of
 * records and put it together again with joinGedcom, while renaming works on the raw text. Line
 * ends stay part of the lines throughout, so whatever a variant leaves alone keeps its bytes. The
 * line helpers return views into the caller's text, which must outlive them. Random choices come
 * from a generator seeded by the caller, so a seed gives the same variant on each run.
 */
#include "support/gedcom_variants.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace tolven::testutil {

namespace {

// A small generator with the same numbers on every machine (splitmix64).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // Unsigned arithmetic wraps on overflow by the rules of the language, so the sums and products
    // here give the same bits with each compiler.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1. n must not be 0, as the remainder would be undefined; shuffle passes
  // at least 2 and kindsMixed the number of records still to place, at least 1 inside its loop.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// The lines of `text`, each with its line end ("\r\n", "\n" or a lone "\r").
std::vector<std::string_view> linesOf(std::string_view text) {
  // Joined again, the pieces give `text` back without loss, which splitGedcom relies on.
  // "a\r\nb\rc" gives "a\r\n", "b\r" and "c"; an empty text gives no lines.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      // The last line may lack a line end; it then runs to the end of the text.
      end = text.size();
    } else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      // CR LF is taken as one line end. Cut after the CR, the LF would become an empty line of its
      // own.
      end += 2;
    } else {
      end += 1;
    }
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The line without its line end and its leading blanks.
std::string_view content(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

// The blank is part of the test, so neither a lone "0" nor a level such as "01" counts as level 0.
bool isLevelZero(std::string_view line) {
  const std::string_view text = content(line);
  return text.size() >= 2 && text[0] == '0' && text[1] == ' ';
}

// Looks at the opening "@" only; tagOf and identifierOf deal with a missing closing one
// themselves.
bool hasIdentifier(std::string_view line) {
  const std::string_view text = content(line);
  return text.size() >= 3 && text.starts_with("0 @");
}

bool isTrailer(std::string_view line) {
  return content(line).starts_with("0 TRLR");
}

std::string upper(std::string_view text) {
  std::string result(text);
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which bytes above 127 are where char is signed.
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The tag after the identifier of a record's first line.
std::string tagOf(std::string_view record) {
  // The record must not be empty, or there is no front line to take; kindOf checks this before it
  // calls.
  const std::string_view head = content(linesOf(record).front());
  // Index 2 holds the opening "@", so the search for the closing one starts at 3. In "0 @I1@ INDI"
  // it is found at 5, and the tag runs from 7 to the end.
  const std::size_t idEnd = head.find('@', 3);
  if (idEnd == std::string_view::npos) return "";
  std::size_t start = idEnd + 1;
  while (start < head.size() && head[start] == ' ') ++start;
  // find gives npos, the largest value, when nothing follows the tag, and min turns that into the
  // end of the line.
  const std::size_t end = std::min(head.find(' ', start), head.size());
  return upper(head.substr(start, end - start));
}

// Fisher-Yates with our own generator, so that a seed gives the same order everywhere.
template <typename T>
void shuffle(std::vector<T>& items, Random& random) {
  // Each turn settles place k - 1 with an item from places 0 to k - 1, itself included, so an item
  // may stay where it is. Three items take two draws, below(3) and below(2); an empty or single
  // list takes none.
  for (std::size_t k = items.size(); k > 1; --k) std::swap(items[k - 1], items[random.below(k)]);
}

// `unit` must fit in 16 bits. 0xfeff becomes the bytes FF FE in little-endian order and FE FF in
// big-endian order.
void appendUtf16(std::string& out, unsigned unit, ByteOrder order) {
  const char high = static_cast<char>(unit >> 8);
  const char low = static_cast<char>(unit & 0xff);
  if (order == ByteOrder::kLittleEndian) {
    out += low;
    out += high;
  } else {
    out += high;
    out += low;
  }
}

// Takes the shortest form that holds the code: 0xe9 needs two bytes, 0xc0 | 3 and 0x80 | 0x29,
// thus C3 A9. The largest code that decodedText can pass is 0x10ffff, which fits the four-byte
// form.
void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xc0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xe0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (code & 0x3f));
  }
}

}  // namespace

GedcomParts splitGedcom(std::string_view text) {
  GedcomParts parts;
  bool inRecords = false;
  bool inTrailer = false;
  for (std::string_view line : linesOf(text)) {
    // Once the trailer has begun, later lines stay in it, even level-0 lines with an identifier,
    // so their order in the text is kept.
    if (inTrailer) {
      parts.trailer += line;
    } else if (isTrailer(line)) {
      inTrailer = true;
      parts.trailer += line;
    } else if (isLevelZero(line) && (inRecords || hasIdentifier(line))) {
      // Only a line with an identifier opens the first record, which keeps "0 HEAD" in the header.
      // From then on each level-0 line starts a block, so "0 _EVDEF" is a block after the first
      // record but header text before it.
      inRecords = true;
      parts.records.emplace_back(line);
    } else if (inRecords) {
      parts.records.back() += line;
    } else {
      parts.header += line;
    }
  }
  return parts;
}

std::string joinGedcom(const GedcomParts& parts) {
  std::string text = parts.header;
  for (const std::string& record : parts.records) text += record;
  return text + parts.trailer;
}

GedcomKind kindOf(std::string_view record) {
  // Blocks without an identifier are sorted out first, since tagOf expects one in the line it
  // reads.
  if (record.empty() || !hasIdentifier(linesOf(record).front())) return GedcomKind::kOther;
  const std::string tag = tagOf(record);
  if (tag == "INDI") return GedcomKind::kIndividual;
  if (tag == "FAM") return GedcomKind::kFamily;
  return GedcomKind::kOther;
}

std::string identifierOf(std::string_view record) {
  if (record.empty() || !hasIdentifier(linesOf(record).front())) return "";
  const std::string_view head = content(linesOf(record).front());
  const std::size_t idEnd = head.find('@', 3);
  // Without a closing "@" the count is npos and the rest of the line is taken. In "0 @I12@ INDI"
  // the closing sign is at 6, so three characters from index 3 give "I12".
  return std::string(head.substr(3, idEnd == std::string_view::npos ? idEnd : idEnd - 3));
}

std::set<long> recordNumbers(std::string_view text, GedcomKind kind) {
  std::set<long> numbers;
  for (const std::string& record : splitGedcom(text).records) {
    if (kindOf(record) != kind) continue;
    const std::string id = identifierOf(record);
    // One leading character, whatever it is, and one to nine digits. The limit keeps std::stol in
    // range even where long has 32 bits: 999999999 is still below 2147483647.
    if (id.size() < 2 || id.size() > 10 ||
        !std::all_of(id.begin() + 1, id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    numbers.insert(std::stol(id.substr(1)));
  }
  return numbers;
}

std::string lineEndOf(std::string_view text) {
  const std::vector<std::string_view> lines = linesOf(text);
  if (lines.empty()) return "\n";
  const std::string_view first = lines.front();
  if (first.ends_with("\r\n")) return "\r\n";
  if (first.ends_with("\r")) return "\r";
  return "\n";
}

std::string shuffledWithinKinds(std::string_view text, std::uint64_t seed) {
  GedcomParts parts = splitGedcom(text);
  // One generator serves the three kinds in turn, so the order of the kinds in the loop is part of
  // what a seed means: changing it changes the variants.
  Random random(seed);
  for (GedcomKind kind : {GedcomKind::kIndividual, GedcomKind::kFamily, GedcomKind::kOther}) {
    // The indexes that this kind holds in the file. With I1, F1, I2 the individuals hold 0 and 2,
    // so the result can be I2, F1, I1 but never has the family moved.
    std::vector<std::size_t> places;
    std::vector<std::string> records;
    for (std::size_t k = 0; k < parts.records.size(); ++k) {
      if (kindOf(parts.records[k]) != kind) continue;
      places.push_back(k);
      records.push_back(parts.records[k]);
    }
    const std::vector<std::string> before = records;
    // Drawn again until the order is another one (records that are all alike aside).
    for (int attempt = 0; attempt < 100 && records.size() > 1 && records == before; ++attempt) {
      shuffle(records, random);
    }
    for (std::size_t k = 0; k < places.size(); ++k) parts.records[places[k]] = records[k];
  }
  return joinGedcom(parts);
}

std::string kindsMixed(std::string_view text, std::uint64_t seed) {
  GedcomParts parts = splitGedcom(text);
  // With the first record fixed, fewer than two are left to mix.
  if (parts.records.size() < 3) return std::string(text);
  Random random(seed);
  std::vector<std::string> individuals;
  std::vector<std::string> others;
  for (std::size_t k = 1; k < parts.records.size(); ++k) {
    (kindOf(parts.records[k]) == GedcomKind::kIndividual ? individuals : others)
        .push_back(parts.records[k]);
  }
  // A random merge: each order of the two runs is equally likely, and the last individual
  // always has another record before it, so that the kinds are mixed indeed.
  std::vector<std::string> merged = {parts.records.front()};
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < individuals.size() || o < others.size()) {
    const std::size_t leftI = individuals.size() - i;
    const std::size_t leftO = others.size() - o;
    // An individual is taken with the chance leftI / (leftI + leftO), so 2 individuals and 1 other
    // give 2 in 3. When one run is used up the draw can only pick the other run, so neither index
    // passes its end.
    bool takeIndividual = random.below(leftI + leftO) < leftI;
    // For individuals A, B and a family F after the first record, taking A first leaves B as the
    // last one with no other placed, so F is forced: A, F, B.
    if (leftI == 1 && o == 0 && leftO > 0) takeIndividual = false;
    merged.push_back(takeIndividual ? individuals[i++] : others[o++]);
  }
  parts.records = std::move(merged);
  return joinGedcom(parts);
}

std::string renamedIndividual(long number, IndividualNames names) {
  return (names == IndividualNames::kLetterP ? "P" : "") + std::to_string(number);
}

std::string renamedIndividuals(std::string_view text, IndividualNames names) {
  std::string result;
  result.reserve(text.size() + text.size() / 16);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t found = text.find("@I", at);
    if (found == std::string_view::npos) break;
    std::size_t end = found + 2;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    result.append(text.substr(at, found - at));
    // Asks for at least one digit, the closing "@" and no more than nine digits (the two
    // characters "@I" count in the 12), so that std::stol cannot overflow a 32-bit long.
    if (end > found + 2 && end < text.size() && text[end] == '@' && end - found < 12) {
      result += '@';
      result +=
          renamedIndividual(std::stol(std::string(text.substr(found + 2, end - found - 2))), names);
      // The closing "@" is left for the next append. It may also open the next match, so both
      // identifiers in "@I1@I2@" are renamed.
      at = end;
    } else {
      // Not an individual's pointer, as in "@INDEX": the two characters are copied and passed
      // over, or the search would find them again without end.
      result += "@I";
      at = found + 2;
    }
  }
  // Copies what follows the last match, or the whole text if there was none.
  result.append(text.substr(std::min(at, text.size())));
  return result;
}

std::string blankLinesBetweenRecords(std::string_view text) {
  GedcomParts parts = splitGedcom(text);
  const std::string end = lineEndOf(text);
  for (std::string& record : parts.records) {
    // A record that ends without a line end gets one first; otherwise the next one would only
    // close its last line and no empty line would appear.
    if (!record.ends_with('\n') && !record.ends_with('\r')) record += end;
    record += end;
  }
  return joinGedcom(parts);
}

std::string withLongNote(std::string_view text, std::string_view id, int lines, int changedLine) {
  GedcomParts parts = splitGedcom(text);
  const std::string end = lineEndOf(text);
  for (std::string& record : parts.records) {
    if (identifierOf(record) != id) continue;
    // Without this the note would run on in the last line of the record.
    if (!record.ends_with('\n') && !record.ends_with('\r')) record += end;
    for (int k = 1; k <= lines; ++k) {
      // The note opens at level 1 and the other lines continue it one level deeper. A changedLine
      // outside 1 to `lines` matches no k and marks nothing.
      record += (k == 1 ? "1 NOTE" : "2 CONT") + std::string(" long note line ") +
                std::to_string(k) + (k == changedLine ? " changed" : "") + end;
    }
    break;
  }
  return joinGedcom(parts);
}

std::string utf16(std::string_view utf8, ByteOrder order, bool mark) {
  std::string out;
  // Enough for any input: a UTF-8 byte never yields more than two bytes of UTF-16, and the mark
  // takes two more.
  out.reserve(utf8.size() * 2 + 2);
  if (mark) appendUtf16(out, 0xfeff, order);
  std::size_t k = 0;
  while (k < utf8.size()) {
    // Reads one continuation byte and returns its low six bits; a sequence that breaks off is
    // caught here before any byte past the end is read.
    const auto byte = [&](std::size_t at) {
      if (at >= utf8.size()) throw std::invalid_argument("a UTF-8 sequence is cut off");
      const unsigned b = static_cast<unsigned char>(utf8[at]);
      if ((b & 0xc0) != 0x80) throw std::invalid_argument("not a UTF-8 continuation byte");
      return b & 0x3f;
    };
    const unsigned lead = static_cast<unsigned char>(utf8[k]);
    unsigned code = 0;
    if (lead < 0x80) {
      code = lead;
      k += 1;
    } else if ((lead & 0xe0) == 0xc0) {
      // C3 A9 gives (3 << 6) | 0x29, which is 0xe9.
      code = ((lead & 0x1f) << 6) | byte(k + 1);
      k += 2;
    } else if ((lead & 0xf0) == 0xe0) {
      code = ((lead & 0x0f) << 12) | (byte(k + 1) << 6) | byte(k + 2);
      k += 3;
    } else if ((lead & 0xf8) == 0xf0) {
      code = ((lead & 0x07) << 18) | (byte(k + 1) << 12) | (byte(k + 2) << 6) | byte(k + 3);
      k += 4;
    } else {
      throw std::invalid_argument("not a UTF-8 lead byte");
    }
    if (code < 0x10000) {
      appendUtf16(out, code, order);
    } else {
      // Codes above 0xffff need a surrogate pair, ten bits in each half. U+1F600 leaves 0xf600, so
      // the units are 0xd800 | 0x3d and 0xdc00 | 0x200, that is D83D DE00.
      code -= 0x10000;
      appendUtf16(out, 0xd800 | (code >> 10), order);
      appendUtf16(out, 0xdc00 | (code & 0x3ff), order);
    }
  }
  return out;
}

std::string decodedText(std::string_view bytes) {
  if (bytes.size() < 2) return std::string(bytes);
  // Bytes are compared as unsigned values; where char is signed, 0xff would otherwise read as -1
  // and the mark would not be recognised.
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // These defaults already fit little-endian text without a mark, which is why its branch below
  // has nothing to do.
  ByteOrder order = ByteOrder::kLittleEndian;
  std::size_t start = 0;
  if (at(0) == 0xff && at(1) == 0xfe) {
    start = 2;
  } else if (at(0) == 0xfe && at(1) == 0xff) {
    order = ByteOrder::kBigEndian;
    start = 2;
  } else if (at(0) == '0' && at(1) == 0) {
  } else if (at(0) == 0 && at(1) == '0') {
    order = ByteOrder::kBigEndian;
  } else {
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t k) -> unsigned {
    return order == ByteOrder::kLittleEndian ? at(k) | (at(k + 1) << 8) : (at(k) << 8) | at(k + 1);
  };
  // A unit needs both of its bytes, so the loop stops before a single last one.
  for (std::size_t k = start; k + 1 < bytes.size(); k += 2) {
    const unsigned first = unit(k);
    // The second half is looked at only when all four bytes are there.
    if (first >= 0xd800 && first < 0xdc00 && k + 3 < bytes.size()) {
      const unsigned second = unit(k + 2);
      if (second >= 0xdc00 && second < 0xe000) {
        appendUtf8(out, 0x10000 + ((first - 0xd800) << 10) + (second - 0xdc00));
        // Steps over the second half; the loop itself steps over the first.
        k += 2;
        continue;
      }
    }
    // Reached by ordinary units and by a surrogate half without its partner. Only this one unit is
    // used up, so the character after a lone half is still decoded.
    appendUtf8(out, first >= 0xd800 && first < 0xe000 ? 0xfffd : first);
  }
  return out;
}

}  // namespace tolven::testutil
