#include "engine/family_locator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/slots_fixture.h"

namespace tolven {
namespace {

using Lines = std::vector<std::string>;

class FamilyLocatorTest : public testutil::SlotsFixture {
 protected:
  // Opens `records` (between a header and the trailer) in slot 0, rewound.
  GedFileSlot& file(const std::string& records) {
    return openRewound("0 HEAD\n1 CHAR ASCII\n" + records + "0 TRLR\n");
  }

  bool locate(const std::string& id, bool startNewList = false) {
    return locateFamily(console, slot(0), familyList, search, id, startNewList, noteLinesRead);
  }

  // The lines of the family display list.
  const Lines& list() const { return familyList; }

  FamilySearch search;
  FamilyList familyList;
};

const std::string kPeople =
    "0 @I1@ INDI\n1 NAME A /B/\n1 FAMS @F3@\n0 @I2@ INDI\n1 NAME C /D/\n1 FAMS @F3@\n";

TEST_F(FamilyLocatorTest, HeadAndMemberLinesInTheRecordsOrder) {
  file(kPeople +
       "0 @F3@ FAM\n1 CHIL @I7@\n1 HUSB @I1@\n1 MARR\n2 DATE 12 JUN 1925\n2 PLAC Boston, MA\n"
       "1 WIFE @I2@\n1 CHIL @I5@\n1 CHIL @I123456789@\n");
  EXPECT_TRUE(locate("F3", true));
  EXPECT_EQ(list(), (Lines{"F3       12 JUN 1925               Boston, MA", "C I7@", "H I1@",
                           "W I2@", "C I5@", "C I123456789@"}));
  EXPECT_EQ(console.output(), "   Locating family F3\n");
}

TEST_F(FamilyLocatorTest, MarriageDateAndPlace) {
  struct Case {
    const char* name;
    std::string lines;
    std::string head;
  };
  const Case cases[] = {
      {"date and place", "1 MARR\n2 DATE 1925\n2 PLAC Salem\n",
       "F3       1925                      Salem"},
      {"place only", "1 MARR\n2 PLAC Salem\n", "F3       Salem"},
      {"date only", "1 MARR\n2 DATE 1925\n", "F3       1925                      "},
      {"no marriage", "1 HUSB @I1@\n", "F3       "},
      {"marriage without data", "1 MARR Y\n1 DIV\n2 DATE 1930\n", "F3       "},
      // Only the lines right under the marriage line count, the date first.
      {"place before date", "1 MARR\n2 PLAC Salem\n2 DATE 1925\n", "F3       Salem"},
      {"type between", "1 MARR\n2 TYPE civil\n2 DATE 1925\n", "F3       "},
      // A file that holds several versions of the event: the first with a date or place.
      {"second marriage event",
       "1 MARR\n1 MARR\n2 DATE 1582\n2 PLAC Stratford\n1 MARR\n"
       "2 DATE 28 NOV 1582\n2 PLAC Worcester\n",
       "F3       1582                      Stratford"},
      {"long date and place kept whole",
       "1 MARR\n2 DATE BET 12 JUN 1925 AND 13 JUN 1925\n2 PLAC " + std::string(60, 'p') + "\n",
       "F3       BET 12 JUN 1925 AND 13 JUN 1925" + std::string(60, 'p')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    file(kPeople + "0 @F3@ FAM\n" + c.lines);
    ASSERT_TRUE(locate("F3", true));
    ASSERT_FALSE(list().empty());
    EXPECT_EQ(list()[0], c.head);
  }
}

// The number of records loaded shows how far each search read: one ESC check per record.
TEST_F(FamilyLocatorTest, ForwardForAscendingNumbersFromTheTopForALowerOne) {
  file(kPeople + "0 @F2@ FAM\n1 HUSB @I1@\n0 @F3@ FAM\n0 @F5@ FAM\n0 @F7@ FAM\n1 WIFE @I2@\n");
  ASSERT_TRUE(locate("F3", true));
  EXPECT_EQ(console.polls(), 4);  // I1, I2, F2, F3
  ASSERT_TRUE(locate("F7"));
  EXPECT_EQ(console.polls(), 6);  // F5, F7: on from F3
  ASSERT_TRUE(locate("F2"));
  EXPECT_EQ(console.polls(), 9);  // I1, I2, F2: from the top
  EXPECT_EQ(list(), (Lines{"F3       ", "F7       ", "W I2@", "F2       ", "H I1@"}));
  EXPECT_EQ(console.output(),
            "   Locating family F3\n   Locating family F7\n   Locating family F2\n");
}

// A family that stands behind the present position although its number is higher (families
// not in number order) is found by a second look from the top.
TEST_F(FamilyLocatorTest, FamilyBehindTheSearchIsFoundFromTheTop) {
  file(kPeople + "0 @F9@ FAM\n1 HUSB @I1@\n0 @F7@ FAM\n1 WIFE @I2@\n");
  ASSERT_TRUE(locate("F7", true));
  EXPECT_EQ(console.polls(), 4);
  ASSERT_TRUE(locate("F9"));
  EXPECT_EQ(console.polls(), 8);  // the end mark, then I1, I2, F9
  EXPECT_EQ(list(), (Lines{"F7       ", "W I2@", "F9       ", "H I1@"}));
}

TEST_F(FamilyLocatorTest, MissingFamilyAddsNothing) {
  file(kPeople + "0 @F3@ FAM\n1 HUSB @I1@\n0 @F30@ FAM\n");
  ASSERT_TRUE(locate("F3", true));
  EXPECT_FALSE(locate("F4"));
  EXPECT_FALSE(locate("F"));
  EXPECT_EQ(list(), (Lines{"F3       ", "H I1@"}));
  EXPECT_EQ(console.output(),
            "   Locating family F3\n   Locating family F4\n@F4@ - not found\n"
            "   Locating family F\n@F@ - not found\n");
}

TEST_F(FamilyLocatorTest, EmptyIdentifierOnlyStartsTheList) {
  file(kPeople + "0 @F3@ FAM\n1 HUSB @I1@\n");
  ASSERT_TRUE(locate("F3", true));
  EXPECT_TRUE(locate(""));
  EXPECT_EQ(list(), (Lines{"F3       ", "H I1@"}));
  EXPECT_TRUE(locate("", true));
  EXPECT_EQ(list(), Lines{});
  EXPECT_EQ(console.output(), "   Locating family F3\n");
}

TEST_F(FamilyLocatorTest, ProgressLinesOnlyWhenAskedFor) {
  file(kPeople + "0 @F3@ FAM\n");
  search.showProgress = false;
  EXPECT_TRUE(locate("F3", true));
  EXPECT_FALSE(locate("F4"));
  EXPECT_EQ(console.output(), "@F4@ - not found\n");
}

// No fixed length: a family with very many children and a person with very many marriages.
// A new list holds nothing of the one before.
TEST_F(FamilyLocatorTest, ListGrowsWithoutLimitAndANewListStartsEmpty) {
  std::string records = kPeople + "0 @F3@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n";
  for (int k = 1; k <= 120; ++k) records += "1 CHIL @I" + std::to_string(100 + k) + "@\n";
  for (int k = 4; k <= 60; ++k) records += "0 @F" + std::to_string(k) + "@ FAM\n1 HUSB @I1@\n";
  file(records);
  ASSERT_TRUE(locate("F3", true));
  for (int k = 4; k <= 60; ++k) ASSERT_TRUE(locate("F" + std::to_string(k)));
  const Lines& lines = list();
  ASSERT_EQ(lines.size(), 3u + 120u + 57u * 2u);
  EXPECT_EQ(lines[2], "W I2@");
  EXPECT_EQ(lines[122], "C I220@");
  EXPECT_EQ(lines[123], "F4       ");
  EXPECT_EQ(lines.back(), "H I1@");

  rewind(slot(0));
  ASSERT_TRUE(locate("F5", true));
  EXPECT_EQ(list(), (Lines{"F5       ", "H I1@"}));
}

// Identifiers of any length: a long family reference, long member identifiers, twelve-digit
// numbers.
TEST_F(FamilyLocatorTest, LongIdentifiers) {
  file(kPeople + "0 @F152733931780@ FAM\n1 HUSB @I152733931767@\n0 @FAMILY_OF_THE_BRIDE@ FAM\n" +
       "1 CHIL @INDIVIDUAL_WITH_VERY_LONG_XREF_IDENTIFIER_12345678901234567890@\n");
  ASSERT_TRUE(locate("F152733931780", true));
  ASSERT_TRUE(locate("FAMILY_OF_THE_BRIDE"));
  EXPECT_EQ(list(), (Lines{"F152733931780", "H I152733931767@", "FAMILY_OF_THE_BRIDE",
                           "C INDIVIDUAL_WITH_VERY_LONG_XREF_IDENTIFIER_12345678901234567890@"}));
}

TEST_F(FamilyLocatorTest, EscStopsTheSearch) {
  GedFileSlot& f = file(kPeople + "0 @F3@ FAM\n1 HUSB @I1@\n0 @F4@ FAM\n");
  ASSERT_TRUE(locate("F3", true));
  console.pressKeyAtPoll(4, kEscKey);
  EXPECT_FALSE(locate("F4"));
  EXPECT_EQ(list(), (Lines{"F3       ", "H I1@"}));
  EXPECT_EQ(console.output(), "   Locating family F3\n   Locating family F4\nRun interupted\n");

  // Any other key is thrown away and the search goes on.
  console.pressKeyAtPoll(6, 'x');
  rewind(f);
  EXPECT_TRUE(locate("F4", true));
}

}  // namespace
}  // namespace tolven
