// The R command of the real program: the submitter's questions and the surname lines that it
// writes into "tlv.rsl", checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

const std::string kTitle = "Create a file for submission to the Roots Surname List\n\n";
const std::string kAskName = "Name:                     ";
const std::string kQuestions = kTitle + kAskName +
                               "Street address:           "
                               "City, State, ZIP:         "
                               "Phone & Internet address: ";
const std::string kAskNametag = "Identifying nametag or ?  ";
const std::string kNametagHelp =
    "\n"
    "The names in the RSL are cross-referenced to the submitter's list by a short\r\n"
    "(less than 8 characters) 'nametag' of your choosing.  If the nametag is\r\n"
    "already in use a new one will be assigned.\n\r\n";
const std::string kClosing =
    "\n\nOutput is in file TLV.RSL\n"
    "Some judicious editing may be required before submission\n"
    "This can include countries and counties of interest.\n";

const std::string kSubmitter =
    "Karin Lindqvist\n12 Elm Street\nSalem, MA 01970\n555-0100 karin@example.org\n";
// The head of "tlv.rsl": the submitter's four lines and an empty line.
const std::string kFileHead = kSubmitter + "\n";

// A surname line: the surname in 17 columns, the years and the states, padded to 50
// characters, then a blank and the nametag.
std::string surnameLine(const std::string& surname, const std::string& years,
                        const std::string& states, const std::string& nametag = "lindqk") {
  return padded(padded(surname, 17) + " " + years + " " + states, 50) + " " + nametag + "\n";
}

struct Person {
  Person(std::string n, std::string b, std::string p = "Boston, Suffolk, MA", std::string d = "")
      : name(std::move(n)), birth(std::move(b)), place(std::move(p)), death(std::move(d)) {}
  std::string name;
  std::string birth;  ///< the birth date; none when empty
  std::string place;  ///< under the birth, or under a residence when there is no birth date
  std::string death;  ///< the death date; none when empty
};

// Individuals numbered from 1 in the order added, then one family.
class Individuals {
 public:
  void add(const Person& p, int times = 1) {
    for (int k = 0; k < times; ++k) {
      const std::string id = std::to_string(++count_);
      text_ += "0 @I" + id + "@ INDI\n1 NAME " + p.name + "\n1 SEX M\n";
      if (!p.birth.empty()) text_ += "1 BIRT\n2 DATE " + p.birth + "\n";
      if (!p.place.empty())
        text_ += std::string(p.birth.empty() ? "1 RESI\n" : "") + "2 PLAC " + p.place + "\n";
      if (!p.death.empty()) text_ += "1 DEAT\n2 DATE " + p.death + "\n";
    }
  }
  // `times` persons of the surname, born in the years from `firstYear` on, one a year.
  void addYears(const std::string& name, int times, int firstYear, const std::string& place) {
    for (int k = 0; k < times; ++k) add({name, std::to_string(firstYear + k), place, ""});
  }
  std::string file(bool withFamily = true) const {
    return "0 HEAD\n1 CHAR ASCII\n" + text_ + (withFamily ? "0 @F1@ FAM\n1 HUSB @I1@\n" : "") +
           "0 TRLR\n";
  }

 private:
  int count_ = 0;
  std::string text_;
};

class SurnameListTest : public ::testing::Test {
 protected:
  // Runs the program on `ged` (as "family.ged", both files), types R, the submitter's answers
  // and `nametagAnswers`, and returns what follows the first command prompt.
  std::string screen(const std::string& ged, const std::string& nametagAnswers = "LindqK\n",
                     const std::string& command = "R\n") {
    dir_.write("tolven.txt", "");
    dir_.write("family.ged", ged);
    const RunResult result =
        runTolven(dir_, "family\n\n" + command + kSubmitter + nametagAnswers + "q\n");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    return textAfter(afterBanner(result.output), kReady);
  }

  // Runs R on `ged` and returns "tlv.rsl" after checking the screen.
  std::string submission(const std::string& ged) {
    EXPECT_EQ(screen(ged), kQuestions + kAskNametag + kClosing + kEnterCommand);
    return dir_.read("tlv.rsl");
  }

