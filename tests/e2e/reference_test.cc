// The N command of the real program: file 2's individuals looked up in file 1 by their
// reference numbers, with the findings on the screen and in "tlv.mm".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

// The same head is expected above reports with findings and without, so the words "is a subset of"
// are a fixed heading and not a verdict. File 2 is named first, file 1 second.
const std::string kReportHead =
    "   Compare by Reference Number\n"
    "OLD.GED   is a subset of   NEW.GED\n"
    "\n";
// Expected on the screen ahead of each outcome of a comparison, even when the report cannot be
// opened, so the program has to print it before it opens "tlv.mm".
const std::string kStart = "\nCompare by reference number\n";

// An individual with a reference number and a family link.
std::string person(const std::string& id, const std::string& name, const std::string& refn,
                   const std::string& link) {
  // The order of the lines matters: the reference number is the fourth line and the family link
  // the fifth, and the line numbers in the expected mis-compares below are counted from it.
  return record({"0 @" + id + "@ INDI", "1 NAME " + name, "1 SEX M", "1 REFN " + refn, link});
}

// Anders, Carl and Erik with the reference numbers 101 to 103, numbered by file 1's database.
const std::string kNewGed = gedFile({
    person("I1", "Anders /Berg/", "101", "1 FAMS @F1@"),
    person("I2", "Carl /Berg/", "102", "1 FAMC @F1@"),
    person("I3", "Erik /Berg/", "103", "1 FAMC @F1@"),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@", "1 CHIL @I3@"}),
});

// File 2 numbers the same people and their family in its own way, in any order of its own.
TEST(ReferenceCompareTest, SubsetInAnyOrderGivesOnlyTheHead) {
  struct Case {
    const char* name;
    std::string oldGed;
  };
  // The IDs and family links differ from those in file 1 (Anders is I5 with F7 in the first case,
  // I1 with F1 there), yet no mis-compare is expected, so such IDs must not count as differences.
  // The family records lack file 1's CHIL lines, which must stay unreported as well.
  const Case cases[] = {
      {"the same order", gedFile({person("I5", "Anders /Berg/", "101", "1 FAMS @F7@"),
                                  person("I6", "Carl /Berg/", "102", "1 FAMC @F7@"),
                                  person("I8", "Erik /Berg/", "103", "1 FAMC @F7@"),
                                  record({"0 @F7@ FAM", "1 HUSB @I5@"})})},
      {"another order", gedFile({person("I1", "Erik /Berg/", "103", "1 FAMC @F2@"),
                                 person("I2", "Anders /Berg/", "101", "1 FAMS @F2@"),
                                 person("I3", "Carl /Berg/", "102", "1 FAMC @F2@"),
                                 record({"0 @F2@ FAM", "1 HUSB @I2@"})})},
      {"numbers going down", gedFile({person("I9", "Carl /Berg/", "102", "1 FAMC @F2@"),
                                      person("I4", "Anders /Berg/", "101", "1 FAMS @F2@"),
                                      person("I7", "Erik /Berg/", "103", "1 FAMC @F2@"),
                                      record({"0 @F2@ FAM", "1 HUSB @I4@"})})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult result = runOnPair(dir, kNewGed, c.oldGed, "N\n");
    // Without a finding, the screen has neither the line that points to the report nor any count.
    EXPECT_EQ(firstCommandScreen(result.output), kStart);
    // The report is written even then, with its head alone.
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), kReportHead);
  }
}

