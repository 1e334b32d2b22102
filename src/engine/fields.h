// The dates, years and US states of a loaded record, and two small line helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolven {

struct GedFileSlot;

/// The values that field extraction fills for the record just looked at. One instance serves
/// every slot: each extraction sets the years anew.
struct RecordValues {
  int birthYear = 0;  ///< 0 no date, 1 a date without a usable year, else the year
  int deathYear = 0;
  int marriageYear = 0;
  std::string stateCodes;  ///< ">MA>NY": the US states named by the record's places
};

/// Fills the slot's birth, death and marriage dates from the lines right after "1 BIRT",
/// "1 DEAT" and "1 MARR", and sets the years of `values` to 0. With places it also sets the
/// years and the state codes, and cuts every "2 PLAC" line of the record to "2" in the
/// process.
void extractFields(GedFileSlot& slot, bool withPlaces, RecordValues& values);

/// Removes trailing blanks and line ends; an empty result becomes one blank. Returns the new
/// length, at least 1.
std::size_t trimTrailing(std::string& text);

/// True when the line holds "1 HUSB", "1 WIFE" or "1 CHIL".
bool isFamilyMemberLine(std::string_view line);

/// The number of a link line such as "1 FAMS @F12@": the digits from its tenth character on.
std::uint64_t linkNumber(std::string_view line);

}  // namespace tolven
