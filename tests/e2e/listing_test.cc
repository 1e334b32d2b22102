// The L command of the real program: its menu, and the names, REFN, notes and sources listings
// that it writes into "tlv.lst", checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

// Runs the program on small GEDCOM files built in the tests, types L and a menu answer, and
// compares the screen and tlv.lst with text put together from the constants and row(). Most tests
// go through the fixture: screen() writes the input, runs the program and returns what it showed,
// and listing() then reads the file left by that run, so the order of these two calls matters.
// Tests that need two different files, or an output path that cannot be written, use a folder of
// their own instead.
const std::string kMenuHead =
    "\nListing types available:\n"
    "   1 - Names\n";
const std::string kMenuTail =
    "   3 - Sources\n"
    "   4 - REFN numbers\n\n"
    "Enter Code number: ";
const std::string kMenu = kMenuHead + "   2 - Notes\n" + kMenuTail;
const std::string kMenuWithoutNotes = kMenuHead + kMenuTail;
const std::string kOutputIsInFile = "Output is in file TLV.LST\n";
// Expected between the title line and the "Output is in file" line when the input has no FAM
// record. The file name is fixed, so it fits only tests that run on family.ged.
const std::string kNoFamilies =
    "\nUnexpected End-of-File found in file FAMILY.GED\n"
    "We found the EOF before finding the families\n";

// A line of the names or REFN listing.
std::string row(const std::string& number, const std::string& surname, const std::string& given,
                const std::string& last) {
  // The number is right-aligned in five columns: "10" gets three blanks before it. The size check
  // is needed because size() is unsigned: for a number of more than five characters, 5 - size()
  // would wrap to a huge count.
  return std::string(number.size() < 5 ? 5 - number.size() : 0, ' ') + number + " " +
         padded(surname, 16) + " " + padded(given, 22) + " " + last + "\n";
}

// The first family ends a listing, so a test file needs this record after its individuals unless
// it wants the kNoFamilies message.
const std::string kFamily = record({"0 @F1@ FAM", "1 HUSB @I1@"});
// Listed by no listing: it stands after the first family.
const std::string kAfterFamilies =
    record({"0 @I90@ INDI", "1 NAME Late /Comer/", "1 NOTE !BIRTH: late", "1 REFN L-90"});

// gtest makes a new fixture object for each test, so dir_ starts out fresh in each test but is
// kept between several screen() calls inside one. A later call then overwrites the input and finds
// the earlier tlv.lst still there.
class ListingTest : public ::testing::Test {
 protected:
  // Runs the program on `ged` (as "family.ged", both files) with `input` typed at the command
  // prompt, and returns what follows the first command prompt.
  std::string screen(const std::string& ged, const std::string& input) {
    dir_.write("tolven.txt", "");
    dir_.write("family.ged", ged);
    // "family" is typed without its extension, and the empty line answers the question for the
    // second file. The q follows `input` directly, so `input` must end with a line break or the q
    // would become part of its last answer.
    const RunResult result = runTolven(dir_, "family\n\n" + input + "q\n");
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value, which does not
    // compile in a function that returns a string.
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    return textAfter(afterBanner(result.output), kReady);
  }

  std::string listing() const { return dir_.read("tlv.lst"); }

  TempDir dir_;
};

