/*
 * Checks the scan that findNewNumbers makes of file 2 before new records are numbered: it must
 * give one above the highest individual and family number in use, plus the unused numbers below
 * each. Each test builds a small GEDCOM text, usually from a list of identifiers, opens it rewound
 * in slot 1, runs the scan, then reads the results from the fixture's shared `numbering` and the
 * messages from its scripted console. A result of 0 means the numbers were found, 1 that the scan
 * ended without them. Tests that loop replace the console on each pass, so that its output and
 * poll count start afresh.
 */
#include "compare/new_numbering.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loader.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

using Numbers = std::vector<RecordNumber>;

class NewNumberingTest : public testutil::SlotsFixture {
 protected:
  /// Opens `bytes` as file 2 (slot 1) and rewinds it, as every command does first.
  GedFileSlot& openFile2(const std::string& bytes) { return openRewound(bytes, 1); }
};

/// A file with a record for each identifier ("I1", "F3", "S4", "R9", "N20"), in that order.
std::string fileOf(const std::vector<std::string>& ids) {
  std::string bytes = "0 HEAD\n1 SOUR X\n";
  for (const std::string& id : ids) {
    // Only the first letter picks the kind of record; a letter without a case of its own becomes a
    // source, so "S4" gives "0 @S4@ SOUR".
    switch (id[0]) {
      case 'I':
        bytes += "0 @" + id + "@ INDI\n1 NAME A /B/\n";
        break;
      case 'F':
        // The pointer to I1 is written even when the list has no I1. The case starting at I4
        // relies on this: 1 must still be reported missing, as a pointer does not make a number
        // used.
        bytes += "0 @" + id + "@ FAM\n1 CHIL @I1@\n";
        break;
      case 'R':
        bytes += "0 @" + id + "@ REPO\n1 NAME Archive\n";
        break;
      case 'N':
        bytes += "0 @" + id + "@ NOTE\n1 CONT text\n";
        break;
      default:
        bytes += "0 @" + id + "@ SOUR\n1 TITL Parish register\n";
        break;
    }
  }
  return bytes + "0 TRLR\n";
}

const std::string kFinding = "   Finding new individual & family numbers\n";

// Both missing lists are in ascending order whatever the order of `ids`, because the vectors are
// compared element by element.
struct ScanCase {
  const char* name;
  std::vector<std::string> ids;
  RecordNumber firstNewIndividual;
  RecordNumber firstNewFamily;
  Numbers missingIndividuals;
  Numbers missingFamilies;
};

// In the first case the highest individual is 6, so new ones start at 7, and 3 and 4 are unused;
// the highest family is 3, so new ones start at 4, and 2 is unused.
const ScanCase kScanCases[] = {
    {"skipped numbers", {"I1", "I2", "I5", "I6", "F1", "F3"}, 7, 4, {3, 4}, {2}},
    {"first individual I1, then I3", {"I1", "I3", "F1"}, 4, 2, {2}, {}},
    {"numbers below the first are not missing", {"I4", "I5", "F2", "F3"}, 6, 4, {1, 2, 3}, {1}},
    {"other records are passed over",
     {"I1", "I2", "F1", "F2", "S4", "R9", "N20", "F4", "S30"},
     3,
     5,
     {},
     {3}},
    {"a source between the individuals", {"I1", "S2", "I3", "F1"}, 4, 2, {2}, {}},
    // Out of order: one above the highest number, every number below it that is not used.
    {"individuals out of order", {"I5", "I2", "I1", "F3", "F1"}, 6, 4, {3, 4}, {2}},
    {"families among the individuals", {"I1", "F2", "I4", "F1", "I2"}, 5, 3, {3}, {}},
    {"the highest individual first", {"I9", "I1", "I2", "F1"}, 10, 2, {3, 4, 5, 6, 7, 8}, {}},
};

TEST_F(NewNumberingTest, FindsTheFirstNewNumbersAndTheSkippedOnes) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(c.name);
    console = ScriptedConsole();
    // What an earlier scan left is forgotten.
    numbering.missingIndividuals = {99};
    // Neither 99 nor 98 is in any expected list, so a leftover entry would make the comparison
    // fail.
    numbering.missingFamilies = {98};
    GedFileSlot& file2 = openFile2(fileOf(c.ids));

    ASSERT_EQ(findNewNumbers(console, slot(1), numbering), 0);
    EXPECT_EQ(numbering.firstNewIndividual, c.firstNewIndividual);
    EXPECT_EQ(numbering.firstNewFamily, c.firstNewFamily);
    EXPECT_EQ(numbering.missingIndividuals, c.missingIndividuals);
    EXPECT_EQ(numbering.missingFamilies, c.missingFamilies);
    EXPECT_EQ(console.output(),
              kFinding + "   New individuals start at I" + std::to_string(c.firstNewIndividual) +
                  "\n   New families    start at F" + std::to_string(c.firstNewFamily) + "\n");
    // File 2 is left at its first individual.
    EXPECT_EQ(file2.currentLine(), "0 @" + c.ids[0] + "@ INDI");
    // Loading comes after the check of the current line, and shows that a record can be read whole
    // from where the scan left the file. Every case lists an individual first, so `ids[0]` is that
    // record.
    ASSERT_FALSE(load(file2));
    EXPECT_EQ(file2.record().id(), c.ids[0]);
  }
}

