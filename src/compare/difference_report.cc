#include "compare/difference_report.h"

#include <strings.h>

#include <array>

#include "base/format.h"
#include "base/output_file.h"
#include "base/text.h"
#include "engine/fields.h"
#include "engine/record.h"

namespace tolven {

namespace {

constexpr std::string_view kNewFamilyMarker = "  <<================================= NEW FAMILY";
constexpr std::string_view kNewChildMarker = "  <<======================= NEW INDIVIDUAL";
constexpr std::string_view kNewSpouseMarker = "  <<== NEW INDIVIDUAL";

// A line is an event line when its whole text occurs in this list.
constexpr std::string_view kEventList = "1 BAPL 1 ENDL 1 BURI 1 MARR 1 BIRT 1 CHR  1 DEAT";

bool isEventLine(std::string_view line) {
  // Most lines cannot be in the list: longer than it, or beginning with a character that it
  // does not have (a level other than 1, say).
  static constexpr auto kInList = [] {
    std::array<bool, 256> in{};
    for (char c : kEventList) in[static_cast<unsigned char>(c)] = true;
    return in;
  }();
  if (line.size() > kEventList.size()) return false;
  if (!line.empty() && !kInList[static_cast<unsigned char>(line[0])]) return false;
  return contains(kEventList, line);
}

// Where the "@" of a pointer stands in a line that holds one after its tag: the eighth
// character after a tag of four ("1 FAMS @F12@"), or the character after the blank that ends
// a longer tag ("1 _PHOTO @M12@"); npos for none.
std::size_t pointerAt(std::string_view line) {
  if (charAt(line, 7) == '@') return 7;
  const std::size_t blank = line.find(' ', 2);
  if (blank == std::string_view::npos || blank <= 6 || charAt(line, blank + 1) != '@') {
    return std::string_view::npos;
  }
  return blank + 1;
}

// "1 FAMS @F12@" becomes "1 FAMS  F12"; links to records that file 2 lacks get their marker.
void shortenAndMarkLinks(EditableRecord& lines, const NewNumbering& numbering,
                         const MissingNumbers& missing) {
  for (std::size_t k = 1; k < lines.lineCount(); ++k) {
    // The number the link points to, read before the line is shortened.
    const RecordNumber n = linkNumber(lines.line(k));
    if (const std::size_t pointer = pointerAt(lines.line(k)); pointer != std::string_view::npos) {
      std::string& cell = lines.edit(k);
      cell[pointer] = ' ';
      const std::size_t at = cell.find('@');
      if (at != std::string::npos) cell.resize(at);
    }
    const std::string_view line = lines.line(k);
    std::string_view marker;
    if (line.starts_with("1 FAM")) {
      if (missing.family(n) || n >= numbering.firstNewFamily) {
        marker = kNewFamilyMarker;
      }
    } else if (isFamilyMemberLine(line)) {
      if (missing.individual(n) || n >= numbering.firstNewIndividual) {
        marker = charAt(line, 2) == 'C' ? kNewChildMarker : kNewSpouseMarker;
      }
    }
    if (!marker.empty()) lines.edit(k) += marker;
  }
}

// One output line per GEDCOM line from `start` on, or per event with its date and place.
template <typename Report>
void writeListing(const EditableRecord& lines, std::size_t start, int first, int last,
                  Report& report) {
  auto inRange = [&](std::size_t k) {
    return static_cast<long>(k) >= first && static_cast<long>(k) <= last;
  };
  for (std::size_t k = start; k < lines.lineCount(); ++k) {
    const std::string_view line = lines.line(k);
    char mark = inRange(k) ? '*' : ' ';
    const std::string_view text = textFrom(line, 2);
    if (!isEventLine(line)) {
      report.template print<"%c  %s\n">(mark, text);
      continue;
    }
    // Only the record's own lines are looked at.
    const std::string_view next = lines.line(k + 1);
    const std::string_view after = lines.line(k + 2);
    const bool withPlace = after.starts_with('2');
    if (inRange(k + 1) || (withPlace && inRange(k + 2))) mark = '*';
    const std::string_view date = textFrom(next, 7);
    report.template print<"%c  %-5s %s">(mark, text, date);
    if (withPlace) {
      const std::string_view place = textFrom(after, 6);
      report.template print<"   %s\n">(place);
      k += 2;
    } else {
      report.write("\n");
      if (!next.empty()) k += 1;
    }
  }
}

}  // namespace

void reportDifferences(const Record& file1, const Record& file2, const NewNumbering& numbering,
                       int first, int last, OutputFile& report) {
  reportDifferences(file1, file2, numbering, MissingNumbers(numbering), first, last, report);
}

template <typename Report>
void reportDifferences(const Record& file1, const Record& file2, const NewNumbering& numbering,
                       const MissingNumbers& missing, int first, int last, Report& report) {
  report.write("\n");
  const bool individual = file1.kind() == RecordKind::kIndividual;
  EditableRecord lines(file1);
  shortenAndMarkLinks(lines, numbering, missing);

  std::size_t start;
  if (individual) {
    const std::string_view sex = textFrom(lines.line(2), 2);
    report.template print<"%c  %-5s %-30s %s  ">(
        first == 1 || first == 2 ? '*' : ' ', file1.id().c_str(), file1.personName().c_str(), sex);
    if (first == 1) {
      if (::strcasecmp(file1.personName().c_str(), file2.personName().c_str()) == 0) {
        report.write("  << CAPITALIZATION\n");
      } else if (last == 1) {
        report.write("  << NEW SPELLING\n");
      } else {
        report.write("  << DIFFERENT PERSON?\n");
      }
      const std::string_view oldName = textFrom(file2.line(1), 7);
      report.template print<"----- WAS   %s      %s\n">(
          oldName, extractFields(file2, false).birthDate.c_str());
    } else {
      report.template print<"    (first %d - last %d)\n">(first + 1, last + 1);
    }
    if (last == 1) return;
    start = 3;
  } else {
    const char mark = first < 3 ? '*' : ' ';
    const std::string_view husband = textFrom(lines.line(1), 2);
    report.template print<"%c  %-5s  %s   ">(mark, file1.id().c_str(), husband);
    start = 2;
    if (charAt(lines.line(2), 2) == 'W') {
      const std::string_view wife = textFrom(lines.line(2), 2);
      report.template print<"%s">(wife);
      start = 3;
    }
    report.write("\n");
  }
  writeListing(lines, start, first, last, report);
}

template void reportDifferences(const Record&, const Record&, const NewNumbering&,
                                const MissingNumbers&, int, int, OutputFile&);
template void reportDifferences(const Record&, const Record&, const NewNumbering&,
                                const MissingNumbers&, int, int, TextBuffer&);

}  // namespace tolven