// A single file 2 brings out the three kinds of finding at once. They are expected in the order of
// file 2's individuals, and a finding must not stop the run: Carl and Erik, who come after them,
// are still looked up and add nothing. Erik's link to F8, a family that file 2 does not hold, is
// no finding either.
TEST(ReferenceCompareTest, FindingsAndTheirCounts) {
  const std::string oldGed = gedFile({
      // One line more than Anders of file 1: the fourth lines differ.
      record({"0 @I1@ INDI", "1 NAME Anders /Berg/", "1 SEX M", "1 OCCU Farmer", "1 REFN 101",
              "1 FAMS @F7@"}),
      record({"0 @I2@ INDI", "1 NAME Brita /Berg/", "1 SEX F"}),
      person("I3", "Dora /Holm/", "999", "1 FAMS @F8@"),
      person("I4", "Carl /Berg/", "102", "1 FAMC @F7@"),
      person("I5", "Erik /Berg/", "103", "1 FAMC @F8@"),
      record({"0 @F7@ FAM", "1 HUSB @I1@"}),
  });
  // The fourth line is "1 REFN 101" in file 1 and "1 OCCU Farmer" in file 2. Only this first
  // difference is reported, although the fifth lines differ too, since the extra line shifts the
  // rest.
  const std::string misCompare = "101 - I1    Line   4   NEW.GED   !=   I1    OLD.GED\n";
  const std::string noRefn = "I2    - " + padded("Brita /Berg/", 35) + " - No reference number\n";
  const std::string notFound = "I3    - " + padded("Dora /Holm/", 35) + " - Not found in NEW.GED\n";
  const std::string findings = misCompare + noRefn + notFound;

  TempDir dir;
  const RunResult result = runOnPair(dir, kNewGed, oldGed, "N\n");
  // The findings go to both the screen and the report, but the pointer to the report and the
  // counts belong to the screen only, as the check of "tlv.mm" below shows.
  EXPECT_EQ(firstCommandScreen(result.output), kStart + findings +
                                                   "\nDifferences are listed in file TLV.MM\n"
                                                   "       1 mis-compares\n"
                                                   "       1 reference numbers missing\n"
                                                   "       1 not found in NEW.GED\n");
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), kReportHead + findings);
}

// Individuals among the families (as Ancestris writes them), or after them, in either file:
// every individual is compared, wherever it stands, and only individuals are.
TEST(ReferenceCompareTest, IndividualsAmongTheFamilies) {
  const std::string anders = person("I5", "Anders /Berg/", "101", "1 FAMS @F7@");
  const std::string carl = person("I6", "Carl /Berg/", "102", "1 FAMC @F7@");
  // One line more than Erik of file 1: the fifth lines differ.
  const std::string erik = record({"0 @I8@ INDI", "1 NAME Erik /Berg/", "1 SEX M", "1 REFN 103",
                                   "1 OCCU Smith", "1 FAMC @F7@"});
  const std::string dora = person("I9", "Dora /Holm/", "999", "1 FAMS @F8@");
  const std::string family = record({"0 @F7@ FAM", "1 HUSB @I5@"});
  // A source with a reference number of its own is no individual.
  const std::string source = record({"0 @S1@ SOUR", "1 TITL Church book", "1 REFN 104"});
  // Here the two IDs differ, which shows their order: I3 is Erik in file 1 and I8 is Erik in file
  // 2. The fifth lines are "1 FAMC @F1@" and "1 OCCU Smith".
  const std::string misCompare = "103 - I3    Line   5   NEW.GED   !=   I8    OLD.GED\n";
  const std::string notFound = "I9    - " + padded("Dora /Holm/", 35) + " - Not found in NEW.GED\n";
  // No line tells of missing reference numbers, because a count of zero is left out. With the
  // first file 1 below, a source taken for an individual would raise the second count to 2, as
  // nobody there has the number 104.
  const std::string counts =
      "\nDifferences are listed in file TLV.MM\n"
      "       1 mis-compares\n"
      "       1 not found in NEW.GED\n";
  struct Case {
    const char* name;
    std::string newGed;
  };
  // The three forms of file 1 hold the same individuals, so each must give the same findings. A
  // lookup that stopped at the first family would miss all three people in the second form and
  // Erik in the third.
  const Case cases[] = {
      {"file 1 in order", kNewGed},
      {"file 1 with its family first and a source among its individuals",
       gedFile({record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@", "1 CHIL @I3@"}),
                person("I1", "Anders /Berg/", "101", "1 FAMS @F1@"), source,
                person("I2", "Carl /Berg/", "102", "1 FAMC @F1@"),
                person("I3", "Erik /Berg/", "103", "1 FAMC @F1@")})},
      {"file 1 with an individual after its family",
       gedFile({person("I1", "Anders /Berg/", "101", "1 FAMS @F1@"),
                person("I2", "Carl /Berg/", "102", "1 FAMC @F1@"),
                record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@", "1 CHIL @I3@"}),
                person("I3", "Erik /Berg/", "103", "1 FAMC @F1@")})},
  };
  // Dora comes last, after the family and the source, so her finding shows that reading went on to
  // the end of file 2.
  const std::string oldGed = gedFile({anders, family, carl, source, erik, dora});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult result = runOnPair(dir, c.newGed, oldGed, "N\n");
    EXPECT_EQ(firstCommandScreen(result.output), kStart + misCompare + notFound + counts);
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), kReportHead + misCompare + notFound);
  }
}

