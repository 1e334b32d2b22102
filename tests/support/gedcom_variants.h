// Other ways of writing the same GEDCOM data, as the genealogy programs of today export it: the
// records in another order (shuffled within their kinds, families among the individuals),
// individuals under other identifiers, blank lines between the records, a very long note, and
// UTF-16 text. The metamorphic tests run the program on a pair and on such a variant of it and
// compare what it prints and writes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tolven::testutil {

/// A GEDCOM text cut into its parts; each part keeps its lines with their line ends, so that
/// joinGedcom gives the text back byte for byte.
struct GedcomParts {
  std::string header;  ///< the lines before the first record
  /// A record runs from a level-0 line with an identifier ("0 @I1@ INDI") up to the next
  /// level-0 line; a level-0 line without one ("0 _EVDEF") begins a block of its own.
  std::vector<std::string> records;
  std::string trailer;  ///< from the line "0 TRLR" to the end; empty when there is none
};

GedcomParts splitGedcom(std::string_view text);
std::string joinGedcom(const GedcomParts& parts);

/// The kind of a record by the tag of its first line: INDI, FAM (in any case), or another.
enum class GedcomKind { kIndividual, kFamily, kOther };
GedcomKind kindOf(std::string_view record);

/// The identifier of a record without its "@" signs ("I12"); empty for a block without one.
std::string identifierOf(std::string_view record);

/// The numbers of the records of `kind` in `text` whose identifiers are a kind letter and
/// digits ("@I12@" gives 12).
std::set<long> recordNumbers(std::string_view text, GedcomKind kind);

/// The line end of the first line ("\r\n", "\r" or "\n"; "\n" when there is none).
std::string lineEndOf(std::string_view text);

/// The records of each kind in an order drawn from `seed`, in the places that the records of
/// that kind held: the individuals still stand before the families, but out of number order.
/// With two records of a kind or more, the order always changes.
std::string shuffledWithinKinds(std::string_view text, std::uint64_t seed);

/// The families and other records moved in among the individuals at places drawn from `seed`,
/// each kind keeping its order; the first record stays where it is.
std::string kindsMixed(std::string_view text, std::uint64_t seed);

/// How renamedIndividuals writes the identifier of individual n.
enum class IndividualNames {
  kLetterP,  ///< "@P12@"
  kNumber,   ///< "@12@"
};

/// Every "@I<digits>@" of the text (the individuals' own lines and every link to them) written
/// as `names` says.
std::string renamedIndividuals(std::string_view text, IndividualNames names);

/// The identifier "I<n>" as renamedIndividuals writes it, without its "@" signs.
std::string renamedIndividual(long number, IndividualNames names);

/// An empty line after every record: between the records and before the trailer.
std::string blankLinesBetweenRecords(std::string_view text);

/// A note of `lines` lines ("1 NOTE long note line 1", "2 CONT long note line 2", ...) added
/// at the end of the record whose identifier is `id`; its line `changedLine` (from 1; 0 for
/// none) ends in " changed". The text is returned unchanged when no record has that identifier.
std::string withLongNote(std::string_view text, std::string_view id, int lines, int changedLine);

enum class ByteOrder { kLittleEndian, kBigEndian };

/// UTF-8 text as UTF-16 in `order`, with a byte order mark in front when `mark` is set.
/// Throws std::invalid_argument for bytes that are not UTF-8.
std::string utf16(std::string_view utf8, ByteOrder order, bool mark);

/// The text of a file as UTF-8: a file that begins with a UTF-16 byte order mark, or with
/// "0" in UTF-16 without one, is converted (an unpaired surrogate becomes U+FFFD, an odd last
/// byte is dropped); any other file is returned as it is.
std::string decodedText(std::string_view bytes);

}  // namespace tolven::testutil
