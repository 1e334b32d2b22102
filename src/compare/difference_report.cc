#include "compare/difference_report.h"

#include <strings.h>

#include "engine/fields.h"
#include "engine/loader.h"
#include "shell/output_file.h"
#include "shell/session.h"

namespace tolven {

namespace {

constexpr std::string_view kNewFamilyMarker = "  <<================================= NEW FAMILY";
constexpr std::string_view kNewChildMarker = "  <<======================= NEW INDIVIDUAL";
constexpr std::string_view kNewSpouseMarker = "  <<== NEW INDIVIDUAL";

// A line is an event line when its whole text occurs in this list.
constexpr std::string_view kEventList = "1 BAPL 1 ENDL 1 BURI 1 MARR 1 BIRT 1 CHR  1 DEAT";

bool isEventLine(std::string_view line) {
  return contains(kEventList, line);
}

RecordNumber linkNumber(std::string_view line) {
  return readDigits(fromChar(line, 10));
}

// "1 FAMS @F12@" becomes "1 FAMS  F12"; links to records that file 2 lacks get their marker.
void shortenAndMarkLinks(RecordBuffer& cells, const NewNumbering& numbering) {
  for (std::size_t k = 1; k < cells.cells.size() && !cells[k].empty(); ++k) {
    std::string& line = cells[k];
    if (charAt(line, 7) == '@') {
      line[7] = ' ';
      const std::size_t at = line.find('@');
      if (at != std::string::npos) line.resize(at);
    }
    if (beginsWith(line, "1 FAM")) {
      const RecordNumber n = linkNumber(line);
      if (NewNumbering::inList(numbering.missingFamilies, n) || n >= numbering.firstNewFamily) {
        line += kNewFamilyMarker;
      }
    } else if (isFamilyMemberLine(line)) {
      const RecordNumber n = linkNumber(line);
      if (NewNumbering::inList(numbering.missingIndividuals, n) ||
          n >= numbering.firstNewIndividual) {
        line += charAt(line, 2) == 'C' ? kNewChildMarker : kNewSpouseMarker;
      }
    }
  }
}

// One output line per GEDCOM line from `start` on, or per event with its date and place.
void writeListing(const RecordBuffer& cells, std::size_t start, int first, int last,
                  OutputFile& report) {
  auto inRange = [&](std::size_t k) {
    return static_cast<long>(k) >= first && static_cast<long>(k) <= last;
  };
  const std::size_t limit = std::min<std::size_t>(kMaxRecordLines, cells.cells.size() - 1);
  for (std::size_t k = start; k < limit && !cells[k].empty(); ++k) {
    const std::string& line = cells[k];
    char mark = inRange(k) ? '*' : ' ';
    if (!isEventLine(line)) {
      report.print("%c  %s\n", mark, std::string(fromChar(line, 3)).c_str());
      continue;
    }
    // Only lines of the record are looked at: the cells after its end hold old lines.
    const std::string_view next = cells.at(k + 1);
    const std::string_view after = next.empty() ? std::string_view() : cells.at(k + 2);
    const bool withPlace = beginsWith(after, "2");
    if (inRange(k + 1) || (withPlace && inRange(k + 2))) mark = '*';
    report.print("%c  %-5s %s", mark, std::string(fromChar(line, 3)).c_str(),
                 std::string(fromChar(next, 8)).c_str());
    if (withPlace) {
      report.print("   %s\n", std::string(fromChar(after, 7)).c_str());
      k += 2;
    } else {
      report.write("\n");
      if (!next.empty()) k += 1;
    }
  }
}

}  // namespace

void reportDifferences(Session& session, int first, int last, OutputFile& report) {
  GedFileSlot& file1 = session.slot(0);
  GedFileSlot& file2 = session.slot(1);
  RecordBuffer& cells = file1.cells;

  report.write("\n");
  const bool individual = charAt(cells[0], 3) == 'I';
  shortenAndMarkLinks(cells, session.numbering);

  std::size_t start;
  if (individual) {
    const char mark = first == 1 || first == 2 ? '*' : ' ';
    report.print("%c  %-5s %-30s %s  ", mark, file1.recordId.c_str(), file1.personName.c_str(),
                 std::string(fromChar(cells.recordLine(2), 3)).c_str());
    if (first == 1) {
      if (::strcasecmp(file1.personName.c_str(), file2.personName.c_str()) == 0) {
        report.write("  << CAPITALIZATION\n");
      } else if (last == 1) {
        report.write("  << NEW SPELLING\n");
      } else {
        report.write("  << DIFFERENT PERSON?\n");
      }
      extractFields(session, file2, false);
      report.print("----- WAS   %s      %s\n",
                   std::string(fromChar(file2.cells.recordLine(1), 8)).c_str(),
                   file2.birthDate.c_str());
    } else {
      report.print("    (first %d - last %d)\n", first + 1, last + 1);
    }
    if (last == 1) return;
    start = 3;
  } else {
    const char mark = first < 3 ? '*' : ' ';
    report.print("%c  %-5s  %s   ", mark, file1.recordId.c_str(),
                 std::string(fromChar(cells.recordLine(1), 3)).c_str());
    start = 2;
    if (charAt(cells.recordLine(2), 2) == 'W') {
      report.print("%s", std::string(fromChar(cells.recordLine(2), 3)).c_str());
      start = 3;
    }
    report.write("\n");
  }
  writeListing(cells, start, first, last, report);
}

}  // namespace tolven
