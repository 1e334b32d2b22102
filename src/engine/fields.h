// The dates, years and US states of a loaded record, and two small line helpers.
#pragma once

#include <string>
#include <string_view>

namespace tolven {

struct Session;
struct GedFileSlot;

/// Fills the slot's birth, death and marriage dates from the lines right after "1 BIRT",
/// "1 DEAT" and "1 MARR". With places it also sets the years and the state codes of the
/// session, and cuts every "2 PLAC" line of the record to "2" in the process.
void extractFields(Session& session, GedFileSlot& slot, bool withPlaces);

/// Removes trailing blanks and line ends; an empty result becomes one blank. Returns the new
/// length, at least 1.
std::size_t trimTrailing(std::string& text);

/// True when the line holds "1 HUSB", "1 WIFE" or "1 CHIL".
bool isFamilyMemberLine(std::string_view line);

}  // namespace tolven
