#include "lists/listing.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/fields.h"
#include "engine/loader.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

using namespace std::string_literals;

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
  console.setClock(1, 1);  // a second passes between identifiers: each one is shown
  console.typeLine("1");
  console.pressKeyAtPoll(3, kEscKey);
  listingCommand(console, openRewound(kFile), true, kNoStyle);
  // The clock moves on at each reading, so the ESC check's spinner turns between them.
  EXPECT_EQ(console.output(),
            kMenu + "I1\r(\\)\rI2\r(|)\rRun interupted\nOutput is in file TLV.LST\n");
  EXPECT_EQ(dir.read("tlv.lst"),
            "    1 Lee              Ann                    \n"
            "    2 Lee              Bo                     \n");
}

TEST_F(ListingCommandTest, IdentifiersShowAtMostOnceASecond) {
  console.setClock(1);
  console.typeLine("1");
  listingCommand(console, openRewound(kFile), true, kNoStyle);
  EXPECT_EQ(console.output(), kMenu + "I1\rOutput is in file TLV.LST\n");
}

// The listings that show no reference number load the records without looking for them; the
// REFN listing after them, and the loads of other commands, find them again.
TEST_F(ListingCommandTest, ReferenceNumbersAreFoundAgainAfterAnotherListing) {
  console.setInteractive(false);
  const std::string file =
      "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 17\n1 BIRT\n2 DATE 1900\n"
      "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 NOTE see REFN 3\n1 REFN 18\n0 @F1@ FAM\n0 TRLR\n";
  GedFileSlot& slot = openRewound(file);
  console.typeLine("1");
  listingCommand(console, slot, true, kNoStyle);
  EXPECT_EQ(dir.read("tlv.lst"),
            "    1 Lee              Ann                    1900\n"
            "    2 Lee              Bo                     \n");
  EXPECT_TRUE(slot.findRefn);
  console.typeLine("4");
  listingCommand(console, slot, true, kNoStyle);
  EXPECT_EQ(dir.read("tlv.lst"),
            "    1 Lee              Ann                    17\n"
            "    2 Lee              Bo                     18\n");
  rewindSlot(console, slot);
  loadRecord(console, slot, true);
  EXPECT_EQ(slot.record().refn(), "17");
}

TEST_F(ListingCommandTest, IdentifiersShowOnlyToAPersonWatching) {
  console.setInteractive(false);
  console.typeLine("1");
  listingCommand(console, openRewound(kFile), true, kNoStyle);
  EXPECT_EQ(console.output(), kMenu + "Output is in file TLV.LST\n");
}

// The lines of the names, REFN and sources listings come out as printf lays them out: columns
// that a longer text pushes on, a number of any width, and texts that end at a NUL byte.
TEST_F(ListingCommandTest, LinesLaidOutAsPrintfLaysThemOut) {
  struct Case {
    std::string id;  // after "@I"
    RecordNumber number;
    std::string name;
    std::string birth;
    std::string refn;
  };
  const std::string longText(150, 'x');
  const Case cases[] = {
      {"1", 1, "Ann /Lee/", "1 JAN 1900", "100001"},
      {"12345", 12345, "Sixteen letters /Abcdefghijklmnop/", "1900", "7"},
      {"123456", 123456, "Twenty-two letters abc /Seventeen letters/", "", ""},
      {"1234567", 1234567, "Twenty-three letters ab /Lee/ Jr", "ABT 1800", " x "},
      {"99999999999999999999999", UINT64_MAX, "   /  / ", longText, longText},
      {"8", 8, "No surname at all  ", "", ""},
      {"12", 12, "Given names longer than their column", "", ""},
      {"9", 9, "An\0n /Le\0e/"s, "19\00000"s, "12\0003"s},
      {"10", 10, "Ann /Lee/ J\0r"s, "1900", ""},
      {"11", 11, "", "1900", "5"},
  };
  std::string file = "0 HEAD\n";
  std::string names;
  std::string refns;
  std::string sources;
  char row[512];
  for (const Case& c : cases) {
    file += "0 @I" + c.id + "@ INDI\n1 NAME " + c.name + "\n1 BIRT\n2 DATE " + c.birth +
            "\n1 NOTE !BIRT " + c.refn + "\n1 REFN " + c.refn + "\n";
    const NameParts parts = splitName(c.name);
    for (auto [listing, value] : {std::pair{&names, &c.birth}, std::pair{&refns, &c.refn}}) {
      std::snprintf(row, sizeof row, "%5" PRIu64 " %-16s %-22s %s\n", c.number,
                    parts.surname.c_str(), parts.givenNames.c_str(), value->c_str());
      *listing += row;
    }
    std::snprintf(row, sizeof row, "\n%5" PRIu64 "  %s\n", c.number, c.name.c_str());
    sources += row + ("!BIRT " + c.refn + "\n");
  }
  file += "0 @F1@ FAM\n0 TRLR\n";
  console.setInteractive(false);
  for (auto [code, expected] :
       {std::pair{"1", &names}, std::pair{"4", &refns}, std::pair{"3", &sources}}) {
    SCOPED_TRACE(code);
    console.typeLine(code);
    listingCommand(console, openRewound(file), true, kNoStyle);
    EXPECT_EQ(dir.read("tlv.lst"), *expected);
  }
}