// The second list ends in other records, which must not pass for families. The exact output also
// shows that no starting numbers are announced.
TEST_F(NewNumberingTest, FileWithoutFamiliesStopsTheComparison) {
  for (const std::vector<std::string>& ids :
       {std::vector<std::string>{"I1", "I2"}, std::vector<std::string>{"I1", "S1", "N2"}}) {
    SCOPED_TRACE(ids.back());
    console = ScriptedConsole();
    openFile2(fileOf(ids));
    EXPECT_EQ(findNewNumbers(console, slot(1), numbering), 1);
    EXPECT_EQ(console.output(), kFinding +
                                    "\nUnexpected End-of-File found in file OLD.GED\n"
                                    "We found the EOF before finding the families\n");
  }
}

TEST_F(NewNumberingTest, ListsHoldAtMost998Numbers) {
  openFile2(fileOf({"I1", "I1001", "I1003", "I70000", "F1", "F2000"}));
  ASSERT_EQ(findNewNumbers(console, slot(1), numbering), 0);
  Numbers first998;
  // 2 to 999 makes 998 numbers. The individuals' gaps go on with 1000 and 1002, and the families'
  // with 1000 to 1999, but the list is full by then; the first new numbers still come from the
  // highest ones, 70000 and 2000.
  for (RecordNumber n = 2; n < 1000; ++n) first998.push_back(n);
  EXPECT_EQ(numbering.missingIndividuals, first998);
  EXPECT_EQ(numbering.missingFamilies, first998);
  EXPECT_EQ(numbering.firstNewIndividual, 70001u);
  EXPECT_EQ(numbering.firstNewFamily, 2001u);
}

// With the highest numbers met first, the full list must still hold the lowest 998 gaps, just as
// for the file in order.
TEST_F(NewNumberingTest, ListsHoldAtMost998NumbersOutOfOrderToo) {
  openFile2(fileOf({"I70000", "I1003", "I1", "I1001", "F2000", "F1"}));
  ASSERT_EQ(findNewNumbers(console, slot(1), numbering), 0);
  Numbers first998;
  for (RecordNumber n = 2; n < 1000; ++n) first998.push_back(n);
  EXPECT_EQ(numbering.missingIndividuals, first998);
  EXPECT_EQ(numbering.missingFamilies, first998);
  EXPECT_EQ(numbering.firstNewIndividual, 70001u);
  EXPECT_EQ(numbering.firstNewFamily, 2001u);
}

// Records before the first individual count as well: the families of a file that puts them
// first, and the files whose only families stand there.
TEST_F(NewNumberingTest, RecordsBeforeTheFirstIndividualCount) {
  for (const std::vector<std::string>& ids :
       {std::vector<std::string>{"F7", "S1", "I1", "I2", "F1"},
        std::vector<std::string>{"F7", "F2", "I1", "I2"}}) {
    // The lists have five and four entries, so the size tells which one failed.
    SCOPED_TRACE(ids.size());
    console = ScriptedConsole();
    GedFileSlot& file2 = openFile2(fileOf(ids));
    ASSERT_EQ(findNewNumbers(console, slot(1), numbering), 0);
    EXPECT_EQ(numbering.firstNewIndividual, 3u);
    EXPECT_EQ(numbering.firstNewFamily, 8u);
    EXPECT_EQ(file2.currentLine(), "0 @I1@ INDI") << "left at the first individual";
  }
}

// A number that file 2 gives to two records of one kind is said once, during the scan.
TEST_F(NewNumberingTest, ANumberTwiceIsSaidOnce) {
  // I1 stands there three times and still gets one message. Repeats leave the highest numbers
  // alone, so the next ones are I3 and F2; the source is reported too, though sources get no new
  // numbers here.
  openFile2(fileOf({"I1", "I2", "I1", "I1", "F1", "F1", "S1", "S1"}));
  ASSERT_EQ(findNewNumbers(console, slot(1), numbering), 0);
  EXPECT_EQ(console.output(), kFinding +
                                  "I1 occurs twice in OLD.GED; only the first is compared\n"
                                  "F1 occurs twice in OLD.GED; only the first is compared\n"
                                  "S1 occurs twice in OLD.GED; only the first is compared\n"
                                  "   New individuals start at I3\n"
                                  "   New families    start at F2\n");
}

TEST_F(NewNumberingTest, EscStopsTheScan) {
  // Poll 1 is the very first check and poll 4 falls inside the nine-line file, so the scan must
  // stop both at once and midway.
  for (long poll : {1L, 4L}) {
    SCOPED_TRACE(poll);
    console = ScriptedConsole();
    openFile2(fileOf({"I1", "I2", "F1"}));
    console.pressKeyAtPoll(poll, kEscKey);
    EXPECT_EQ(findNewNumbers(console, slot(1), numbering), 1);
    EXPECT_EQ(console.output(), kFinding + "Run interupted\n");
    EXPECT_EQ(console.polls(), poll) << "one check per line until the key";
  }
}

}  // namespace
}  // namespace tolven

namespace tolven {
namespace {

TEST_F(NewNumberingTest, LastLineWithoutLineEndIsLookedAt) {
  // No trailer and no final line end: the last family still counts.
  openFile2("0 HEAD\n0 @I1@ INDI\n0 @I2@ INDI\n0 @F1@ FAM\n1 HUSB @I1@\n0 @F3@ FAM");
  // F1 alone would already give 0, so the proof lies in the numbers: were the F3 line lost, the
  // first new family would be 2 and none would be missing.
  EXPECT_EQ(findNewNumbers(console, slot(1), numbering), 0);
  EXPECT_EQ(numbering.firstNewIndividual, 3u);
  EXPECT_EQ(numbering.firstNewFamily, 4u);
  EXPECT_EQ(numbering.missingFamilies, Numbers({2}));
}

}  // namespace
}  // namespace tolven