  TempDir dir_;
};

TEST_F(SurnameListTest, SurnamesOfTenOrMorePersonsMostFrequentFirst) {
  Individuals people;
  people.addYears("Anna /Jones/", 9, 1850, "Salem, Essex, MA");
  people.addYears("Carl /Smith/", 5, 1802, "Richmond, VA");
  people.addYears("Dora /SMITH/", 3, 1840, "Columbus, Franklin, OH");
  people.addYears("Erik /smith/", 2, 1845, "Boston, MA");
  people.addYears("Nils /Berg/", 100, 1800, "Boston, MA");
  people.addYears("Olle /Holm/", 10, 1860, "Minneapolis, MN");
  EXPECT_EQ(submission(people.file()), kFileHead + surnameLine("Berg", "1800 1969", ">MA") +
                                           surnameLine("Holm", "1860 1939", ">MN") +
                                           surnameLine("Smith", "1802 1916", ">VA>OH>MA"));
}

TEST_F(SurnameListTest, YearsOfEachSurname) {
  Individuals people;
  // Born without a death date: counted for 70 years.
  people.add({"A /Ahl/", "3 MAR 1850"}, 10);
  // With a death date: to the year of death.
  people.add({"B /Bok/", "1850", "Boston, MA", "12 DEC 1931"}, 10);
  // A death date without a usable year counts as none.
  people.add({"C /Cedar/", "1850", "Boston, MA", "5 MAY"}, 5);
  people.add({"C /Cedar/", "1850", "Boston, MA", "ABT 1925?"}, 5);
  // A last year not before this year is written as " now".
  people.add({"D /Dahl/", "1990"}, 10);
  // The years widen: the earliest birth, the latest death.
  people.add({"E /Ek/", "1801", "Boston, MA", "1805"}, 8);
  people.add({"E /Ek/", "1790", "Boston, MA", "1880"});
  people.add({"E /Ek/", "1840"});
  EXPECT_EQ(submission(people.file()),
            kFileHead + surnameLine("Ahl", "1850 1920", ">MA") +
                surnameLine("Bok", "1850 1931", ">MA") + surnameLine("Cedar", "1850 1920", ">MA") +
                surnameLine("Dahl", "1990  now", ">MA") + surnameLine("Ek", "1790 1910", ">MA"));
}

TEST_F(SurnameListTest, KeysAreNormalisedAndKeepTheirSuffix) {
  Individuals people;
  people.add({"Ann /McDONALD/", "1850"}, 10);
  // A suffix belongs to the key; an entry "/Lee/ jr." takes the persons of "/Lee/" and then their
  // shorter key, whereas "/Smith/ jr." after "/Smith/" makes an entry of its own.
  people.add({"John /Lee/ JR.", "1850"});
  people.add({"Paul /Lee/", "1851"}, 9);
  people.add({"Carl /Smith/", "1850"}, 10);
  people.add({"John /Smith/ Jr.", "1860"}, 10);
  // Trailing blanks make no difference; a long key is kept whole.
  people.add({"Eva /Berg/  ", "1850"}, 5);
  people.add({"Eva /Berg/", "1850"}, 5);
  people.add({"Karl /Hohenzollern-Sigmaringen/", "1850"}, 10);
  EXPECT_EQ(
      submission(people.file()),
      kFileHead + surnameLine("Berg", "1850 1920", ">MA") +
          surnameLine("Hohenzollern-sigmaringen ", "1850 1920", ">MA") +
          surnameLine("Lee", "1850 1921", ">MA") + surnameLine("Mcdonald", "1850 1920", ">MA") +
          surnameLine("Smith", "1850 1920", ">MA") + surnameLine("Smith  jr.", "1860 1930", ">MA"));
}

