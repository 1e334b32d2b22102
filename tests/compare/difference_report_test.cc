/*
 * Pins down, character by character, the block that reportDifferences writes for one record of two
 * GEDCOM files. File 1's record is loaded into slot 0 and, where a pair is compared, file 2's into
 * slot 1; compareLoadedPair gives the range of changed lines, and the range and both slots go to
 * the report, which is read back as text. Where a test sets the numbering, it does so before
 * comparing, because the comparison and the report both use it. The tests of links and event lines
 * load slot 0 only and pass ranges of their own.
 */
#include "compare/difference_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/text.h"
#include "compare/compare_files.h"
#include "engine/loader.h"
#include "testutil/slots_fixture.h"

namespace tolven {
namespace {

using Lines = std::vector<std::string>;

class DifferenceReportTest : public testutil::SlotsFixture {
 protected:
  /// Loads the record `id` of `bytes` into slot 0 (file 1) or slot 1 (file 2).
  GedFileSlot& load(int slotIndex, std::string_view bytes, std::string_view id) {
    return loadNamed(bytes, id, slotIndex);
  }

  /// Loads the pair and gives the range that the comparison finds for it.
  ChangedRange loadPair(const std::string& newer, const std::string& older, std::string_view id) {
    // Both records stay in their slots after the comparison, and block() reads them from there, so
    // it reports on whatever was loaded last.
    load(0, newer, id);
    load(1, older, id);
    // The comparison gets the first new family number but not the list of missing families, so a
    // link to a listed family can carry a marker in the block without widening the range.
    return compareLoadedPair(slot(0).record(), slot(1).record(), ignoreRefnLines,
                             numbering.firstNewFamily);
  }

