// The dates, years and US states of a loaded record, and two small line helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolven {

class Record;
class TextFinder;

/// What field extraction finds in a record.
struct RecordValues {
  /// The texts after "2 DATE " on the lines right after "1 BIRT", "1 DEAT" and "1 MARR" (a
  /// later event of a kind replaces an earlier one); empty when there is none. Extracted with
  /// places, each is prepared for its year: a double year such as 1779/80 made its later
  /// year, trailing blanks removed, and a missing date a single blank.
  std::string birthDate;
  std::string deathDate;
  std::string marriageDate;
  /// Set only by an extraction with places: 0 no date, 1 a date without a usable year, else
  /// the year (1400 or later).
  int birthYear = 0;
  int deathYear = 0;
  int marriageYear = 0;
  /// Set only by an extraction with places: ">MA>NY", the US states named as the last word of
  /// the record's "2 PLAC" lines, in the order found, at most eight.
  std::string stateCodes;
};

/// The dates of the record and, with places, the years and the state codes.
RecordValues extractFields(const Record& record, bool withPlaces);

/// The birth date of the record as extractFields without places gives it, as a view into the
/// record's lines (valid while the record is loaded). `births` is a finder of "1 BIRT", kept
/// by the caller from record to record: where the record's lines stand in the reader's buffer
/// as the file holds them, the birth lines are found in its bytes, once for many records.
std::string_view birthDateOf(const Record& record, TextFinder& births);

/// Removes trailing blanks and line ends; an empty result becomes one blank. Returns the new
/// length, at least 1.
std::size_t trimTrailing(std::string& text);

/// True when the line holds "1 HUSB", "1 WIFE" or "1 CHIL".
bool isFamilyMemberLine(std::string_view line);

/// The number of a link line such as "1 FAMS @F12@": the first run of digits of the pointer
/// that begins at its eighth character (12 for "@F12@", "@P12@" and "@12@"; 0 when it has
/// none); for a line without its "@" there, the digits from its tenth character on.
std::uint64_t linkNumber(std::string_view line);

/// What a link line points to ("1 FAMS @F12@", "1 HUSB @P12@", "1 CHIL @12I@"): the identifier
/// between the "@" signs that begin at its eighth character, and its number, the first run of
/// digits of the identifier (saturating), as a record's own identifier gives it. A line without
/// its "@" there gives the text from its ninth character on up to an "@", numbered by linkNumber.
struct LinkPointer {
  std::string_view id;
  bool numbered = false;  ///< the identifier holds a digit
  std::uint64_t number = 0;
};
LinkPointer readLinkPointer(std::string_view line);

}  // namespace tolven