// The birth dates of the names listing are those that field extraction gives, however the
// birth lines stand: repeated, without a date, at the record's end, inside other lines, or in
// lines that the reader normalises; with either line end.
TEST_F(ListingCommandTest, BirthDatesAreThoseOfFieldExtraction) {
  const char* const bodies[] = {
      "1 BIRT\n2 DATE 1 JAN 1900\n1 DEAT\n2 DATE 1950\n",
      "1 BIRT\n2 DATE 1800\n1 BIRT\n2 DATE 1801\n",
      "1 BIRT\n2 DATE 1800\n1 BIRT\n2 PLAC Boston\n",
      "1 BIRT\n2 PLAC Boston, 2 DATE 1802\n",
      "1 SEX F\n1 BIRT\n",
      "1 BIRTH\n2 DATE 1803\n1 BIRT \n2 DATE 1804\n",
      "1 NOTE a1 BIRT\n2 DATE 1805\n1 NOTE 1 BIRT\n2 DATE 1806\n",
      "1 BIRT\n2 DATE \n",
      "  1 BIRT\n2 DATE 1807\n",
      "1 birt\n2 DATE 1808\n",
      "1 BIRT\n   2 DATE 1809\n",
      "1 BIRT\n2 DATE 1810/11\n",
      "",
  };
  console.setInteractive(false);
  for (const char* lineEnd : {"\n", "\r\n"}) {
    SCOPED_TRACE(lineEnd == "\n"s ? "LF" : "CRLF");
    std::string file = "0 HEAD\n";
    for (std::size_t k = 0; k < std::size(bodies); ++k) {
      file += "0 @I" + std::to_string(k + 1) + "@ INDI\n1 NAME Ann /Lee/\n" + bodies[k];
    }
    file += "0 @F1@ FAM\n0 TRLR\n";
    std::string::size_type at = 0;
    while ((at = file.find('\n', at)) != std::string::npos) {
      file.replace(at, 1, lineEnd);
      at += std::string_view(lineEnd).size();
    }
    // What field extraction gives, record by record.
    std::string expected;
    GedFileSlot& oracle = openRewound(file, 1);
    char row[160];
    while (!load(oracle) && oracle.record().id().starts_with("I")) {
      std::snprintf(row, sizeof row, "%5" PRIu64 " %-16s %-22s %s\n", oracle.record().number(),
                    "Lee", "Ann", extractFields(oracle.record(), false).birthDate.c_str());
      expected += row;
    }
    console.typeLine("1");
    listingCommand(console, openRewound(file), true, kNoStyle);
    EXPECT_EQ(dir.read("tlv.lst"), expected);
  }
}

}  // namespace
}  // namespace tolven
