// A strict check of a GEDCOM file that another genealogy program is to import: the form of
// every line, the nesting of the levels, the header and the trailer, the identifiers and every
// pointer. It is stricter than the importing programs (Gramps takes much of what it finds
// with a warning), so that a file it passes imports without one.
//
// What it requires:
// - Lines: each "level [@id@ ]tag[ value]": a level of digits (no leading zero), one blank,
//   an identifier only on a level-0 line, a tag of letters, digits and "_", and a value only
//   after one blank (an empty one, as in "1 CONC ", is taken, as the programs take it). No
//   empty line and no blank in front of the level. Lines may end in LF, CR LF or CR; a UTF-8
//   byte order mark may stand before the first line.
// - Levels: the first line is at level 0, and each line is at most one level deeper than the
//   line before it.
// - Records: the first line is "0 HEAD" and the last "0 TRLR" (with nothing under it); there
//   is no other header or trailer; every other level-0 line starts a record with an
//   identifier (an extension record such as "0 _EVDEF BIRT" may have none), and no identifier
//   belongs to two records.
// - Pointers: a value that is a pointer ("@S2@"; "@#D...@" is a calendar escape and "@VOID@"
//   the empty pointer of GEDCOM 7) names a record of the file, on any line of any record, the
//   header's "1 SUBM" among them; a pointer under a tag that takes one kind of record (FAMC,
//   CHIL, SOUR, NOTE, ...) names a record of that kind.
// - The header: exactly one "1 CHAR" line with a character set that the importing programs
//   know, and one that says what the bytes are: ASCII has no byte above 127, UTF-8 is valid
//   UTF-8, and a file with a UTF-8 byte order mark says UTF-8. With `requireGedc` (as the
//   GEDCOM 5.5.1 rules ask) also "1 GEDC" with "2 VERS" and "2 FORM" under it.
// Line lengths are not checked: the importing programs take long lines, and the files of
// today's programs have them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolven::testutil {

struct GedcomCheckOptions {
  /// The header must hold "1 GEDC" with "2 VERS" and "2 FORM" under it.
  bool requireGedc = true;
};

/// The faults of the GEDCOM file `bytes`, one text each, in the order of the file: "line 12:
/// ..." for the fault of a line, "file: ..." for one of the whole file. Empty when it passes.
std::vector<std::string> checkGedcom(std::string_view bytes,
                                     const GedcomCheckOptions& options = {});

/// The tags of the lines of `bytes` (each once, in the order they first come); lines without
/// a tag give none.
std::vector<std::string> gedcomTags(std::string_view bytes);

}  // namespace tolven::testutil