TEST_F(ListingTest, NamesAreSplitIntoSurnameAndGivenNames) {
  const std::string ged = gedFile({
      record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 BIRT", "2 DATE 12 DEC 1925"}),
      record({"0 @I2@ INDI", "1 NAME John /Smith/ Jr", "1 BIRT", "2 DATE ABT 1850?"}),
      record({"0 @I3@ INDI", "1 NAME /Smith/"}),
      record({"0 @I4@ INDI", "1 NAME John //"}),
      record({"0 @I5@ INDI", "1 NAME John Smith  "}),
      record({"0 @I6@ INDI", "1 NAME  Rowland  / de Sutton /"}),
      record({"0 @I7@ INDI", "1 NAME Maximilian Alexander Ferdinand /Hohenzollern-Sigmaringen/",
              "1 BIRT", "2 DATE 1 JAN 1900"}),
      record({"0 @I8@ INDI", "1 SEX F", "1 NAME Second /Line/"}),
      record({"0 @S9@ SOUR", "1 TITL Parish register"}),
      record({"0 @I10@ INDI", "1 NAME Ann /Lee/", "1 DEAT", "2 DATE 1 MAY 1901", "1 BIRT",
              "2 PLAC Salem", "2 DATE 3 MAR 1830"}),
      kFamily,
      kAfterFamilies,
  });
  EXPECT_EQ(screen(ged, "L\n1\n"),
            kMenu + "List names in FAMILY.GED\n" + kOutputIsInFile + kEnterCommand);
  // Number 7 is written out by hand because its names are longer than the 16 and 22 columns: they
  // are not cut, and single blanks separate the fields.
  EXPECT_EQ(listing(),
            row("1", "Smith", "John", "12 DEC 1925") + row("2", "Smith", "John", "ABT 1850?") +
                row("3", "Smith", "???", "") + row("4", "???", "John", "") +
                row("5", "", "John Smith  ", "") + row("6", "de Sutton", "Rowland", "") +
                "    7 Hohenzollern-Sigmaringen Maximilian Alexander Ferdinand 1 JAN 1900\n" +
                row("8", "", "", "") + row("9", "", "", "") + row("10", "Lee", "Ann", ""));
}

// A person without REFN still gets a row, with the last column empty. Of two REFN lines the later
// one counts, so Ann shows "second".
TEST_F(ListingTest, ReferenceNumbers) {
  const std::string ged = gedFile({
      record(
          {"0 @I1@ INDI", "1 NAME John /Smith/", "1 REFN KPL-0001", "1 BIRT", "2 DATE 1 JAN 1900"}),
      record({"0 @I2@ INDI", "1 NAME Mary /Smith/"}),
      record({"0 @I3@ INDI", "1 NAME Ann /Lee/", "1 REFN first", "1 REFN second"}),
      kFamily,
      kAfterFamilies,
  });
  EXPECT_EQ(screen(ged, "L\n4\n"),
            kMenu + "List REFN numbers in FAMILY.GED\n" + kOutputIsInFile + kEnterCommand);
  EXPECT_EQ(listing(), row("1", "Smith", "John", "KPL-0001") + row("2", "Smith", "Mary", "") +
                           row("3", "Lee", "Ann", "second"));
}

// Two notes with continuation lines, a person without notes, and a note without a text.
const std::string kNotesGed = gedFile({
    record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 NOTE First note", "2 CONT more of the first",
            "2 CONC  and its end", "1 SEX M", "1 NOTE Second note", "2 CONT more of the second",
            "1 BIRT", "2 DATE 1900"}),
    record({"0 @I2@ INDI", "1 NAME Mary /Smith/", "1 SEX F"}),
    record({"0 @I3@ INDI", "1 NAME Ann /Lee/", "1 NOTE", "2 CONT not listed", "1 NOTE x"}),
    kFamily,
    kAfterFamilies,
});

TEST_F(ListingTest, NotesWithTheirContinuationLines) {
  EXPECT_EQ(screen(kNotesGed, "L\n2\n"),
            kMenu + "List notes in FAMILY.GED\n" + kOutputIsInFile + kEnterCommand);
  // A heading keeps the slashes of the name and appears only for a person with a listed note, so
  // Mary has none. CONC text gets a line of its own like CONT and keeps its second blank. Ann's
  // first NOTE has no text, and its continuation is left out with it.
  EXPECT_EQ(listing(),
            "\n    1  John /Smith/\n"
            "First note\nmore of the first\n and its end\nSecond note\nmore of the second\n"
            "\n    3  Ann /Lee/\n"
            "x\n");
}

