/*
 * Loads small individuals into slot 0 and checks which dates, years and state codes extractFields
 * takes from them, both with and without places, because the second argument changes the form of
 * the results. Without places, dates come out as copied and years and codes stay unset; with them,
 * dates are tidied and years and codes filled in. The trimming, family member and link number
 * tests further down work on bare strings and need no record.
 */
#include "engine/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "engine/line_source.h"
#include "engine/loader.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

using Lines = std::vector<std::string>;

class FieldsTest : public testutil::SlotsFixture {
 protected:
  /// Loads the individual made of "0 @I1@ INDI" and `body` into slot 0.
  GedFileSlot& loadBody(const Lines& body) {
    std::string bytes = "0 HEAD\n0 @I1@ INDI\n";
    for (const std::string& line : body) bytes += line + "\n";
    return loadNamed(bytes + "0 TRLR\n", "I1");
  }
};

struct DateCase {
  std::string value;  // after "2 DATE "
  std::string date;   // with places
  // 0 when there is no date, 1 when there is one but its last four characters give no year from
  // 1400 on.
  int year;
};

// The first "/" goes together with the two characters before it, which turns a double year into
// its later half: "1779/80" becomes "17" and "80", so 1780. Days and months are treated alike, so
// "12/12/1925" loses its leading "12/" and keeps the second slash.
const DateCase kDateCases[] = {
    {"12 DEC 1925", "12 DEC 1925", 1925},
    {"ABT 1925?", "ABT 1925?", 1},  // "925?" reads as 925, below 1400
    {"1925", "1925", 1925},
    {"1400", "1400", 1400},
    {"1399", "1399", 1},
    {"5 MAY", "5 MAY", 1},  // " MAY" reads as 0
    {"12", "12", 1},
    {"5", "5", 0},  // a single character counts as no date
    {"ABC", "ABC", 1},
    {"1925  ", "1925", 1925},  // trailing blanks go
    {"1779/80", "1780", 1780},
    {"12 DEC 1779/80", "12 DEC 1780", 1780},
    {"12/12/1925", "12/1925", 1925},
    // A first "/" at position 0 or 1 has no two characters before it: left alone.
    {"1/2/1900", "1/2/1900", 1900},
    {"/1900", "/1900", 1900},
    {"", " ", 0},  // "2 DATE " with no value
};

TEST_F(FieldsTest, DatesAndYears) {
  for (const DateCase& c : kDateCases) {
    SCOPED_TRACE("2 DATE " + c.value);
    const char* const events[] = {"1 BIRT", "1 DEAT", "1 MARR"};
    for (int e = 0; e < 3; ++e) {
      SCOPED_TRACE(events[e]);
      const Record& record = loadBody({"1 NAME A /B/", events[e], "2 DATE " + c.value}).record();
      RecordValues values = extractFields(record, false);
      // These point at the members of `values`. The second extraction assigns into the same
      // object, so they then show the new results.
      const std::string* dates[] = {&values.birthDate, &values.deathDate, &values.marriageDate};
      const int* years[] = {&values.birthYear, &values.deathYear, &values.marriageYear};
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(*dates[k], k == e ? c.value : "") << k << ": without places, as copied";
        EXPECT_EQ(*years[k], 0) << k;
      }

      // An event without a date now gives one blank instead of an empty text, as trimTrailing does
      // for an empty string.
      values = extractFields(record, true);
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(*dates[k], k == e ? c.date : " ") << k;
        EXPECT_EQ(*years[k], k == e ? c.year : 0) << k;
      }
    }
  }
}

struct EventCase {
  const char* name;
  Lines body;
  std::string birthDate;  // without places
};

// The date has to be on the line straight after a bare event line, at level 2; a place or another
// line in between is enough to lose it. A later pair overwrites, so 1900 then 1901 gives 1901, but
// a later birth with no date writes nothing and 1900 stays.
const EventCase kEventCases[] = {
    {"trailing blank after the tag", {"1 BIRT ", "2 DATE 1900"}, ""},
    {"tag with a value", {"1 BIRT Y", "2 DATE 1900"}, ""},
    {"place before the date", {"1 BIRT", "2 PLAC Boston", "2 DATE 1900"}, ""},
    {"date two lines on", {"1 BIRT", "1 SEX M", "2 DATE 1900"}, ""},
    {"date line with a deeper level", {"1 BIRT", "3 DATE 1900"}, ""},
    {"later birth wins", {"1 BIRT", "2 DATE 1900", "1 BIRT", "2 DATE 1901"}, "1901"},
    {"later birth without a date keeps the earlier",
     {"1 BIRT", "2 DATE 1900", "1 BIRT", "2 PLAC X"},
     "1900"},
    {"other events leave the birth alone",
     {"1 BIRT", "2 DATE 1900", "1 CHR", "2 DATE 1901"},
     "1900"},
};