TEST_F(SurnameListTest, PersonsWithoutAUsableSurnameOrBirthYearAreSkipped) {
  Individuals people;
  // Nine persons of each kind that would be counted, and one that is not.
  const Person skipped[] = {
      {"P /Moe/", ""},                        // no birth date
      {"P /Moe/", "ABT 1850?"},               // no usable birth year
      {"P /Moe/", "5 MAY"},                   // no usable birth year
      {"P /Moe/", "", "Boston, MA", "1900"},  // a death date only
      {"P__ /Moe/", "1850"},                  // "__" in the name
  };
  for (const Person& p : skipped) people.add(p);
  people.add({"P /Moe/", "1850"}, 9);
  // Ten persons each, none of them counted: an empty surname, a comma, a character out of ASCII,
  // no "/" at all.
  people.add({"Q //", "1850"}, 10);
  people.add({"Q /Smith, Jr./", "1850"}, 10);
  people.add({"Q /M\xc3\xbcller/", "1850"}, 10);
  people.add({"Q Nilsson", "1850"}, 10);
  // Characters that a key may hold.
  people.add({"R /O'Brien-Smith (jr.) \"Bob\"_x/", "1850"}, 10);
  EXPECT_EQ(submission(people.file()),
            kFileHead + surnameLine("O'brien-smith (jr.) \"bob\"_x ", "1850 1920", ">MA"));
}

TEST_F(SurnameListTest, StateCodes) {
  Individuals people;
  // The first person of a surname who names no state makes no entry, and is not counted; once a
  // person with a state has made the entry, persons without one are counted in it.
  people.add({"A /Ahl/", "1700", "Vaxjo, Kronoberg, Sweden"});
  people.add({"A /Ahl/", "1800", "Salem, MA"});
  people.add({"A /Ahl/", "1750", "Vaxjo, Kronoberg, Sweden"}, 9);
  // An entry made by one person may name eight states; merging adds states while it names
  // fewer than seven.
  const std::vector<std::string> states = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC"};
  std::string eightPlaces = "Town, AL";
  for (std::size_t k = 1; k < 8; ++k) eightPlaces += "\n2 PLAC Town, " + states[k];
  people.add({"B /Bok/", "1850", eightPlaces}, 10);
  for (const std::string& state : states) people.add({"C /Cy/", "1850", "Town, " + state});
  people.add({"C /Cy/", "1850", "Town, NY"});
  EXPECT_EQ(submission(people.file()),
            kFileHead + surnameLine("Ahl", "1750 1870", ">MA") +
                surnameLine("Bok", "1850 1920", ">AL>AK>AZ>AR>CA>CO>CT>DE") +
                surnameLine("Cy", "1850 1920", ">AL>AK>AZ>AR>CA>CO>CT"));
}

// The table has no fixed size: every surname of the file is counted.
TEST_F(SurnameListTest, ManySurnamesAreAllCounted) {
  Individuals people;
  std::string expected = kFileHead;
  for (int k = 1000; k < 1600; ++k) {
    const std::string surname = "S" + std::to_string(k);
    people.add({"A /" + surname + "/", "1850"}, 10);
    expected += surnameLine(surname, "1850 1920", ">MA");
  }
  EXPECT_EQ(submission(people.file()), expected);
}

// Keys with tens of thousands of slashes take memory in proportion to their length: the
// program runs in 512 MB of address space (no limit in the sanitized builds, whose runtime
// reserves far more).
TEST_F(SurnameListTest, KeysWithManySlashesFitInLittleMemory) {
  Individuals people;
  std::string slashes;
  for (int k = 1; k < 32000; ++k) slashes += "x/";
  for (int n = 1; n <= 4; ++n) people.add({"A /" + slashes + "y" + std::to_string(n), "1850"});
  // Contained in the first key, which they take.
  people.add({"C /X/x", "1860"}, 9);
  dir_.write("tolven.txt", "");
  dir_.write("family.ged", people.file());
  const std::string typed = "family\n\nR\n" + kSubmitter + "LindqK\nq\n";
#if defined(__SANITIZE_ADDRESS__)
  const RunResult result = runTolven(dir_, typed);
#else
  const RunResult result = runTolvenWithin(dir_, typed, std::size_t{512} << 20);
#endif
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(textAfter(afterBanner(result.output), kReady),
            kQuestions + kAskNametag + kClosing + kEnterCommand);
  EXPECT_EQ(dir_.read("tlv.rsl"), kFileHead + surnameLine("X x", "1850 1930", ">MA"));
}