// The style chosen at the last comparison decides: PAF leaves the continuation lines out.
TEST_F(ListingTest, PafStyleLeavesContinuationLinesOut) {
  const std::string oldGed = gedFile({record({"0 @I1@ INDI", "1 NAME John /Smith/"}), kFamily});
  struct Case {
    const char* style;
    std::string listing;
  };
  const Case cases[] = {
      {"1", "\n    1  John /Smith/\nFirst note\nSecond note\n\n    3  Ann /Lee/\nx\n"},
      {"2",
       "\n    1  John /Smith/\nFirst note\nmore of the first\n and its end\nSecond note\n"
       "more of the second\n\n    3  Ann /Lee/\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TempDir dir;
    // The comparison and the listing are typed in one run, since the style chosen in the first has
    // to reach the second. The screen is therefore checked only from the prompt after the
    // comparison.
    const RunResult result = runOnPair(dir, kNotesGed, oldGed, compareCommand(c.style) + "L\n2\n");
    EXPECT_EQ(textAfter(result.output, kComparisonComplete + kEnterCommand),
              kMenu + "List notes in NEW.GED\n" + kOutputIsInFile + kEnterCommand);
    EXPECT_EQ(dir.read("tlv.lst"), c.listing);
  }
}

// A mark is "!" and an event name, at the start of the text or after a blank: "BIRTH!" and
// "see!DEATH" fail, "see !MARRIAGE" passes even in a level 2 SOUR line. !OCCUPATION is not an
// event mark. CONT lines follow the line they continue, and Mary, without a mark, gets no heading.
TEST_F(ListingTest, SourcesAreTheLinesWithAnEventMark) {
  const std::string ged = gedFile({
      record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 NOTE BIRTH! is no mark",
              "1 NOTE !BIRTH: parish register", "2 CONT page 12", "1 NOTE !OCCUPATION: Farmer",
              "1 NOTE !CHRISTENING: church book", "1 NOTE !BAPTISM: font", "1 NOTE !DEATH: stone",
              "1 NOTE see!DEATH: no blank before the mark", "2 SOUR see !MARRIAGE record",
              "2 CONT of the banns"}),
      record({"0 @I2@ INDI", "1 NAME Mary /Smith/", "1 NOTE plain note"}),
      kFamily,
      kAfterFamilies,
  });
  EXPECT_EQ(screen(ged, "L\n3\n"),
            kMenu + "List sources in FAMILY.GED\n" + kOutputIsInFile + kEnterCommand);
  EXPECT_EQ(listing(),
            "\n    1  John /Smith/\n"
            "!BIRTH: parish register\npage 12\n!CHRISTENING: church book\n!BAPTISM: font\n"
            "!DEATH: stone\nsee !MARRIAGE record\nof the banns\n");
}

TEST_F(ListingTest, MenuAnswers) {
  const std::string ged = gedFile({record({"0 @I1@ INDI", "1 NAME John /Smith/"}), kFamily});
  const std::string& prompt = kEnterCommand;
  const std::string& ignored = kNoteLinesIgnored;
  const std::string listed = "List names in FAMILY.GED\n" + kOutputIsInFile + prompt;
  struct Case {
    const char* name;
    const char* input;
    std::string screen;
  };
  // The menu is shown once for L and once more after each refused answer: "5", "x" and " 1" give
  // four menus before "1" is taken. In the last case "2" is refused because notes are switched
  // off, and the reminder about ignored lines comes back before the next prompt.
  const Case cases[] = {
      {"5, x and an empty first character ask again", "L\n5\nx\n 1\n1\n",
       kMenu + kMenu + kMenu + kMenu + listed},
      {"only the first character counts", "L\n1xyz\n", kMenu + listed},
      {"lower-case command, argument ignored", "lx\n1\n", kMenu + listed},
      {"NOTE lines ignored: no notes listing", "!\nL\n2\n1\n",
       ignored + prompt + kMenuWithoutNotes + kMenuWithoutNotes + "List names in FAMILY.GED\n" +
           kOutputIsInFile + ignored + prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen(ged, c.input), c.screen);
    EXPECT_EQ(listing(), row("1", "Smith", "John", ""));
  }
}