TEST_F(FieldsTest, OnlyABareEventLineFollowedByItsDate) {
  for (const EventCase& c : kEventCases) {
    SCOPED_TRACE(c.name);
    const Record& record = loadBody(c.body).record();
    const RecordValues values = extractFields(record, false);
    EXPECT_EQ(values.birthDate, c.birthDate);
    EXPECT_EQ(values.deathDate, "");
    EXPECT_EQ(values.marriageDate, "");
    TextFinder births(std::string("1 BIRT"));
    EXPECT_EQ(birthDateOf(record, births), c.birthDate) << "found in the record's bytes";
  }
}

TEST_F(FieldsTest, EachEventFillsItsOwnDate) {
  // The events stand in reverse of the order checked below, so a date put into the wrong field
  // shows. "2 PLAC X" does no harm since it follows its date.
  const Record& record = loadBody({"1 MARR", "2 DATE 1950", "1 DEAT", "2 DATE 1990", "2 PLAC X",
                                   "1 BIRT", "2 DATE 1925"})
                             .record();
  const RecordValues values = extractFields(record, true);
  EXPECT_EQ(values.birthDate, "1925");
  EXPECT_EQ(values.deathDate, "1990");
  EXPECT_EQ(values.marriageDate, "1950");
  EXPECT_EQ(values.birthYear, 1925);
  EXPECT_EQ(values.deathYear, 1990);
  EXPECT_EQ(values.marriageYear, 1950);
}

struct StateCase {
  const char* name;
  Lines places;
  std::string stateCodes;
};

// Only the last word of a place is tried, with case ignored and blanks, commas and full stops
// behind it skipped: "Salem, ma ,." gives MA, "Boston, MA, USA" gives nothing. Codes keep the
// order of first appearance, and a ninth state, here DC, is dropped.
const StateCase kStateCases[] = {
    {"state last", {"2 PLAC Boston, Suffolk, MA"}, ">MA"},
    {"state not last", {"2 PLAC Boston, MA, USA"}, ""},
    {"lower case, full stop", {"2 PLAC Salem, Ma."}, ">MA"},
    {"state alone", {"2 PLAC NY"}, ">NY"},
    {"no value", {"2 PLAC"}, ""},
    {"part of a word", {"2 PLAC Boston, MASS"}, ""},
    {"separators after the state", {"2 PLAC Salem, ma ,."}, ">MA"},
    {"two characters that are no code", {"2 PLAC x, ZZ", "2 PLAC x, M1", "2 PLAC x, m"}, ""},
    {"other levels are not places", {"1 PLAC Boston, MA", "3 PLAC Salem, MA"}, ""},
    {"repeated state once",
     {"2 PLAC Boston, MA", "2 PLAC Albany, NY", "2 PLAC Salem, MA"},
     ">MA>NY"},
    {"first eight states only",
     {"2 PLAC x, AL", "2 PLAC x, AK", "2 PLAC x, AZ", "2 PLAC x, AR", "2 PLAC x, CA",
      "2 PLAC x, CO", "2 PLAC x, CT", "2 PLAC x, DE", "2 PLAC x, DC"},
     ">AL>AK>AZ>AR>CA>CO>CT>DE"},
};

TEST_F(FieldsTest, StateCodes) {
  for (const StateCase& c : kStateCases) {
    SCOPED_TRACE(c.name);
    Lines body{"1 NAME A /B/", "1 BIRT"};
    body.insert(body.end(), c.places.begin(), c.places.end());
    body.push_back("1 SEX M");
    GedFileSlot& slot = loadBody(body);

    EXPECT_EQ(extractFields(slot.record(), false).stateCodes, "") << "no codes without places";
    EXPECT_EQ(extractFields(slot.record(), true).stateCodes, c.stateCodes);
    // The record's lines stay as they were.
    Lines expected{"0 @I1@ INDI", "1 NAME A /B/", "1 BIRT"};
    // The places are expected in their original spelling: finding MA in "Salem, Ma." must not
    // change the case or cut the full stop in the record itself.
    expected.insert(expected.end(), c.places.begin(), c.places.end());
    expected.push_back("1 SEX M");
    EXPECT_EQ(recordLines(slot), expected);
  }
}