TEST_F(SurnameListTest, NametagAnswers) {
  Individuals people;
  people.add({"A /Ahl/", "1850"}, 10);
  const std::string ged = people.file();
  const std::string& ask = kAskNametag;
  const std::string& help = kNametagHelp;
  struct Case {
    const char* name;
    const char* answers;
    std::string screen;
    std::string nametag;
  };
  const Case cases[] = {
      {"upper case is lowered", "SmithJ\n", ask, "smithj"},
      {"eight characters", "ABCDEFGH\n", ask, "abcdefgh"},
      {"empty, ?, ? first, nine characters: help each time", "\n?\n?abc\nabcdefghi\nx\n",
       ask + help + ask + help + ask + help + ask + help + ask, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen(ged, c.answers), kQuestions + c.screen + kClosing + kEnterCommand);
    EXPECT_EQ(dir_.read("tlv.rsl"), kFileHead + surnameLine("Ahl", "1850 1920", ">MA", c.nametag));
  }
}

TEST_F(SurnameListTest, EmptyNameEndsTheCommand) {
  Individuals people;
  people.add({"A /Ahl/", "1850"}, 10);
  dir_.write("tolven.txt", "");
  dir_.write("family.ged", people.file());
  dir_.write("tlv.rsl", "an earlier submission\n");
  const WatchedRun watched = runWatched(dir_, "family\n\nR\n\nq\n");
  EXPECT_EQ(textAfter(afterBanner(watched.run.output), kReady), kTitle + kAskName + kEnterCommand);
  EXPECT_TRUE(watched.created.empty());
  EXPECT_TRUE(watched.changed.empty());
}

TEST_F(SurnameListTest, SubmitterLinesAreKeptWhole) {
  Individuals people;
  people.add({"A /Ahl/", "1850"}, 3);
  const std::string longName = "Karin Margareta Elisabet Lindqvist-Holmberg of Salem";
  dir_.write("tolven.txt", "");
  dir_.write("family.ged", people.file());
  runTolven(dir_, "family\n\nR\n" + longName + "\n\n\n\nkl\nq\n");
  EXPECT_EQ(dir_.read("tlv.rsl"), longName + "\n\n\n\n\n");
}

TEST_F(SurnameListTest, FileWithoutFamiliesAndSecondFile) {
  Individuals newer;
  newer.add({"A /Ahl/", "1850"}, 10);
  Individuals older;
  older.add({"B /Bok/", "1850"}, 10);
  TempDir dir;
  const RunResult result =
      runOnPair(dir, newer.file(), older.file(false), "2R\n" + kSubmitter + "LindqK\n");
  EXPECT_EQ(firstCommandScreen(result.output), kQuestions + kAskNametag + kClosing);
  EXPECT_EQ(dir.read("tlv.rsl"), kFileHead + surnameLine("Bok", "1850 1920", ">MA"));
}

TEST_F(SurnameListTest, FailingFileIsReportedWithoutClaimingIt) {
  Individuals people;
  people.add({"A /Ahl/", "1850"}, 10);
  for (bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory" : "the full device");
    TempDir dir;
    if (directory) {
      dir.makeDir("tlv.rsl");
    } else {
      std::filesystem::create_symlink("/dev/full", dir.pathOf("tlv.rsl"));
    }
    dir.write("tolven.txt", "");
    dir.write("family.ged", people.file());
    const RunResult result = runTolven(dir, "family\n\nR\n" + kSubmitter + "kl\nq\n");
    EXPECT_EQ(textAfter(afterBanner(result.output), kReady),
              kQuestions + kAskNametag +
                  (directory ? "Error opening file TLV.RSL\n" : "Error writing file TLV.RSL\n") +
                  kEnterCommand);
  }
}

}  // namespace
}  // namespace tolven::e2e