TEST_F(ListingTest, EmptyAnswerOrZeroLeavesTheListingAlone) {
  const std::string ged = gedFile({record({"0 @I1@ INDI", "1 NAME John /Smith/"}), kFamily});
  dir_.write("tolven.txt", "");
  dir_.write("family.ged", ged);
  // "0123" counts as 0 because only the first character is read.
  for (const char* answer : {"", "0", "0123"}) {
    SCOPED_TRACE(answer);
    // The earlier text is written before the run, so that a listing opened and left empty would
    // show up as a changed file.
    dir_.write("tlv.lst", "an earlier listing\n");
    const WatchedRun watched = runWatched(dir_, "family\n\nL\n" + std::string(answer) + "\nq\n");
    EXPECT_EQ(textAfter(afterBanner(watched.run.output), kReady), kMenu + kEnterCommand);
    EXPECT_TRUE(watched.created.empty());
    EXPECT_TRUE(watched.changed.empty());
    EXPECT_EQ(listing(), "an earlier listing\n");
  }
}

// A missing family is reported on the screen, but the listing is still completed up to the end of
// the file.
TEST_F(ListingTest, FileWithoutFamiliesIsListedWhole) {
  const std::string ged = gedFile({
      record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 NOTE a note"}),
      record({"0 @I2@ INDI", "1 NAME Mary /Smith/"}),
  });
  EXPECT_EQ(screen(ged, "L\n1\n"),
            kMenu + "List names in FAMILY.GED\n" + kNoFamilies + kOutputIsInFile + kEnterCommand);
  // Must be read before the next screen() call, which replaces the names in tlv.lst with the
  // notes.
  EXPECT_EQ(listing(), row("1", "Smith", "John", "") + row("2", "Smith", "Mary", ""));
  EXPECT_EQ(screen(ged, "L\n2\n"),
            kMenu + "List notes in FAMILY.GED\n" + kNoFamilies + kOutputIsInFile + kEnterCommand);
  EXPECT_EQ(listing(), "\n    1  John /Smith/\na note\n");
}

TEST_F(ListingTest, SecondFile) {
  TempDir dir;
  const std::string newGed =
      gedFile({record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 NAME Newer Line"}), kFamily});
  // Number and name differ from those in the new file, so a listing taken from the wrong file
  // cannot match.
  const std::string oldGed = gedFile({record({"0 @I4@ INDI", "1 NAME Old /Timer/"}), kFamily});
  const RunResult result = runOnPair(dir, newGed, oldGed, "2L\n1\n");
  EXPECT_EQ(firstCommandScreen(result.output), kMenu + "List names in OLD.GED\n" + kOutputIsInFile);
  EXPECT_EQ(dir.read("tlv.lst"), row("4", "Timer", "Old", ""));
}

// The two cases fail at different moments: a directory cannot be opened for writing, while
// /dev/full opens normally and refuses the data with "no space left". Each has its own message,
// and in both the "Output is in file" line must be absent.
TEST_F(ListingTest, FailingListingIsReportedWithoutClaimingIt) {
  const std::string ged = gedFile({record({"0 @I1@ INDI", "1 NAME John /Smith/"}), kFamily});
  for (bool directory : {true, false}) {
    SCOPED_TRACE(directory ? "a directory" : "the full device");
    // A new folder for each pass, because tlv.lst is a directory in one and a symbolic link in the
    // other.
    TempDir dir;
    if (directory) {
      dir.makeDir("tlv.lst");
    } else {
      std::filesystem::create_symlink("/dev/full", dir.pathOf("tlv.lst"));
    }
    dir.write("tolven.txt", "");
    dir.write("family.ged", ged);
    const RunResult result = runTolven(dir, "family\n\nL\n1\nq\n");
    EXPECT_EQ(textAfter(afterBanner(result.output), kReady),
              kMenu + "List names in FAMILY.GED\n" +
                  (directory ? "Error opening file TLV.LST\n" : "Error writing file TLV.LST\n") +
                  kEnterCommand);
  }
}

}  // namespace
}  // namespace tolven::e2e
