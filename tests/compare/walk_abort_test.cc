// ESC pressed while the C and N commands walk their files: the walk stops where it stands,
// "Run interupted" is said, and each command finishes as it does after an ESC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base/console.h"
#include "compare/compare_by_reference.h"
#include "compare/compare_files.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

// Three individuals and a family in file 1; file 2 lacks I3 and has I2 spelt differently.
const std::string kNewer =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 1\n0 @I2@ INDI\n1 NAME Bo /Lee/\n1 REFN 2\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 REFN 3\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n";
const std::string kOlder =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 1\n0 @I2@ INDI\n1 NAME Bob /Lee/\n1 REFN 2\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n";

class WalkAbortTest : public testutil::SlotsFixture {
 protected:
  void SetUp() override {
    openRewound(kNewer, 0);
    openRewound(kOlder, 1);
    slot(0).path = "NEW.GED";
    slot(1).path = "OLD.GED";
    // The outputs go to the current directory: the scratch directory for the test.
    ASSERT_NE(::getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(::chdir(home_), 0); }

 private:
  char home_[4096] = {};
};

TEST_F(WalkAbortTest, EscStopsTheComparisonWalk) {
  // Numbers typed after "C1": no scan of file 2, so the first poll is the walk's first step.
  for (const char* answer : {"1", "N", "I3", "F2"}) console.typeLine(answer);
  console.pressKeyAtPoll(2, kEscKey);
  CompareSettings settings;
  DestinationStyle chosen = kNoStyle;
  compareTwoFiles(console, slot(0), slot(1), settings, chosen, "Mon Jan 01 00:00:00 2024\n", true,
                  '1');
  EXPECT_TRUE(
      console.output().ends_with("   Starting the comparison\n"
                                 "Run interupted\n"
                                 "   Comparison complete\n"
                                 "\nMis-compares are listed in file     TLV.MM\r\n"
                                 "New people & families are in file   TLV.GED\r\n"))
      << console.output();
  EXPECT_EQ(console.polls(), 2) << "one check per step, none after ESC";
  // The first step compared I1 with I1 (no difference); the walk stopped before I2.
  EXPECT_EQ(dir.read("tlv.mm"),
            "Mon Jan 01 00:00:00 2024\n   New Individuals = I3   New Families = F2\n\n");
  EXPECT_EQ(dir.read("tlv.ged"), "0 HEAD\n0 TRLR\n");
}

// The same walk begun anew by the index, file 1 holding I3 before I1 and I2: the walk in step
// writes I3 (poll 1) and meets I1; the index of file 2 is built (polls 2 to 5, the last at its
// end); the walk by the index writes I3 (poll 6) and compares I1 (poll 7), then ESC. What was
// written before the walk began anew is gone.
TEST_F(WalkAbortTest, EscStopsTheWalkBeganAnew) {
  const std::string shuffled =
      "0 HEAD\n0 @I3@ INDI\n1 NAME Cy /Lee/\n1 REFN 3\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 1\n"
      "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 REFN 2\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n";
  openRewound(shuffled, 0);
  slot(0).path = "NEW.GED";
  for (const char* answer : {"1", "N", "I3", "F2"}) console.typeLine(answer);
  console.pressKeyAtPoll(8, kEscKey);
  CompareSettings settings;
  DestinationStyle chosen = kNoStyle;
  compareTwoFiles(console, slot(0), slot(1), settings, chosen, "Mon Jan 01 00:00:00 2024\n", true,
                  '1');
  EXPECT_TRUE(
      console.output().ends_with("   Starting the comparison\n"
                                 "Run interupted\n"
                                 "   Comparison complete\n"
                                 "\nMis-compares are listed in file     TLV.MM\r\n"
                                 "New people & families are in file   TLV.GED\r\n"))
      << console.output();
  EXPECT_EQ(console.polls(), 8) << "one check per record, none after ESC";
  EXPECT_EQ(dir.read("tlv.mm"),
            "Mon Jan 01 00:00:00 2024\n   New Individuals = I3   New Families = F2\n\n");
  EXPECT_EQ(dir.read("tlv.ged"), "0 HEAD\n0 @I3@ INDI\n1 NAME Cy /Lee/\n1 REFN 3\n0 TRLR\n");
}

TEST_F(WalkAbortTest, EscStopsTheReferenceWalk) {
  console.pressKeyAtPoll(3, kEscKey);
  compareByReference(console, slot(0), slot(1), "Mon Jan 01 00:00:00 2024\n", true,
                     ReferenceSearch::kWalk);
  // Walking file 1: poll 1 checks file 2's first record, poll 2 the search for it in file 1
  // (found at once, the same), poll 3 file 2's second record: ESC there, before anything is
  // reported.
  EXPECT_EQ(console.output(), "\nCompare by reference number\nRun interupted\n");
  EXPECT_EQ(dir.read("tlv.mm"),
            "Mon Jan 01 00:00:00 2024\n   Compare by Reference Number\n"
            "OLD.GED   is a subset of   FAMILY.GED\n\n");
}

}  // namespace
}  // namespace tolven