TEST(ReferenceCompareTest, FileWithoutFamiliesEndsWithoutCounts) {
  const std::string anders = person("I1", "Anders /Berg/", "101", "1 FAMS @F7@");
  struct Case {
    const char* name;
    std::string newGed;
    std::string oldGed;
    std::string screen;
  };
  // In the first case Anders has a match in file 1, and then file 2 runs out. In the second, 999
  // would otherwise be a "Not found" finding, but file 1 ends without a family, so the end-of-file
  // message takes its place.
  const Case cases[] = {
      {"file 2", kNewGed, gedFile({anders}),
       "\nUnexpected End-of-File found in file OLD.GED\n"
       "We found the EOF before finding the families\n"},
      // A reference number that file 1 lacks: the search runs into file 1's end.
      {"file 1", gedFile({anders}),
       gedFile({person("I1", "Anders /Berg/", "999", "1 FAMS @F7@"),
                record({"0 @F7@ FAM", "1 HUSB @I1@"})}),
       "\nUnexpected End-of-File found in file NEW.GED\n"
       "We found the EOF before finding the families\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult result = runOnPair(dir, c.newGed, c.oldGed, "N\n");
    EXPECT_EQ(firstCommandScreen(result.output), kStart + c.screen);
    // The head is in the report although the run breaks off, and nothing follows it.
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), kReportHead);
  }
}

TEST(ReferenceCompareTest, RefusesTheSameFileTwice) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", kNewGed);
  // The empty second line names no other file, and N then answers with the help text instead of
  // comparing.
  const RunResult result = runTolven(dir, "new.ged\n\nN\nq\n");
  EXPECT_EQ(firstCommandScreen(result.output), kDifferentFilesHelp);
  // The refusal has to come before the report is created.
  EXPECT_FALSE(dir.exists("tlv.mm"));
}

TEST(ReferenceCompareTest, FailingReportIsReportedWithoutCounts) {
  const std::string oldGed = gedFile({
      record({"0 @I2@ INDI", "1 NAME Brita /Berg/", "1 SEX F"}),
      record({"0 @F7@ FAM", "1 WIFE @I2@"}),
  });
  const std::string noRefn = "I2    - " + padded("Brita /Berg/", 35) + " - No reference number\n";
  // The two setups fail at different moments. A directory named "tlv.mm" cannot be opened for
  // writing, while a link to /dev/full opens normally and fails for lack of space once data is
  // written to it.
  for (bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory" : "the full device");
    TempDir dir;
    if (directory) {
      dir.makeDir("tlv.mm");
    } else {
      std::filesystem::create_symlink("/dev/full", dir.pathOf("tlv.mm"));
    }
    const RunResult result = runOnPair(dir, kNewGed, oldGed, "N\n");
    // When opening fails, no finding appears on the screen. When writing fails, Brita's finding is
    // already there and the error follows it, in place of the pointer to the report and the
    // counts.
    EXPECT_EQ(firstCommandScreen(result.output),
              kStart + (directory ? "Error opening file TLV.MM\n"
                                  : noRefn + "Error writing file TLV.MM\n"));
  }
}

}  // namespace
}  // namespace tolven::e2e
