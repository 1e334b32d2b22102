// The I and F display on the console: its colours and the clearing of the screen, and ESC at
// each of its walks over the file.
#include <gtest/gtest.h>

#include <string>

#include "browse/display.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

// Bo (I2) is a child in F1 and the husband in F2; F1 has no husband.
const std::string kFile =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 BIRT\n2 DATE 1901\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Di /Ek/\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I4@\n1 MARR\n2 DATE 1925\n0 TRLR\n";

const std::string kProgress =
    "   Finding the individual\n   Locating family F1\n   Locating family F2\n"
    "   Filling in individuals\n";

// The display of Bo: the person in yellow wherever he stands, the others and the blank
// husband in light grey, the families in light cyan, the file's name in light green.
const std::string kBoInColour =
    "{10}FAMILY.GED\n\r"
    "{11}F1       \n\r"
    "{7}H _____   _____________________    W I1     Ann /Lee/\n\r"
    "{14}  I2     Bo /Lee/                  {7}  I3     Cy /Lee/                  \n\r"
    "{11}F2       1925                      \n\r"
    "{14}H I2     Bo /Lee/                  {7}W I4     Di /Ek/\n\r"
    "{14}Birth =  1901                      Death =  __ ___ ____\n\r";

class DisplayItemTest : public testutil::SlotsFixture {
 protected:
  void SetUp() override { openRewound(kFile); }

  int display(const std::string& item) {
    return displayItem(console, slot(0), item, noteLinesRead);
  }
};

TEST_F(DisplayItemTest, ColoursAndTheClearScreen) {
  EXPECT_EQ(display("I2"), 0);
  // The command leaves the normal colour set.
  console.sayColoured("after");
  EXPECT_EQ(console.transcript(), kProgress + "{CLS}" + kBoInColour + "{7}after");
}

TEST_F(DisplayItemTest, AsteriskKeepsTheScreen) {
  EXPECT_EQ(display("I2*"), 0);
  EXPECT_EQ(console.transcript(), kBoInColour);
}

TEST_F(DisplayItemTest, FamilyDisplayHighlightsNobody) {
  EXPECT_EQ(display("F2*"), 0);
  EXPECT_EQ(console.transcript(),
            "{10}FAMILY.GED\n\r"
            "{11}F2       1925                      \n\r"
            "{7}H I2     Bo /Lee/                  W I4     Di /Ek/\n\r");
}

// One ESC check per record: two for the individual, three and one for the families, then the
// name pass from the first individual.
TEST_F(DisplayItemTest, EscStopsEachWalkWithoutADisplay) {
  struct Case {
    const char* name;
    long poll;
    int result;
    std::string output;
  };
  const Case cases[] = {
      {"finding the individual", 2, 0, "   Finding the individual\nRun interupted\n"},
      {"locating the first family", 3, 0,
       "   Finding the individual\n   Locating family F1\nRun interupted\n"},
      {"locating the second family", 6, 0,
       kProgress.substr(0, kProgress.rfind("   Filling")) + "Run interupted\n"},
      {"filling in the names", 7, 1, kProgress + "Run interupted\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console = ScriptedConsole();
    rewind(slot(0));
    console.pressKeyAtPoll(c.poll, kEscKey);
    EXPECT_EQ(display("I2"), c.result);
    EXPECT_EQ(console.transcript(), c.output);
  }
}

}  // namespace
}  // namespace tolven
