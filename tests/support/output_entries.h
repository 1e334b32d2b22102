// The outputs of the program laid out for a comparison up to the order of their entries: a
// file whose records come in another order gives the same head, the same entries and the same
// records, in another order. Each function keeps the head of its text in order, masks the
// start-up clock where the text begins with it, and lists the entries sorted, each one set off
// by a line "~~~~", so that a failed comparison shows readably what differs.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::testutil {

/// The lines of `text`, each with its "\n" (a last line without one gets it).
std::vector<std::string> textLines(std::string_view text);

/// `text` with its first line replaced by "<clock>" when that line is the clock of the
/// program's start ("Www Mmm dd hh:mm:ss yyyy"), as the first line of "tlv.mm" and "tlv.err".
std::string clockMasked(std::string_view text);

/// The first `headLines` lines, then the entries sorted; an entry begins at each later line
/// for which `startsEntry` holds (and at the first line after the head) and runs up to the
/// next one.
std::string entriesSorted(std::string_view text, std::size_t headLines,
                          const std::function<bool(std::string_view line)>& startsEntry);

/// The first `headLines` lines, then every later line as an entry.
std::string linesSorted(std::string_view text, std::size_t headLines);

/// The first `headLines` lines, then the other lines that are not empty, each once, sorted.
std::string lineSet(std::string_view text, std::size_t headLines);

/// "tlv.mm" of the comparison: its head (the clock, the first new numbers, an empty line),
/// then its entries: each runs from an empty line to the next one, and each "member of old
/// family" line is one of its own (it follows whatever entry the walk wrote before it), as is
/// each "needed by the new records" line (they follow file 1's order).
std::string comparisonReportUpToOrder(std::string_view report);

/// A GEDCOM output file: the lines before its first record and its trailer kept, its records
/// (each from a level-0 line to the next) sorted.
std::string gedcomUpToOrder(std::string_view ged);

/// Every run of blanks made one blank: for identifiers of another length in padded columns.
std::string blanksSqueezed(std::string_view text);

}  // namespace tolven::testutil
