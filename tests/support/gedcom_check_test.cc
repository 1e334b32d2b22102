// The strict GEDCOM check that the import tests run over the program's outputs: a table of
// small files, good and bad, each with the findings it must give, line by line.
#include "support/gedcom_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolven::testutil {
namespace {

using Findings = std::vector<std::string>;

const std::string kHead =
    "0 HEAD\n"
    "1 GEDC\n"
    "2 VERS 5.5.1\n"
    "2 FORM LINEAGE-LINKED\n"
    "1 CHAR UTF-8\n";

// A good file: the header above, then `body` and the trailer.
std::string file(const std::string& body) {
  // A body that is not empty has to end in a line end, or the trailer would run on in its last
  // line and no longer be a line of its own.
  return kHead + body + "0 TRLR\n";
}

// Correct records that use the forms a strict check could easily refuse: a calendar escape in
// front of a date, an "@" inside an e-mail address, tags with "_", a CONC with an empty value, a
// NOTE record with text on its level-0 line, and an extension record without an identifier. Each
// pointer has its record here, and FAMS @F1@, SOUR @S1@ and REPO @R1@ stand before the records
// they name, so a check that knew only the lines read so far would fail on them.
const std::string kFamily =
    "0 @I1@ INDI\n"
    "1 NAME Ann /Lee/\n"
    "1 FAMS @F1@\n"
    "1 BIRT\n"
    "2 DATE @#DJULIAN@ 1 JAN 1700\n"
    "2 SOUR @S1@\n"
    "3 PAGE 12\n"
    "1 EMAIL ann@lee.example\n"
    "1 _FSFTID KWQ7-XYZ\n"
    "0 @F1@ FAM\n"
    "1 WIFE @I1@\n"
    "1 NOTE @N1@\n"
    "0 @S1@ SOUR\n"
    "1 TITL Parish register\n"
    "1 REPO @R1@\n"
    "0 @R1@ REPO\n"
    "1 NAME Archive\n"
    "0 @N1@ NOTE Married twice\n"
    "1 CONC \n"
    "0 _EVDEF BIRT\n"
    "1 TYPE P\n";

// One row of the table. The rows are filled in by position, so a new field belongs at the end and
// needs a default, or the existing rows stop fitting.
struct Case {
  const char* name;
  std::string bytes;
  // The complete list in the order of the check's output; an empty list means that the file must
  // pass.
  Findings findings;
  // Last and with a default, so that only the rows that switch off the demand for GEDC have to
  // write it.
  GedcomCheckOptions options = {};
};

const Case kCases[] = {
    {"good", file(kFamily), {}},
    {"good with CR LF, a mark and no last line end",
     "\xEF\xBB\xBF"
     "0 HEAD\r\n1 GEDC\r\n2 VERS 5.5.1\r\n2 FORM LINEAGE-LINKED\r\n"
     "1 CHAR UTF-8\r\n0 @I1@ INDI\r\n1 NAME \xC3\x85sa /Lee/\r\n0 TRLR",
     {}},
    {"header without GEDC where none is asked for",
     "0 HEAD\n1 CHAR ANSEL\n0 TRLR\n",
     {},
     {.requireGedc = false}},
    {"no header", "0 @I1@ INDI\n0 TRLR\n", {"file: it does not begin with \"0 HEAD\""}},
    {"header not first, and a second one",
     "0 @I1@ INDI\n" + kHead + kHead + "0 TRLR\n",
     {"file: it does not begin with \"0 HEAD\"", "line 2: a header that is not the first record",
      "line 7: a second header"}},
    {"no trailer, and a line after a trailer",
     kHead + "0 TRLR\n0 @I1@ INDI\n",
     {"file: the last line is not \"0 TRLR\"", "line 7: a line after the trailer"}},
    {"no trailer at all", kHead, {"file: no trailer \"0 TRLR\""}},
    {"a trailer with lines under it",
     kHead + "0 TRLR\n1 NOTE x\n",
     {"file: the last line is not \"0 TRLR\"", "line 7: a line after the trailer"}},
    {"line forms",
     file("0 @I1@ INDI\n"
          "\n"
          " 1 NAME Ann\n"
          "NAME Ann\n"
          "01 SEX F\n"
          "1  SEX F\n"
          "1 SEX\tF\n"
          "1 @X1@ NOTE x\n"
          "1\n"
          "0 @I2 INDI\n"
          "0 INDI\n"),
     {"line 7: an empty line", "line 8: a blank before the level", "line 9: no level",
      "line 10: a level with a leading zero", "line 11: no tag",
      "line 12: a tag with a character other than a letter, digit or \"_\"",
      "line 13: an identifier on a line below level 0", "line 14: no blank after the level",
      "line 15: an identifier without its closing \"@\"",
      "line 16: a record without an identifier"}},
    {"levels",
     "1 HEAD\n" + file("0 @I1@ INDI\n1 BIRT\n3 DATE 1900\n2 DATE 1900\n4 NOTE x\n"),
     {"file: it does not begin with \"0 HEAD\"", "line 1: the first line is not at level 0",
      "line 2: a header that is not the first record", "line 9: level 3 after level 1",
      "line 11: level 4 after level 2"}},
    {"pointers",
     file("0 @I1@ INDI\n"
          "1 FAMC @F9@\n"
          "1 FAMS @I1@\n"
          "2 SOUR @S1@\n"
          "1 NOTE @N1@\n"
          "1 ASSO @VOID@\n"
          "1 _LINK @I2@\n"
          "0 @S1@ NOTE\n"
          "0 @I1@ INDI\n"),
     {"line 7: @F9@ names no record of the file",
      "line 8: FAMS @I1@ names a INDI record, not a FAM record",
      "line 9: SOUR @S1@ names a NOTE record, not a SOUR record",
      "line 10: @N1@ names no record of the file", "line 12: @I2@ names no record of the file",
      "line 14: @I1@ is defined a second time"}},
    {"the header's submitter",
     "0 HEAD\n1 SUBM @U1@\n1 GEDC\n2 VERS 5.5.1\n2 FORM LINEAGE-LINKED\n1 CHAR ASCII\n0 TRLR\n",
     {"line 2: @U1@ names no record of the file"}},
    {"no CHAR, no GEDC",
     "0 HEAD\n1 SOUR X\n0 TRLR\n",
     {"file: the header has no \"1 CHAR\" line", "file: the header has no \"1 GEDC\" line"}},
    {"GEDC without VERS and FORM, CHAR twice",
     "0 HEAD\n1 GEDC\n1 VERS 5.5.1\n1 CHAR ASCII\n1 CHAR UTF-8\n1 FORM LINEAGE-LINKED\n0 TRLR\n",
     {"line 2: GEDC without \"2 VERS\" under it", "line 2: GEDC without \"2 FORM\" under it",
      "line 5: a second \"1 CHAR\" line in the header"}},
    {"a character set the programs do not know",
     "0 HEAD\n1 CHAR ISO8859-1\n0 TRLR\n",
     {"line 2: CHAR ISO8859-1 is not a character set the programs know"},
     {.requireGedc = false}},
    {"8-bit bytes under CHAR ASCII",
     "0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME \xC3\x85sa\n0 TRLR\n",
     {"line 4: a byte above 127 under CHAR ASCII"},
     {.requireGedc = false}},
    {"cp1252 bytes under CHAR UTF-8",
     "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME \xC5sa\n1 NOTE \xE2\x82\n0 TRLR\n",
     {"line 4: bytes that are not UTF-8 under CHAR UTF-8"},
     {.requireGedc = false}},
    {"a UTF-8 mark under another CHAR",
     "\xEF\xBB\xBF"
     "0 HEAD\n1 CHAR ANSEL\n0 TRLR\n",
     {"line 2: CHAR ANSEL in a file with a UTF-8 byte order mark"},
     {.requireGedc = false}},
    {"CHAR UNICODE over 8-bit text",
     "0 HEAD\n1 CHAR UNICODE\n0 TRLR\n",
     {"line 2: CHAR UNICODE in a file of 8-bit text"},
     {.requireGedc = false}},
    {"a CHAR line deeper in the header does not count",
     "0 HEAD\n1 SOUR X\n2 CHAR ASCII\n0 TRLR\n",
     {"file: the header has no \"1 CHAR\" line"},
     {.requireGedc = false}},
};

TEST(GedcomCheckTest, GivesTheFindingsOfEachFile) {
  for (const Case& c : kCases) {
    // Whole lists are compared, so a missing finding, an extra one or another order fails the row.
    // EXPECT_EQ lets the loop go on after a failure, and the name tells which row it was.
    EXPECT_EQ(checkGedcom(c.bytes, c.options), c.findings) << c.name;
  }
}

TEST(GedcomCheckTest, ListsTheTagsOfAFileOnceEach) {
  // The first five tags come from kHead and TRLR from file(). The second NAME adds nothing, and
  // "broken line" has no level and so gives no tag.
  const std::vector<std::string> expected = {"HEAD", "GEDC", "VERS",    "FORM", "CHAR",
                                             "INDI", "NAME", "_FSFTID", "TRLR"};
  EXPECT_EQ(gedcomTags(file("0 @I1@ INDI\n1 NAME A\n1 _FSFTID K\n1 NAME B\nbroken line\n")),
            expected);
}

}  // namespace
}  // namespace tolven::testutil
