/*
 * Checks GEDCOM text held in memory and returns its faults as readable findings in line order. The
 * text is split into lines and each is parsed into level, identifier, tag and value; the first
 * pass judges levels, header, trailer and identifiers while it notes the kind of each record. Only
 * then are pointers looked up, because a pointer may name a record further down, and the header is
 * judged last. Parsed lines and lookup tables are views into the caller's bytes, while findings
 * and tags are returned as strings of their own. The tag listing shares the same splitting and
 * parsing.
 */
#include "support/gedcom_check.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>

namespace tolven::testutil {
namespace {

// The UTF-8 form of U+FEFF. It has to come off before parsing, since the first line would
// otherwise start with a byte that is no level digit.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The character sets that the importing programs know by the header's CHAR line.
const std::set<std::string_view> kCharacterSets = {"ANSEL",   "ASCII", "ANSI",     "UTF-8",
                                                   "UNICODE", "IBMPC", "MACINTOSH"};

// The kind of record that a pointer under each of these tags names.
const std::map<std::string_view, std::string_view> kPointedKinds = {
    {"FAMC", "FAM"},  {"FAMS", "FAM"},  {"HUSB", "INDI"}, {"WIFE", "INDI"}, {"CHIL", "INDI"},
    {"ASSO", "INDI"}, {"ALIA", "INDI"}, {"ANCI", "SUBM"}, {"DESI", "SUBM"}, {"SUBM", "SUBM"},
    {"SUBN", "SUBN"}, {"SOUR", "SOUR"}, {"REPO", "REPO"}, {"NOTE", "NOTE"}, {"OBJE", "OBJE"}};

// The views point into the text being checked, so a Line must not outlive those bytes. An empty id
// means that the line has no identifier.
struct Line {
  std::size_t number = 0;
  int level = 0;
  std::string_view id;  // without its "@" signs
  std::string_view tag;
  // Unset when the line ends right after the tag; set but empty when a blank follows the tag and
  // nothing more.
  std::optional<std::string_view> value;
};

// The sort in checkGedcom reads the number back out of the "line N" prefix, so the two must change
// together.
std::string at(std::size_t number, std::string_view what) {
  return "line " + std::to_string(number) + ": " + std::string(what);
}

// A plain range test takes bytes above 127 too, where std::isdigit is undefined for a negative
// char.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isTagCharacter(char c) {
  return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// The lines of `text`, each without its line end (LF, CR LF or CR).
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  // A line end at the very end of the text adds no empty line: "a\n" gives one line, "a\n\n" gives
  // two.
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is skipped as one line end; taken as two, it would yield an empty line after every
    // real one. A CR that is the last byte counts alone.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// One line taken apart, or the text of what is wrong with its form.
std::optional<std::string> parseLine(std::string_view text, Line& line) {
  if (text.empty()) return "an empty line";
  // For "0 @I1@ INDI", i stops at 1 after the level, the "@" signs stand at 2 and 5, the id is the
  // two characters between them, and the tag starts at 7.
  std::size_t i = 0;
  while (i < text.size() && isDigit(text[i])) ++i;
  if (i == 0) {
    return text[0] == ' ' || text[0] == '\t' ? "a blank before the level" : "no level";
  }
  // A lone "0" passes, while "00" and "01" are refused.
  if (i > 1 && text[0] == '0') return "a level with a leading zero";
  // This limit also keeps std::stoi below from overflowing on a long run of digits.
  if (i > 2) return "a level of more than two digits";
  line.level = std::stoi(std::string(text.substr(0, i)));
  if (i == text.size() || text[i] != ' ') return "no blank after the level";
  ++i;
  if (i < text.size() && text[i] == '@') {
    const std::size_t close = text.find('@', i + 1);
    if (close == std::string_view::npos) return "an identifier without its closing \"@\"";
    line.id = text.substr(i + 1, close - i - 1);
    // The test for an empty id comes first so that id[0] can be read. A leading "#" marks an
    // escape such as a calendar name, not an identifier.
    if (line.id.empty() || line.id.find(' ') != std::string_view::npos || line.id[0] == '#') {
      return "an identifier of another form than @id@";
    }
    i = close + 1;
    if (i == text.size() || text[i] != ' ') return "no blank after the identifier";
    ++i;
  }
  const std::size_t tagStart = i;
  while (i < text.size() && isTagCharacter(text[i])) ++i;
  line.tag = text.substr(tagStart, i - tagStart);
  // Exactly one blank is taken before the tag, so a second one leaves the tag empty and ends here.
  if (line.tag.empty()) return "no tag";
  if (i < text.size()) {
    if (text[i] != ' ') return "a tag with a character other than a letter, digit or \"_\"";
    // Only the first blank separates; further blanks belong to the value.
    line.value = text.substr(i + 1);
  }
  return std::nullopt;
}

// The identifier that the value names when it is a pointer, else nothing.
std::optional<std::string_view> pointerIn(std::string_view value) {
  // The least length of three rules out "@@", so the id below has at least one character.
  if (value.size() < 3 || value.front() != '@' || value.back() != '@') return std::nullopt;
  const std::string_view id = value.substr(1, value.size() - 2);
  // An inner "@" means ordinary text that merely starts and ends with the sign, as in "@a@ and
  // @b@". "@VOID@" is the GEDCOM pointer that deliberately names nothing.
  if (id.find('@') != std::string_view::npos || id[0] == '#' || id == "VOID") return std::nullopt;
  return id;
}

// The number of the first line whose bytes are not UTF-8, or nothing.
std::optional<std::size_t> firstLineNotUtf8(const std::vector<std::string_view>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view text = lines[k];
    for (std::size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      std::size_t length = 0;
      if (byte < 0x80) {
        length = 1;
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        length = 2;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        length = 3;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        length = 4;
      } else {
        // Bytes 80 to BF only continue a character, C0 and C1 could start only overlong forms, and
        // F5 and up lie beyond U+10FFFF.
        return k + 1;
      }
      // A character may not run over a line end, so one cut short at the end of its line is a
      // fault of that line.
      if (i + length > text.size()) return k + 1;
      for (std::size_t j = 1; j < length; ++j) {
        // Each following byte must have the bits 10 on top. In C3 A9, C3 asks for two bytes and A9
        // & C0 gives 80, so the pair passes.
        if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return k + 1;
      }
      i += length;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> firstLineAbove127(const std::vector<std::string_view>& lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const bool high = std::any_of(lines[k].begin(), lines[k].end(),
                                  [](char c) { return static_cast<unsigned char>(c) > 127; });
    if (high) return k + 1;
  }
  return std::nullopt;
}

// The findings on the header (`header` holds its lines, the "0 HEAD" line first; `text` every
// line of the file).
void checkHeader(const std::vector<Line>& header, const std::vector<std::string_view>& text,
                 bool byteOrderMark, const GedcomCheckOptions& options,
                 std::vector<std::string>& findings) {
  // Pointers into `header`, which stays unchanged during this call.
  std::vector<const Line*> chars;
  const Line* gedc = nullptr;
  bool underGedc = false;  // the lines under the first "1 GEDC"
  bool vers = false;
  bool form = false;
  for (const Line& line : header) {
    if (line.level == 1) {
      if (line.tag == "CHAR") chars.push_back(&line);
      // Every level 1 line ends the GEDC block, and a second GEDC does not open another, so VERS
      // and FORM count only under the first.
      underGedc = line.tag == "GEDC" && gedc == nullptr;
      if (underGedc) gedc = &line;
    } else if (line.level == 2 && underGedc) {
      if (line.tag == "VERS") vers = true;
      if (line.tag == "FORM") form = true;
    }
  }
  if (chars.empty()) {
    findings.push_back("file: the header has no \"1 CHAR\" line");
  } else {
    for (std::size_t k = 1; k < chars.size(); ++k) {
      findings.push_back(at(chars[k]->number, "a second \"1 CHAR\" line in the header"));
    }
    // Only the first CHAR line is judged against the bytes, and the chain below gives at most one
    // finding for it. A byte order mark that contradicts the set is reported in place of the byte
    // checks.
    const Line& charLine = *chars.front();
    const std::string_view set = charLine.value.value_or("");
    if (!kCharacterSets.contains(set)) {
      findings.push_back(at(charLine.number, "CHAR " + std::string(set) +
                                                 " is not a character set the programs know"));
    } else if (byteOrderMark && set != "UTF-8") {
      findings.push_back(at(
          charLine.number, "CHAR " + std::string(set) + " in a file with a UTF-8 byte order mark"));
    } else if (set == "ASCII") {
      if (const auto line = firstLineAbove127(text)) {
        findings.push_back(at(*line, "a byte above 127 under CHAR ASCII"));
      }
    } else if (set == "UTF-8") {
      if (const auto line = firstLineNotUtf8(text)) {
        findings.push_back(at(*line, "bytes that are not UTF-8 under CHAR UTF-8"));
      }
    } else if (set == "UNICODE") {
      findings.push_back(at(charLine.number, "CHAR UNICODE in a file of 8-bit text"));
    }
  }
  // The CHAR findings above are made in any case; the option governs only the GEDC block.
  if (!options.requireGedc) return;
  if (gedc == nullptr) {
    findings.push_back("file: the header has no \"1 GEDC\" line");
    return;
  }
  if (!vers) findings.push_back(at(gedc->number, "GEDC without \"2 VERS\" under it"));
  if (!form) findings.push_back(at(gedc->number, "GEDC without \"2 FORM\" under it"));
}

}  // namespace

// An empty result means that no check found a fault. Text with no lines, even after a byte order
// mark, returns at once with a single finding.
std::vector<std::string> checkGedcom(std::string_view bytes, const GedcomCheckOptions& options) {
  std::vector<std::string> findings;
  const bool byteOrderMark = bytes.starts_with(kByteOrderMark);
  if (byteOrderMark) bytes.remove_prefix(kByteOrderMark.size());
  const std::vector<std::string_view> text = splitLines(bytes);
  if (text.empty()) return {"file: no lines"};

  // Lines of a broken form are left out, so their pointers are not looked up and an identifier on
  // them defines no record.
  std::vector<Line> lines;  // the lines of a good form
  std::vector<Line> header;
  std::map<std::string_view, std::string_view> kindOf;  // identifier -> the tag of its record
  std::size_t heads = 0;
  std::size_t trailers = 0;
  int previousLevel = -1;  // -1: no line before, or a line of a broken form
  bool inHeader = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const std::size_t number = k + 1;
    Line line;
    line.number = number;
    if (const auto fault = parseLine(text[k], line)) {
      findings.push_back(at(number, *fault));
      previousLevel = -1;  // the next line's level is not judged against a broken line
      continue;
    }
    if (number == 1 && line.level != 0) {
      findings.push_back(at(number, "the first line is not at level 0"));
    } else if (previousLevel >= 0 && line.level > previousLevel + 1) {
      // Levels may rise by one at a time but fall by any amount: 2 after 0 is reported, 0 after 3
      // is not.
      findings.push_back(at(number, "level " + std::to_string(line.level) + " after level " +
                                        std::to_string(previousLevel)));
    }
    previousLevel = line.level;
    // Tested before this line's own trailer is counted, so the first TRLR is not reported but
    // every well-formed line after it is.
    if (trailers > 0) findings.push_back(at(number, "a line after the trailer"));
    if (line.level == 0) {
      // The first HEAD opens the header and the next level 0 line closes it; a second HEAD does
      // not reopen it.
      inHeader = line.tag == "HEAD" && heads == 0;
      if (line.tag == "HEAD") {
        ++heads;
        if (heads > 1) {
          findings.push_back(at(number, "a second header"));
        } else if (number != 1) {
          findings.push_back(at(number, "a header that is not the first record"));
        }
        if (!line.id.empty()) findings.push_back(at(number, "a header with an identifier"));
      } else if (line.tag == "TRLR") {
        ++trailers;
        if (trailers > 1) findings.push_back(at(number, "a second trailer"));
        if (!line.id.empty() || line.value) findings.push_back(at(number, "a trailer with more"));
      } else if (line.id.empty() && !line.tag.starts_with('_')) {
        // Records whose tag starts with "_" are user-defined and may go without an identifier.
        findings.push_back(at(number, "a record without an identifier"));
      } else if (!line.id.empty() && !kindOf.emplace(line.id, line.tag).second) {
        // emplace keeps the first entry, so pointers are judged against the kind of the first
        // definition.
        findings.push_back(at(number, "@" + std::string(line.id) + "@ is defined a second time"));
      }
    } else if (!line.id.empty()) {
      findings.push_back(at(number, "an identifier on a line below level 0"));
    }
    if (inHeader) header.push_back(line);
    lines.push_back(line);
  }
  // The raw line is compared, so even a trailing blank after HEAD counts as a different beginning.
  if (heads == 0 || text.front() != "0 HEAD") {
    findings.insert(findings.begin(), "file: it does not begin with \"0 HEAD\"");
  }
  if (trailers == 0) {
    findings.push_back("file: no trailer \"0 TRLR\"");
  } else if (text.back() != "0 TRLR") {
    findings.push_back("file: the last line is not \"0 TRLR\"");
  }
  for (const Line& line : lines) {
    if (!line.value) continue;
    const auto id = pointerIn(*line.value);
    if (!id) continue;
    // HEAD and TRLR never enter the table, so a pointer to an identifier on one of them names no
    // record.
    const auto target = kindOf.find(*id);
    const std::string pointer = "@" + std::string(*id) + "@";
    if (target == kindOf.end()) {
      findings.push_back(at(line.number, pointer + " names no record of the file"));
      continue;
    }
    const auto expected = kPointedKinds.find(line.tag);
    // A tag missing from the table of kinds may point to any record, as long as it exists.
    if (expected != kPointedKinds.end() && expected->second != target->second) {
      findings.push_back(at(line.number, std::string(line.tag) + " " + pointer + " names a " +
                                             std::string(target->second) + " record, not a " +
                                             std::string(expected->second) + " record"));
    }
  }
  if (heads > 0) checkHeader(header, text, byteOrderMark, options, findings);
  // Findings on the whole file count as 0 and come first. The sort is stable, so findings on one
  // line keep the order in which they were made.
  std::stable_sort(findings.begin(), findings.end(),
                   [](const std::string& a, const std::string& b) {
                     const auto number = [](const std::string& f) {
                       return f.starts_with("line ") ? std::stoul(f.substr(5)) : 0UL;
                     };
                     return number(a) < number(b);
                   });
  return findings;
}

// Gives each tag once, in the order of first appearance, and passes over lines that do not parse.
std::vector<std::string> gedcomTags(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  std::vector<std::string> tags;
  std::set<std::string_view> seen;
  for (const std::string_view text : splitLines(bytes)) {
    Line line;
    if (parseLine(text, line).has_value()) continue;
    if (seen.insert(line.tag).second) tags.emplace_back(line.tag);
  }
  return tags;
}

}  // namespace tolven::testutil
