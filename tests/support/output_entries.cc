/*
 * Brings program output into a canonical form, so that texts with the same entries in another
 * order compare equal. The sorting functions split their text with textLines, keep a head in
 * place, group the other lines into entries and pass both to laidOut, which sorts and joins them.
 * Those built on entriesSorted, and lineSet, mask the clock first; gedcomUpToOrder takes its text
 * as it is. blanksSqueezed stands apart and works on single characters.
 */
#include "support/output_entries.h"

#include <algorithm>
#include <regex>

namespace tolven::testutil {

namespace {

const char* const kEntryMark = "~~~~\n";

// Sorts its own copy of the entries, bytewise over the whole entry, so entries with equal first
// lines are ordered by their later ones.
std::string laidOut(const std::vector<std::string>& head, std::vector<std::string> entries) {
  std::sort(entries.begin(), entries.end());
  std::string text;
  for (const std::string& line : head) text += line;
  for (const std::string& entry : entries) text += kEntryMark + entry;
  return text;
}

}  // namespace

std::vector<std::string> textLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(std::string(text.substr(start)) + "\n");
      break;
    }
    lines.emplace_back(text.substr(start, end + 1 - start));
    start = end + 1;
  }
  return lines;
}

std::string clockMasked(std::string_view text) {
  static const std::regex clock(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\n");
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::string(text);
  const std::string first(text.substr(0, end + 1));
  // The pattern includes the newline and must match the whole line, so a date with more text after
  // the year is left in place.
  if (!std::regex_match(first, clock)) return std::string(text);
  return "<clock>\n" + std::string(text.substr(end + 1));
}

std::string entriesSorted(std::string_view text, std::size_t headLines,
                          const std::function<bool(std::string_view line)>& startsEntry) {
  const std::vector<std::string> lines = textLines(clockMasked(text));
  const std::size_t split = std::min(headLines, lines.size());
  const std::vector<std::string> head(lines.begin(), lines.begin() + split);
  std::vector<std::string> entries;
  for (std::size_t k = split; k < lines.size(); ++k) {
    // The test for an empty list comes first: it opens an entry for the first line after the head,
    // whatever that line is, and so back() has an element.
    if (entries.empty() || startsEntry(lines[k])) entries.emplace_back();
    entries.back() += lines[k];
  }
  return laidOut(head, std::move(entries));
}

std::string linesSorted(std::string_view text, std::size_t headLines) {
  return entriesSorted(text, headLines, [](std::string_view) { return true; });
}

std::string lineSet(std::string_view text, std::size_t headLines) {
  const std::vector<std::string> lines = textLines(clockMasked(text));
  const std::size_t split = std::min(headLines, lines.size());
  const std::vector<std::string> head(lines.begin(), lines.begin() + split);
  std::vector<std::string> rest;
  for (std::size_t k = split; k < lines.size(); ++k) {
    if (lines[k] != "\n" && lines[k] != "\r\n") rest.push_back(lines[k]);
  }
  // unique drops only neighbouring duplicates, so the sort must come first: b, a, b becomes a, b,
  // b and then a, b.
  std::sort(rest.begin(), rest.end());
  rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
  return laidOut(head, std::move(rest));
}

std::string comparisonReportUpToOrder(std::string_view report) {
  return entriesSorted(report, 3, [](std::string_view line) {
    return line == "\n" || line.find(" - member of old family ") != std::string_view::npos ||
           line.find(" - needed by the new records") != std::string_view::npos;
  });
}

std::string gedcomUpToOrder(std::string_view ged) {
  const std::vector<std::string> lines = textLines(ged);
  std::vector<std::string> head;
  std::vector<std::string> records;
  std::string trailer;
  for (const std::string& line : lines) {
    // Tested before the record rule, which would otherwise take the trailer for a record and sort
    // it. Once the trailer has begun, all later lines join it.
    if (!trailer.empty() || line.starts_with("0 TRLR")) {
      trailer += line;
    } else if (line.starts_with("0 @") || (!records.empty() && line.starts_with("0 "))) {
      // Before the first "0 @" line, other level-0 lines such as "0 HEAD" stay in the head; after
      // it, each of them opens a record.
      records.push_back(line);
    } else if (!records.empty()) {
      records.back() += line;
    } else {
      head.push_back(line);
    }
  }
  head.push_back("<records>\n");
  std::string text = laidOut(head, std::move(records));
  return text + kEntryMark + trailer;
}

std::string blanksSqueezed(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && !result.empty() && result.back() == ' ') continue;
    result += c;
  }
  return result;
}

}  // namespace tolven::testutil