struct TrimCase {
  std::string text;
  std::string trimmed;
};

// Blanks and line ends go in any mix, but a tab or carriage return stops the trimming. The result
// is at least one character long, so an empty text grows to a single blank and the returned length
// is 1.
const TrimCase kTrimCases[] = {
    {"abc  \n", "abc"}, {"   ", " "},     {"", " "},          {"\n", " "},
    {"a \n \n", "a"},   {" x", " x"},     {"abc\t", "abc\t"}, {"abc\r\n", "abc\r"},
    {"a\t ", "a\t"},    {"a b  ", "a b"},
};

TEST(FieldsTrimTest, TrimTrailing) {
  for (const TrimCase& c : kTrimCases) {
    std::string text = c.text;
    EXPECT_EQ(trimTrailing(text), c.trimmed.size()) << "\"" << c.text << "\"";
    EXPECT_EQ(text, c.trimmed) << "\"" << c.text << "\"";
  }
}

TEST(FieldsFamilyMemberTest, IsFamilyMemberLine) {
  // The level, one blank and the capital letters may start at any character, as in "11 HUSB", and
  // more letters may follow, as in "x1 CHILD". Two blanks, another level or small letters do not
  // count.
  const std::pair<const char*, bool> cases[] = {
      {"1 CHIL @I5@", true},  {"1 HUSB @I1@", true}, {"1 WIFE", true},        {"x1 CHILD", true},
      {"2 HUSB @I1@", false}, {"1 CHI", false},      {"1 FAMS @F1@", false},  {"", false},
      {"11 HUSB", true},      {"1 1 WIFE", true},    {"2 NOTE 1 CHIL", true}, {"1 husb", false},
      {"1  WIFE", false},     {"1 WIF", false},
  };
  for (const auto& [line, member] : cases) EXPECT_EQ(isFamilyMemberLine(line), member) << line;
}

// The number of a link line, read at once for up to 19 digits, is the number that readDigits
// reads from the tenth character on.
TEST(FieldsLinkNumberTest, LinkNumberReadsAsReadDigits) {
  const std::string digits19 = "1234567890123456789";
  for (const std::string& line :
       {std::string("1 FAMS @F12@"), std::string("1 CHIL @I7"), std::string("1 HUSB @I"),
        std::string("1 HUSB @"), std::string("1 HUSB"), std::string(""),
        std::string("1 FAMC @F0012@"), "1 FAMS @F" + digits19 + "@", "1 FAMS @F" + digits19,
        "1 FAMS @F" + digits19 + "0", "1 FAMS @F" + digits19 + "99@",
        "1 FAMS @F" + std::string(25, '9') + "@"}) {
    EXPECT_EQ(linkNumber(line), readDigits(textFrom(line, 9))) << line;
  }
  EXPECT_EQ(linkNumber("1 FAMS @F" + std::string(25, '9') + "@"), UINT64_MAX);
}

// A pointer of another form stands for the first run of digits of its identifier, as the
// record it points to is numbered.
TEST(FieldsLinkNumberTest, PointersOfAnyFormGiveTheirFirstDigits) {
  // Reading from the tenth character would give 2 for "1 CHIL @12@", whose digits begin one place
  // earlier. A pointer with no digits gives 0.
  const std::pair<const char*, std::uint64_t> rows[] = {
      {"1 FAMC @Fx12@", 12},  {"1 HUSB @P12@", 12},    {"1 CHIL @12@", 12}, {"1 WIFE @12I@", 12},
      {"1 HUSB @FATHER@", 0}, {"1 FAMS @F12@ x3", 12}, {"1 CHIL @@", 0},    {"1 CHIL @I0012@", 12}};
  for (const auto& [line, number] : rows) EXPECT_EQ(linkNumber(line), number) << line;
}

}  // namespace
}  // namespace tolven