  /// Writes the block for the range and gives what went into the report.
  std::string block(int first, int last) {
    const std::string path = dir.pathOf("tlv.mm");
    {
      // The path is the same at each call and a test may call this in a loop. An expected text
      // holds one block, so create has to start the file afresh.
      OutputFile report;
      EXPECT_TRUE(report.create(console, path.c_str(), "TLV.MM"));
      reportDifferences(slot(0).record(), slot(1).record(), numbering, first, last, report);
      EXPECT_TRUE(report.close(console));
    }
    return dir.read("tlv.mm");
  }
};

std::string individual(const Lines& body) {
  std::string bytes = "0 HEAD\n0 @I12@ INDI\n";
  for (const std::string& line : body) bytes += line + "\n";
  return bytes + "0 TRLR\n";
}

const Lines kJohn{"1 NAME John /Smith/", "1 SEX M",       "1 BIRT",
                  "2 DATE 12 DEC 1925",  "2 PLAC Boston", "1 FAMS @F3@"};

/// John's head line after its mark and two blanks, up to where the head's tail begins.
const std::string kJohnHead = "I12   John /Smith/" + std::string(19, ' ') + "SEX M  ";

const std::string kFamilyMarker = "  <<================================= NEW FAMILY";
const std::string kChildMarker = "  <<======================= NEW INDIVIDUAL";
const std::string kSpouseMarker = "  <<== NEW INDIVIDUAL";

Lines johnWith(std::size_t k, const std::string& line) {
  Lines body = kJohn;
  body[k] = line;
  return body;
}

struct PairCase {
  const char* name;
  Lines older;  // the body of file 2's I12; file 1 holds kJohn
  // Families from this number on are new: kJohn links to F3, so 10 leaves that link old and 3
  // makes it new.
  RecordNumber firstNewFamily;
  std::vector<RecordNumber> missingFamilies;
  ChangedRange range;
  std::string block;
};

const PairCase kPairCases[] = {
    {"birth date changed",
     johnWith(3, "2 DATE 1925"),
     10,
     {},
     {4, 4},
     "\n   " + kJohnHead + "    (first 5 - last 5)\n*  BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"birth date changed, F3 new",
     johnWith(3, "2 DATE 1925"),
     3,
     {},
     {4, 6},
     "\n   " + kJohnHead + "    (first 5 - last 7)\n*  BIRT  12 DEC 1925    Boston\n*  FAMS  F3" +
         kFamilyMarker + "\n"},
    {"birth date changed, F3 skipped by file 2",
     johnWith(3, "2 DATE 1925"),
     10,
     {3},
     {4, 4},
     "\n   " + kJohnHead + "    (first 5 - last 5)\n*  BIRT  12 DEC 1925    Boston\n   FAMS  F3" +
         kFamilyMarker + "\n"},
    {"birth place changed",
     johnWith(4, "2 PLAC Salem"),
     10,
     {},
     {5, 5},
     "\n   " + kJohnHead + "    (first 6 - last 6)\n*  BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"birth line changed",
     johnWith(2, "1 DEAT"),
     10,
     {},
     {3, 3},
     "\n   " + kJohnHead + "    (first 4 - last 4)\n*  BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"sex changed",
     johnWith(1, "1 SEX F"),
     10,
     {},
     {2, 2},
     "\n*  " + kJohnHead + "    (first 3 - last 3)\n   BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"only the capitalization of the name",
     johnWith(0, "1 NAME John /SMITH/"),
     10,
     {},
     {1, 1},
     "\n*  " + kJohnHead + "  << CAPITALIZATION\n----- WAS   John /SMITH/      12 DEC 1925\n"},
    {"only the spelling of the name",
     johnWith(0, "1 NAME Jon /Smith/"),
     10,
     {},
     {1, 1},
     "\n*  " + kJohnHead + "  << NEW SPELLING\n----- WAS   Jon /Smith/      12 DEC 1925\n"},
    {"name and sex changed",
     {"1 NAME Jack /Brown/", "1 SEX F", "1 BIRT", "2 DATE 12 DEC 1925", "2 PLAC Boston",
      "1 FAMS @F3@"},
     10,
     {},
     {1, 2},
     "\n*  " + kJohnHead +
         "  << DIFFERENT PERSON?\n----- WAS   Jack /Brown/      12 DEC 1925\n"
         "   BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"name and birth date changed",
     {"1 NAME Jack /Brown/", "1 SEX M", "1 BIRT", "2 DATE 1 JAN 1930", "2 PLAC Boston",
      "1 FAMS @F3@"},
     10,
     {},
     {1, 4},
     "\n*  " + kJohnHead +
         "  << DIFFERENT PERSON?\n----- WAS   Jack /Brown/      1 JAN 1930\n"
         "*  BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"capitalization and birth date changed",
     {"1 NAME JOHN /smith/", "1 SEX M", "1 BIRT", "2 DATE 1 JAN 1930", "2 PLAC Boston",
      "1 FAMS @F3@"},
     10,
     {},
     {1, 4},
     "\n*  " + kJohnHead +
         "  << CAPITALIZATION\n----- WAS   JOHN /smith/      1 JAN 1930\n"
         "*  BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
    {"file 2's record is longer",
     {"1 NAME John /Smith/", "1 SEX M", "1 BIRT", "2 DATE 12 DEC 1925", "2 PLAC Boston",
      "1 FAMS @F3@", "1 NOTE gone"},
     10,
     {},
     {7, 7},
     "\n   " + kJohnHead + "    (first 8 - last 8)\n   BIRT  12 DEC 1925    Boston\n   FAMS  F3\n"},
};

TEST_F(DifferenceReportTest, Individuals) {
  for (const PairCase& c : kPairCases) {
    SCOPED_TRACE(c.name);
    setNumbering(20, c.firstNewFamily, {}, c.missingFamilies);
    const ChangedRange range = loadPair(individual(kJohn), individual(c.older), "I12");
    // The block depends on the range, so a wrong range ends the whole test here, and the cases
    // after it do not run.
    ASSERT_EQ(range.first, c.range.first);
    ASSERT_EQ(range.last, c.range.last);
    EXPECT_EQ(block(range.first, range.last), c.block);
  }
}

// The block's texts stand as printf's "%-5s", "%-30s" and "%.*s" lay them out: padded to
// their columns, never cut when longer, and ended at a NUL byte as a C text is.
TEST_F(DifferenceReportTest, TextsLaidOutAsPrintfLaysThemOut) {
  using namespace std::string_literals;
  struct Texts {
    std::string name, date, place, occupation;
  };
  // The second name is longer than its 30 columns. The third row needs the `s` suffix: a string
  // made from a plain literal would end at the \0 and lose the bytes after it.
  const Texts cases[] = {
      {"Jo /Li/", "1 JAN 1900", "Boston", "Smith"},
      {"Maximilian Friedrich Wilhelm /von Hohenlohe/", "ABT 1800", "Salem, Essex, MA", "Clerk"},
      {"Ann\0e /Lee/"s, "AB\0CD"s, "Sa\0lem"s, "Ba\0ker"s},
      {"", "", "", ""},
  };
  for (const Texts& c : cases) {
    SCOPED_TRACE(c.name);
    const Lines newer{"1 NAME " + c.name, "1 SEX M",           "1 BIRT",
                      "2 DATE " + c.date, "2 PLAC " + c.place, "1 OCCU " + c.occupation};
    Lines older = newer;
    // Only the sixth line differs, so the asterisk falls on OCCU alone and the head says 7 for
    // both numbers.
    older[5] = "1 OCCU other";
    const ChangedRange range = loadPair(individual(newer), individual(older), "I12");
    ASSERT_EQ(range.first, 6);
    const std::string occupation = "OCCU " + c.occupation;
    const std::string place = " " + c.place;  // from the seventh character of its line
    // A precision of the full size still stops at a NUL byte, so the date "AB\0CD" is expected as
    // AB. The three blanks before the place and the one it begins with make the four seen between
    // date and place.
    const std::string expected =
        "\n" + strFormat("%c  %-5s %-30s %s  ", ' ', "I12", c.name.c_str(), "SEX M") +
        "    (first 7 - last 7)\n" +
        strFormat("%c  %-5.*s %.*s", ' ', 4, "BIRT", static_cast<int>(c.date.size()),
                  c.date.data()) +
        strFormat("   %.*s\n", static_cast<int>(place.size()), place.data()) +
        strFormat("%c  %.*s\n", '*', static_cast<int>(occupation.size()), occupation.data());
    EXPECT_EQ(block(range.first, range.last), expected);
  }
}

std::string family(const Lines& body) {
  std::string bytes = "0 @I1@ INDI\n0 @F5@ FAM\n";
  for (const std::string& line : body) bytes += line + "\n";
  return bytes + "0 TRLR\n";
}

struct FamilyCase {
  const char* name;
  Lines newer;
  Lines older;
  std::string block;
};

const Lines kCouple{"1 HUSB @I6@", "1 WIFE @I7@", "1 CHIL @I8@",
                    "1 MARR",      "2 DATE 1950", "2 PLAC Boston"};
const Lines kWidow{"1 WIFE @I7@", "1 CHIL @I8@", "1 MARR", "2 DATE 1950"};

const FamilyCase kFamilyCases[] = {
    {"child changed",
     kCouple,
     {"1 HUSB @I6@", "1 WIFE @I7@", "1 CHIL @I9@", "1 MARR", "2 DATE 1950", "2 PLAC Boston"},
     "\n   F5     HUSB  I6   WIFE  I7\n*  CHIL  I8\n   MARR  1950    Boston\n"},
    {"wife changed",
     kCouple,
     {"1 HUSB @I6@", "1 WIFE @I4@", "1 CHIL @I8@", "1 MARR", "2 DATE 1950", "2 PLAC Boston"},
     "\n*  F5     HUSB  I6   WIFE  I7\n   CHIL  I8\n   MARR  1950    Boston\n"},
    {"wife only, marriage date changed",
     kWidow,
     {"1 WIFE @I7@", "1 CHIL @I8@", "1 MARR", "2 DATE 1951"},
     "\n   F5     WIFE  I7   \n   CHIL  I8\n*  MARR  1950\n"},
    {"wife only, child changed",
     kWidow,
     {"1 WIFE @I7@", "1 CHIL @I9@", "1 MARR", "2 DATE 1950"},
     "\n*  F5     WIFE  I7   \n*  CHIL  I8\n   MARR  1950\n"},
};

TEST_F(DifferenceReportTest, Families) {
  for (const FamilyCase& c : kFamilyCases) {
    SCOPED_TRACE(c.name);
    setNumbering(20, 10);
    const ChangedRange range = loadPair(family(c.newer), family(c.older), "F5");
    // Lines are counted from 1, so 0 names no line. The table gives no expected range; the block's
    // asterisks show whether it was right.
    ASSERT_NE(range.first, 0);
    EXPECT_EQ(block(range.first, range.last), c.block);
  }
}

TEST_F(DifferenceReportTest, LinksToNewRecordsAreMarked) {
  // New are individuals from I9 and families from F11 on, and also I6 and F2, which are listed
  // though their numbers are lower. I7, I8 and F10 must stay without a marker.
  setNumbering(9, 11, {6}, {2});
  GedFileSlot& slot =
      load(0, family({"1 HUSB @I6@", "1 WIFE @I7@", "1 CHIL @I8@", "1 CHIL @I9@", "1 CHIL @I10@"}),
           "F5");
  // Asterisk and marker are independent: I8 is in the range but old, I9 is in it and new, I10 is
  // new but outside it.
  EXPECT_EQ(block(3, 4), "\n   F5     HUSB  I6" + kSpouseMarker +
                             "   WIFE  I7\n*  CHIL  I8\n*  CHIL  I9" + kChildMarker +
                             "\n   CHIL  I10" + kChildMarker + "\n");
  // The block is written from a copy of the lines: the loaded record stays as the file has it.
  EXPECT_EQ(recordLines(slot)[1], "1 HUSB @I6@");

  load(0, individual({"1 NAME A /B/", "1 SEX F", "1 FAMC @F2@", "1 FAMS @F10@", "1 FAMS @F11@"}),
       "I12");
  // The name column is 30 wide with one blank after it: "A /B/" has 5 characters, which leaves 25
  // + 1 = 26 blanks before SEX.
  EXPECT_EQ(block(3, 3), "\n   I12   A /B/" + std::string(26, ' ') +
                             "SEX F      (first 4 - last 4)\n" + "*  FAMC  F2" + kFamilyMarker +
                             "\n   FAMS  F10\n   FAMS  F11" + kFamilyMarker + "\n");
}

TEST_F(DifferenceReportTest, EventLines) {
  setNumbering(20, 10);
  // I11, loaded before, had lines where I12 has none: they read as empty.
  const std::string bytes =
      "0 @I11@ INDI\n1 NAME X\n1 SEX F\n1 BIRT\n2 DATE 1900\n2 PLAC Boston\n2 PLAC Salem\n"
      "1 DEAT\n2 DATE 1990\n2 PLAC Salem\n2 PLAC Oslo\n"
      "0 @I12@ INDI\n1 NAME John /Smith/\n1 SEX M\n1 BIRT Y\n1 CHR\n2 DATE 1925\n1 BURI\n"
      "2 PLAC Salem\n1 DEAT\n0 TRLR\n";
  const GedFileSlot& slot = load(0, bytes, "I12");
  // I12 has eight lines below its level-0 line, I11 has ten. If I11's were still there, its ninth,
  // "2 PLAC Salem", would follow I12's closing DEAT and could pass for its place.
  ASSERT_EQ(slot.record().line(10), "");
  // Eight lines become five: name and sex form the head, CHR takes in its date and BURI its place,
  // while "BIRT Y" and DEAT stand alone.
  EXPECT_EQ(block(3, 3), "\n   " + kJohnHead +
                             "    (first 4 - last 4)\n"
                             "*  BIRT Y\n"       // a tag with a value is no event line
                             "   CHR   1925\n"   // a date without a place
                             "   BURI  Salem\n"  // the place stands where the date would
                             "   DEAT  \n");     // the record's last line: nothing after it
}

}  // namespace
}  // namespace tolven
