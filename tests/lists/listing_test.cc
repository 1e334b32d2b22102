#include "lists/listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testutil/slots_fixture.h"

namespace tolven {
namespace {

TEST(SplitNameTest, SurnameAndGivenNames) {
  struct Case {
    const char* name;
    const char* surname;
    const char* givenNames;
  };
  const Case cases[] = {
      {"John /Smith/", "Smith", "John"},
      {"John /Smith/ Jr", "Smith", "John"},
      {"John /Smith", "Smith", "John"},
      {"/Smith/", "Smith", "???"},
      {"John //", "???", "John"},
      {"John /  /", "???", "John"},
      {"   /Smith/", "Smith", "???"},
      {" Rowland  / de Sutton /", "de Sutton", "Rowland"},
      {"John Smith  ", "", "John Smith  "},
      {"", "", ""},
      {"Maximilian Alexander Ferdinand /Hohenzollern-Sigmaringen/ von", "Hohenzollern-Sigmaringen",
       "Maximilian Alexander Ferdinand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NameParts parts = splitName(c.name);
    EXPECT_EQ(parts.surname, c.surname);
    EXPECT_EQ(parts.givenNames, c.givenNames);
  }
}

// The listing command run in the process, in a scratch directory of its own.
class ListingCommandTest : public testutil::SlotsFixture {
 protected:
  ListingCommandTest() : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path());
  }
  ~ListingCommandTest() override { std::filesystem::current_path(saved_); }

  const std::string kFile =
      "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Bo /Lee/\n"
      "0 @I3@ INDI\n1 NAME Cy /Lee/\n0 @F1@ FAM\n0 TRLR\n";
  const std::string kMenu =
      "\nListing types available:\n   1 - Names\n   2 - Notes\n   3 - Sources\n"
      "   4 - REFN numbers\n\nEnter Code number: List names in FAMILY.GED\n";

 private:
  std::filesystem::path saved_;
};

TEST_F(ListingCommandTest, EscKeepsTheLinesListedSoFar) {
  console.typeLine("1");
  console.pressKeyAtPoll(3, kEscKey);
  listingCommand(console, openRewound(kFile), true, kNoStyle);
  EXPECT_EQ(console.output(), kMenu + "I1\rI2\rRun interupted\nOutput is in file TLV.LST\n");
  EXPECT_EQ(dir.read("tlv.lst"),
            "    1 Lee              Ann                    \n"
            "    2 Lee              Bo                     \n");
}

TEST_F(ListingCommandTest, IdentifiersShowOnlyToAPersonWatching) {
  console.setInteractive(false);
  console.typeLine("1");
  listingCommand(console, openRewound(kFile), true, kNoStyle);
  EXPECT_EQ(console.output(), kMenu + "Output is in file TLV.LST\n");
}

}  // namespace
}  // namespace tolven
