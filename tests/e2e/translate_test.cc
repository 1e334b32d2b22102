// The T command of the real program: the translated "tlv.ged" with new, kept or erased
// reference numbers, and the questions and messages on the screen, checked byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

using Lines = std::vector<std::string>;

// The screens of the command.
const std::string kTranslateHead = "\nTranslate FAMILY.GED to a new TLV.GED file\n";
// None of the expected screens holds the answers typed, so a question without a line end is
// followed directly by the text of the next step, and the screens can be built by plain
// concatenation.
const std::string kDestinationMenu =
    "\nDestination Database Types\n"
    "   1. PAF\n"
    "   2. Brother's Keeper\n"
    "\nDESTINATION type  (1/2/?): ";
const std::string kAskManipulate = "\nManipulate the REFN numbers? (Y/N/?)      ";
const std::string kAskIdentifier = "\nEnter a 1 to 4 character identifier or ?: ";
const std::string kAskOverwrite = "\nOverwrite existing REFN numbers? (Y/N/?)  ";
const std::string kOutputIs = "\nOutput is in file TLV.GED\n";

// The help texts mix "\n" and "\r\n" line ends, and the comparison is of exact bytes. Changing one
// kind into the other here makes the tests that type "?" fail.
const std::string kManipulateHelp =
    "\n"
    "While translating the file the reference numbers can be changed, added to\r\n"
    "or eliminated completely.  Answering Yes allows you to manipulate these\r\n"
    "lines.\r\n";
const std::string kRefnFormatHelp =
    "\n"
    "The reference numbers will be created in this format:  XXX-nnnn\n\r\n"
    "Where XXX is a from 1 to 5 letter combination of your choosing and the\r\n"
    "'nnnn' are computer generated characters between 0 and Z.  This is enough\r\n"
    "for over a million numbers.\n\r\n"
    "To start the numbers at some sequence enter the full number required.\r\n"
    "For example:   KPL-8B00\n\r\n"
    "To erase the REFN lines completely, enter a space ' '.\r\n";
const std::string kRefnStartHelp =
    "\n"
    "When entering a starting reference number there must be 4 alpha-numeric\r\n"
    "claracters to the RIGHT of the '-'\r\n";
const std::string kOverwriteHelp =
    "\n"
    "It is possible to write a complete set of new reference numbers\r\n"
    "or to preserve any reference numbers that are already on the file.\r\n";
const std::string kDestinationHelp =
    "\n"
    "Enter the style of GEDCOM output required.  While the major software\r\n"
    "packages support the GEDCOM standard they all have their little quirks.\n\r\n"
    "  1. PAF does not have Source fields for dates or Occupation fields.\r\n"
    "     These will be changed to NOTE lines in all .GED output if a 1 is entered.\n\r\n"
    "  2. Brother's Keeper needs a title to end in a period, especially if the\r\n"
    "     title will follow the name.  This avoids getting several people with\r\n"
    "     the last name of Deacon or Captain.  If a 2 is entered the TITL lines\r\n"
    "     in the .GED outputs will end in periods.\r\n";

// Follows kOutputIs directly. It belongs to a screen only when at least one number was handed out.
std::string lastUsed(const std::string& number) {
  return "Last reference number used was - " + number + "\n";
}

// Ends each line with a plain "\n", the last one too, so that joined records can be put one after
// another without a separator.
std::string joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Runs the program on `ged` (typed as "family.ged", and the same file again as file 2), types
// `typed` at the command prompt and quits. The manual is in reach.
WatchedRun runOnFile(const TempDir& dir, const std::string& ged, const std::string& typed) {
  dir.write("tolven.txt", "manual\n");
  dir.write("family.ged", ged);
  // The empty second answer makes the same file serve as file 2. `typed` has to end with a line
  // end, or the "q" would become part of its last answer and the program would not be told to
  // quit.
  WatchedRun watched = runWatched(dir, "family.ged\n\n" + typed + "q\n");
  EXPECT_FALSE(watched.run.timedOut);
  EXPECT_EQ(watched.run.exitCode, 0);
  // Holds for each test that runs through here: a translation must not change the file that it
  // reads.
  EXPECT_TRUE(watched.leftAlone({"family.ged"}));
  return watched;
}

// The screens of the commands typed: what follows each command prompt up to the next one.
Lines commandScreens(const std::string& output) {
  // With P for the prompt, an output "P A P B P" gives A, B and an empty text after the last P,
  // which is dropped. Whatever follows the last prompt is lost here, so a run that ends in the
  // middle of a command has to be checked on the raw output instead. An output without a prompt
  // gives an empty list.
  Lines screens;
  std::size_t at = output.find(kEnterCommand);
  while (at != std::string::npos) {
    const std::size_t start = at + kEnterCommand.size();
    at = output.find(kEnterCommand, start);
    // When no further prompt is found, `at` is npos, and substr then takes the rest of the output.
    // Subtracting `start` from npos would give a meaningless length.
    screens.push_back(output.substr(start, at == std::string::npos ? at : at - start));
  }
  if (!screens.empty()) screens.pop_back();  // the screen of "q" is empty
  return screens;
}

// Anna and Nils with their daughter Karin. Anna has a reference number, Nils none, Karin two
// (the first with a sub-line); the family has one of its own.
const Lines kAnna = {"0 @I1@ INDI", "1 NAME Anna /Berg/", "1 SEX F", "1 REFN 101", "1 FAMS @F1@"};
// Having no REFN line, Nils shows where a new one goes: at the end of the record, after FAMS. He
// is also the one individual who gets a number when overwriting is off.
const Lines kNils = {"0 @I2@ INDI", "1 NAME Nils /Berg/", "1 SEX M", "1 FAMS @F1@"};
// Index 2 is the first REFN line, index 3 its sub-line and index 4 the second REFN line. The
// numbering cases rely on these positions.
const Lines kKarin = {"0 @I3@ INDI", "1 NAME Karin /Berg/", "1 REFN 301",
                      "2 TYPE user", "1 REFN 302",          "1 FAMC @F1@"};
// The family's own number has to come through unchanged in each numbering case, because only
// individuals are renumbered or erased.
const Lines kFamily = {"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@", "1 CHIL @I3@", "1 REFN F-1"};

// The header and a submitter record before the first individual: both stand at the top of
// every translation.
const std::string kBergsHead = "0 HEAD\n1 CHAR ASCII\n0 @U1@ SUBM\n1 NAME Submitter\n";
const std::string kBergs =
    kBergsHead + joined(kAnna) + joined(kNils) + joined(kKarin) + joined(kFamily) + "0 TRLR\n";

// `lines` with line k replaced by `line`, or with `line` added at the end when k is npos, or
// with line k removed when `line` is empty.
Lines with(Lines lines, std::size_t k, const std::string& line) {
  // The test for npos has to come first, because npos is not a valid index for the other two
  // branches. Those need k to be less than the number of lines.
  if (k == std::string::npos) {
    lines.push_back(line);
  } else if (line.empty()) {
    // Removes a single line and leaves its sub-lines. This is enough for Anna's REFN line, but not
    // for Karin's first one, which has a sub-line.
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
  } else {
    lines[k] = line;
  }
  return lines;
}

// The translation of the Bergs: the header, the submitter, the records given and the trailer.
std::string bergsAs(const Lines& anna, const Lines& nils, const Lines& karin) {
  return kBergsHead + joined(anna) + joined(nils) + joined(karin) + joined(kFamily) + "0 TRLR\n";
}

// Lets a call of with() say that the line is appended, as in with(kNils, kEnd, "1 REFN KPL-0002").
constexpr std::size_t kEnd = std::string::npos;

// The header, the source before the first individual and every other record, in the style
// chosen; the header and the source are never rewritten.
TEST(TranslateTest, CopiesTheHeaderAndEveryRecordInTheStyleChosen) {
  const std::string ged =
      "0 HEAD\n1 SOUR PAF\n1 CHAR ANSEL\n0 @S1@ SOUR\n1 TITL Parish book\n" +
      record({"0 @I1@ INDI", "1 NAME Erik /Holm/", "1 TITL Capt", "1 BIRT", "2 DATE 1 MAY 1850",
              "2 SOUR Parish register", "3 QUAY 2", "1 OCCU Farmer", "1 REFN 7", "1 FAMS @F1@"}) +
      record({"0 @I2@ INDI", "1 NAME Sara /Holm/", "1 FAMS @F1@"}) +
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 SOUR Church", "3 QUAY 1"}) +
      "0 TRLR\n";
  const std::string sara = record({"0 @I2@ INDI", "1 NAME Sara /Holm/", "1 FAMS @F1@"});
  const std::string head = ged.substr(0, ged.find("0 @I1@"));
  struct Case {
    const char* name;
    const char* style;
    std::string expected;
  };
  const Case cases[] = {
      {"PAF", "1",
       record({"0 @I1@ INDI", "1 NAME Erik /Holm/", "1 TITL Capt", "1 BIRT", "2 DATE 1 MAY 1850",
               "1 NOTE !BIRTH: Parish register", "1 NOTE !OCCUPATION: Farmer", "1 REFN 7",
               "1 FAMS @F1@"}) +
           sara + record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 SOUR Church"})},
      {"Brother's Keeper", "2",
       record({"0 @I1@ INDI", "1 NAME Erik /Holm/", "1 TITL Capt.", "1 BIRT", "2 DATE 1 MAY 1850",
               "2 SOUR Parish register", "3 QUAY 2", "1 OCCU Farmer", "1 REFN 7", "1 FAMS @F1@"}) +
           sara +
           record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 SOUR Church",
                   "3 QUAY 1"})},
      {"no rewriting", "3",
       ged.substr(ged.find("0 @I1@"), ged.find("0 TRLR") - ged.find("0 @I1@"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const WatchedRun watched = runOnFile(dir, ged, "T\n" + std::string(c.style) + "\nN\n");
    EXPECT_EQ(commandScreens(watched.run.output),
              Lines{kTranslateHead + kDestinationMenu + kAskManipulate + kOutputIs});
    EXPECT_EQ(watched.created, Lines{"tlv.ged"});
    EXPECT_EQ(dir.read("tlv.ged"), head + c.expected + "0 TRLR\n");
  }
}

// "2T" translates file 2; the screen names the file translated.
TEST(TranslateTest, FilePrefixChoosesTheFile) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", kBergs);
  dir.write("old.ged", gedFile({record({"0 @I9@ INDI", "1 NAME Old /One/"})}));
  const RunResult result = runTolven(dir, "new.ged\nold.ged\n2T\n3\nN\nq\n");
  EXPECT_EQ(firstCommandScreen(result.output), "\nTranslate OLD.GED to a new TLV.GED file\n" +
                                                   kDestinationMenu + kAskManipulate + kOutputIs);
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 @I9@ INDI\n1 NAME Old /One/\n0 TRLR\n");
}

// The destination menu comes while no style is chosen: at the first T, again after an answer
// that chose none, not after one that chose a style, whether T or C chose it.
TEST(TranslateTest, StyleIsAskedOnlyWhileNoneIsChosen) {
  const std::string noNumbers = kAskManipulate + kOutputIs;
  const std::string titled =
      gedFile({record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 TITL Dr", "1 FAMS @F1@"}),
               record({"0 @F1@ FAM", "1 WIFE @I1@"})});
  const std::string titledForBrothersKeeper =
      kGedHead +
      "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 TITL Dr.\n1 FAMS @F1@\n0 @F1@ FAM\n1 WIFE @I1@\n0 TRLR\n";
  {
    TempDir dir;
    const WatchedRun watched = runOnFile(dir, titled, "T\n\nN\nT\n?\n2\nN\nT\nN\n");
    EXPECT_EQ(
        commandScreens(watched.run.output),
        (Lines{kTranslateHead + kDestinationMenu + noNumbers,
               kTranslateHead + kDestinationMenu + kDestinationHelp + kDestinationMenu + noNumbers,
               kTranslateHead + noNumbers}));
    // The third translation, without the menu, is written for Brother's Keeper.
    EXPECT_EQ(dir.read("tlv.ged"), titledForBrothersKeeper);
  }
  {
    TempDir dir;
    const RunResult result = runOnPair(dir, titled, titled, compareCommand("2") + "T\nN\n");
    const Lines screens = commandScreens(result.output);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[1], "\nTranslate NEW.GED to a new TLV.GED file\n" + noNumbers);
    EXPECT_EQ(dir.read("tlv.ged"), titledForBrothersKeeper);
  }
}

// Every answer but Y leaves the REFN lines as they are; "?" explains the question first.
TEST(TranslateTest, ReferenceNumbersLeftAlone) {
  // An empty answer counts as no here and the translation is still written, unlike at the
  // identifier and overwrite questions, where it ends the command. The last entry holds two
  // answers: "?" and then a lower-case n.
  for (const char* answer : {"N", "", "x", "?\nn"}) {
    SCOPED_TRACE(answer);
    TempDir dir;
    const WatchedRun watched = runOnFile(dir, kBergs, "T\n3\n" + std::string(answer) + "\n");
    const std::string help =
        std::string(answer).starts_with('?') ? kManipulateHelp + kAskManipulate : std::string();
    EXPECT_EQ(commandScreens(watched.run.output),
              Lines{kTranslateHead + kDestinationMenu + kAskManipulate + help + kOutputIs});
    EXPECT_EQ(dir.read("tlv.ged"), bergsAs(kAnna, kNils, kKarin));
  }
}

// With overwriting on, a number replaces an individual's first REFN line, or is appended when
// there is none. Karin's sub-line and second number stay in place under the new line. With
// overwriting off, an individual who has a number is passed over and uses up none, so Nils gets
// KPL-0001 and not KPL-0002.
TEST(TranslateNumberingTest, NewKeptAndErasedNumbers) {
  // Written out in full because erasing takes the sub-line "2 TYPE user" along with REFN 301. The
  // second number, 302, moves up and survives.
  const Lines karinFirstGone = {"0 @I3@ INDI", "1 NAME Karin /Berg/", "1 REFN 302", "1 FAMC @F1@"};
  struct Case {
    const char* name;
    std::string answers;  // after "Y" at the manipulate question
    std::string screen;   // after the manipulate question
    std::string expected;
  };
  // A bare identifier starts at 0001, whereas a full number is itself the first one handed out.
  // Three individuals therefore end at start + 2: KPL-0000 gives KPL-0002. The digits run from 0
  // to Z, so 00ZZ is followed by 0100 and then 0101. A starting number typed with a refused
  // identifier is not kept: after "ABCDEF-0100", kpl begins at 0001. With "-0005" the overwrite
  // question still comes, but no number is written and no last number is named.
  const Case cases[] = {
      {"kpl: upper-cased, from 0001; Karin's first REFN line replaced", "kpl\nY\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("KPL-0003"),
       bergsAs(with(kAnna, 3, "1 REFN KPL-0001"), with(kNils, kEnd, "1 REFN KPL-0002"),
               with(kKarin, 2, "1 REFN KPL-0003"))},
      {"KPL-0000: the count starts at the number typed", "KPL-0000\ny\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("KPL-0002"),
       bergsAs(with(kAnna, 3, "1 REFN KPL-0000"), with(kNils, kEnd, "1 REFN KPL-0001"),
               with(kKarin, 2, "1 REFN KPL-0002"))},
      {"a starting number in lower case", "xy-00zz\nY\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("XY-0101"),
       bergsAs(with(kAnna, 3, "1 REFN XY-00ZZ"), with(kNils, kEnd, "1 REFN XY-0100"),
               with(kKarin, 2, "1 REFN XY-0101"))},
      {"A B: blanks become zeros", "A B\nY\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("A0B-0003"),
       bergsAs(with(kAnna, 3, "1 REFN A0B-0001"), with(kNils, kEnd, "1 REFN A0B-0002"),
               with(kKarin, 2, "1 REFN A0B-0003"))},
      {"five characters", "ABCDE\nY\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("ABCDE-0003"),
       bergsAs(with(kAnna, 3, "1 REFN ABCDE-0001"), with(kNils, kEnd, "1 REFN ABCDE-0002"),
               with(kKarin, 2, "1 REFN ABCDE-0003"))},
      {"overwrite off: only Nils gets a number", "kpl\nN\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("KPL-0001"),
       bergsAs(kAnna, with(kNils, kEnd, "1 REFN KPL-0001"), kKarin)},
      {"overwrite: any answer but Y is no", "kpl\nx\n",
       kAskIdentifier + kAskOverwrite + kOutputIs + lastUsed("KPL-0001"),
       bergsAs(kAnna, with(kNils, kEnd, "1 REFN KPL-0001"), kKarin)},
      {"overwrite: ? explains", "kpl\n?\ny\n",
       kAskIdentifier + kAskOverwrite + kOverwriteHelp + kAskOverwrite + kOutputIs +
           lastUsed("KPL-0003"),
       bergsAs(with(kAnna, 3, "1 REFN KPL-0001"), with(kNils, kEnd, "1 REFN KPL-0002"),
               with(kKarin, 2, "1 REFN KPL-0003"))},
      {"a blank erases the first REFN line of each individual, with its sub-lines", " \n",
       kAskIdentifier + kOutputIs, bergsAs(with(kAnna, 3, ""), kNils, karinFirstGone)},
      {"an identifier that begins with a blank erases too", " KPL-0005\n",
       kAskIdentifier + kOutputIs, bergsAs(with(kAnna, 3, ""), kNils, karinFirstGone)},
      {"?: the format is explained", "?\nkpl\ny\n",
       kAskIdentifier + kRefnFormatHelp + kAskIdentifier + kAskOverwrite + kOutputIs +
           lastUsed("KPL-0003"),
       bergsAs(with(kAnna, 3, "1 REFN KPL-0001"), with(kNils, kEnd, "1 REFN KPL-0002"),
               with(kKarin, 2, "1 REFN KPL-0003"))},
      {"bad starting numbers: three characters, an underscore, five characters",
       "KPL-8B0\nKPL-8B_0\nKPL-8B000\nKPL-\nKPL-0001\nY\n",
       kAskIdentifier + kRefnStartHelp + kAskIdentifier + kRefnStartHelp + kAskIdentifier +
           kRefnStartHelp + kAskIdentifier + kRefnStartHelp + kAskIdentifier + kAskOverwrite +
           kOutputIs + lastUsed("KPL-0003"),
       bergsAs(with(kAnna, 3, "1 REFN KPL-0001"), with(kNils, kEnd, "1 REFN KPL-0002"),
               with(kKarin, 2, "1 REFN KPL-0003"))},
      {"six characters are asked again without help; their starting number is dropped",
       "ABCDEF\nABCDEF-0100\nkpl\nY\n",
       kAskIdentifier + kAskIdentifier + kAskIdentifier + kAskOverwrite + kOutputIs +
           lastUsed("KPL-0003"),
       bergsAs(with(kAnna, 3, "1 REFN KPL-0001"), with(kNils, kEnd, "1 REFN KPL-0002"),
               with(kKarin, 2, "1 REFN KPL-0003"))},
      {"an empty identifier leaves the REFN lines alone", "-0005\nY\n",
       kAskIdentifier + kAskOverwrite + kOutputIs, bergsAs(kAnna, kNils, kKarin)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Style 3 keeps style rewriting out of the result, so that a difference can only come from the
    // numbering answers.
    const WatchedRun watched = runOnFile(dir, kBergs, "T\n3\nY\n" + c.answers);
    EXPECT_EQ(commandScreens(watched.run.output),
              Lines{kTranslateHead + kDestinationMenu + kAskManipulate + c.screen});
    EXPECT_EQ(dir.read("tlv.ged"), c.expected);
  }
}

// `count` individuals without reference numbers.
std::string unnumbered(int count) {
  std::string ged = "0 HEAD\n";
  for (int k = 1; k <= count; ++k) {
    ged += "0 @I" + std::to_string(k) + "@ INDI\n1 NAME Person" + std::to_string(k) + " /X/\n";
  }
  return ged + "0 TRLR\n";
}

// The REFN lines of a translated file, in file order.
Lines refnLines(const std::string& ged) {
  // The value starts 7 characters after the match, the length of "1 REFN ", and runs to the line
  // end. For "1 REFN KPL-0001" at position 0 the line end is at 15, and 15 - 0 - 7 gives the 8
  // characters of "KPL-0001".
  Lines lines;
  for (std::size_t at = ged.find("1 REFN "); at != std::string::npos;
       at = ged.find("1 REFN ", at + 1)) {
    lines.push_back(ged.substr(at + 7, ged.find('\n', at) - at - 7));
  }
  return lines;
}

TEST(TranslateNumberingTest, CountsInBase36PastZZZZ) {
  {
    TempDir dir;
    // 38 individuals are the 36 values of one digit and two more, so the run has to carry: 8B00 to
    // 8B0Z, then 8B10 and 8B11.
    const WatchedRun watched = runOnFile(dir, unnumbered(38), "T\n3\nY\nKPL-8B00\nY\n");
    Lines expected;
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B",
                              "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N",
                              "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"}) {
      expected.push_back(std::string("KPL-8B0") + digit);
    }
    expected.push_back("KPL-8B10");
    expected.push_back("KPL-8B11");
    EXPECT_EQ(refnLines(dir.read("tlv.ged")), expected);
    // Including the prompt in the text searched for proves that nothing is printed after the line
    // with the last number.
    EXPECT_TRUE(watched.run.output.find(kOutputIs + lastUsed("KPL-8B11") + kEnterCommand) !=
                std::string::npos);
  }
  {
    TempDir dir;
    // The third number does not fit into four characters. It grows to a fifth, KPL-10000, instead
    // of starting again at 0000.
    const WatchedRun watched = runOnFile(dir, unnumbered(3), "T\n3\nY\nkpl-zzzy\nY\n");
    EXPECT_EQ(refnLines(dir.read("tlv.ged")), (Lines{"KPL-ZZZY", "KPL-ZZZZ", "KPL-10000"}));
    EXPECT_TRUE(watched.run.output.find(kOutputIs + lastUsed("KPL-10000") + kEnterCommand) !=
                std::string::npos);
  }
}

// With overwrite off and every individual numbered already, no number is handed out, and
// none is claimed as the last one used.
TEST(TranslateNumberingTest, NoNumberHandedOutNoLastNumberLine) {
  const std::string ged = gedFile({record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 REFN 5"})});
  TempDir dir;
  const WatchedRun watched = runOnFile(dir, ged, "T\n3\nY\nkpl\nN\n");
  EXPECT_EQ(commandScreens(watched.run.output),
            Lines{kTranslateHead + kDestinationMenu + kAskManipulate + kAskIdentifier +
                  kAskOverwrite + kOutputIs});
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 5\n0 TRLR\n");
}

// A record of 350 lines, as many as a record may have, still gets its REFN line.
TEST(TranslateNumberingTest, RecordThatFillsEveryCellGetsItsNumber) {
  Lines lines = {"0 @I1@ INDI", "1 NAME Ann /Lee/"};
  while (lines.size() < 350) lines.push_back("1 EVEN line " + std::to_string(lines.size()));
  const std::string ged = "0 HEAD\n" + joined(lines) + "0 @I2@ INDI\n1 NAME Bo /Lee/\n0 TRLR\n";
  TempDir dir;
  const WatchedRun watched = runOnFile(dir, ged, "T\n3\nY\nkpl\nY\n");
  EXPECT_EQ(dir.read("tlv.ged"), "0 HEAD\n" + joined(lines) + "1 REFN KPL-0001\n" +
                                     "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 REFN KPL-0002\n0 TRLR\n");
}

// Individuals are the records whose tag is INDI, whatever their identifiers look like: each
// gets its number or loses its REFN line; a source, even one named like an individual, and a
// family keep theirs.
TEST(TranslateNumberingTest, IndividualsAreKnownByTheirTag) {
  const Lines people[] = {
      {"0 @P12@ INDI", "1 NAME Ann /Lee/", "1 REFN 7"},
      {"0 @12@ INDI", "1 NAME Bo /Lee/"},
      {"0 @I@ INDI", "1 NAME Cy /Lee/", "1 REFN 9"},
      {"0 @I5@ SOUR", "1 TITL Parish book", "1 REFN S-1"},
      {"0 @F1@ FAM", "1 HUSB @12@", "1 REFN F-1"},
  };
  std::string ged = "0 HEAD\n";
  for (const Lines& lines : people) ged += joined(lines);
  ged += "0 TRLR\n";
  const auto translated = [&](const Lines& ann, const Lines& bo, const Lines& cy) {
    return "0 HEAD\n" + joined(ann) + joined(bo) + joined(cy) + joined(people[3]) +
           joined(people[4]) + "0 TRLR\n";
  };
  struct Case {
    const char* name;
    std::string answers;
    std::string expected;
  };
  const Case cases[] = {
      {"new numbers", "kpl\nY\n",
       translated(with(people[0], 2, "1 REFN KPL-0001"), with(people[1], kEnd, "1 REFN KPL-0002"),
                  with(people[2], 2, "1 REFN KPL-0003"))},
      {"erased", " \n", translated(with(people[0], 2, ""), people[1], with(people[2], 2, ""))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    runOnFile(dir, ged, "T\n3\nY\n" + c.answers);
    EXPECT_EQ(dir.read("tlv.ged"), c.expected);
  }
}

// An empty answer to the identifier or the overwrite question ends the command before
// "tlv.ged" is touched: a translation of an earlier run stays as it was.
TEST(TranslateTest, EmptyAnswerEndsWithoutWritingAFile) {
  struct Case {
    const char* answers;
    std::string screen;
  };
  // The last answer of each case is the empty one. It is tried at the first identifier question,
  // after a refused starting number, at the overwrite question, and after that question's help.
  const Case cases[] = {
      {"Y\n\n", kAskIdentifier},
      {"Y\nKPL-8B0\n\n", kAskIdentifier + kRefnStartHelp + kAskIdentifier},
      {"Y\nkpl\n\n", kAskIdentifier + kAskOverwrite},
      {"Y\nkpl\n?\n\n", kAskIdentifier + kAskOverwrite + kOverwriteHelp + kAskOverwrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // Without an earlier file the run shows that none is created, and with one that its content is
    // not emptied or replaced.
    for (const bool earlier : {false, true}) {
      TempDir dir;
      if (earlier) dir.write("tlv.ged", "an earlier translation\n");
      const WatchedRun watched = runOnFile(dir, kBergs, "T\n1\n" + std::string(c.answers));
      EXPECT_EQ(commandScreens(watched.run.output),
                Lines{kTranslateHead + kDestinationMenu + kAskManipulate + c.screen});
      EXPECT_TRUE(watched.created.empty());
      EXPECT_TRUE(watched.changed.empty());
      EXPECT_EQ(dir.exists("tlv.ged"), earlier);
    }
  }
}

// "tlv.ged" that cannot be created or written: the error is said, no output is claimed, and
// no unfinished translation is left behind.
TEST(TranslateTest, FailingOutputFileIsReported) {
  {
    TempDir dir;
    // A directory of that name makes opening fail. The error appears after the overwrite answer,
    // so the file is opened only when all questions have been answered.
    dir.makeDir("tlv.ged");
    const WatchedRun watched = runOnFile(dir, kBergs, "T\n1\nY\nkpl\nY\n");
    EXPECT_EQ(commandScreens(watched.run.output),
              Lines{kTranslateHead + kDestinationMenu + kAskManipulate + kAskIdentifier +
                    kAskOverwrite + "Error opening file TLV.GED\n"});
    // Clearing up after the failure must not remove something that the command did not create.
    EXPECT_TRUE(std::filesystem::is_directory(dir.pathOf("tlv.ged")));
  }
  {
    TempDir dir;
    // On Linux "/dev/full" can be opened, but writing to it fails for lack of space. The link thus
    // leads past the opening error to the writing error.
    std::filesystem::create_symlink("/dev/full", dir.pathOf("tlv.ged"));
    const WatchedRun watched = runOnFile(dir, kBergs, "T\n1\nY\nkpl\nY\n");
    EXPECT_EQ(commandScreens(watched.run.output),
              Lines{kTranslateHead + kDestinationMenu + kAskManipulate + kAskIdentifier +
                    kAskOverwrite + "Error writing file TLV.GED\n"});
    // is_symlink looks at the link itself and not at its target, so this checks that the name
    // "tlv.ged" was removed from the directory.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.pathOf("tlv.ged")));
  }
}

// A record of more than 350 lines is copied whole (records are as long as the file makes them).
TEST(TranslateTest, LongRecordIsCopiedWhole) {
  std::string ged = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Bo /Lee/\n";
  std::string copied = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 @I2@ INDI\n1 NAME Bo /Lee/\n";
  for (int k = 0; k < 350; ++k) {
    ged += "1 EVEN line " + std::to_string(k) + "\n";
    copied += "1 EVEN line " + std::to_string(k) + "\n";
  }
  ged += "0 TRLR\n";
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("family.ged", ged);
  const WatchedRun watched = runWatched(dir, "family.ged\n\nT\n3\nN\nq\n");
  EXPECT_EQ(watched.run.exitCode, 0);
  EXPECT_TRUE(
      textAfter(watched.run.output, kAskManipulate).starts_with("\nOutput is in file TLV.GED\n"))
      << watched.run.output;
  EXPECT_EQ(dir.read("tlv.ged"), copied + "0 TRLR\n");
}

// The bundled newest example, translated for PAF with new reference numbers.
TEST(TranslateTest, BundledExample) {
  std::ifstream example(std::string(TOLVEN_SOURCE_DIR) + "/examples/new.ged", std::ios::binary);
  const std::string newGed((std::istreambuf_iterator<char>(example)),
                           std::istreambuf_iterator<char>());
  TempDir dir;
  const RunResult result = runOnFile(dir, newGed, "T\n1\nY\nTLV-0001\nY\n").run;
  const std::string screen = firstCommandScreen(result.output);
  EXPECT_TRUE(screen.ends_with(kOutputIs + lastUsed("TLV-000J"))) << screen;
  const std::string ged = dir.read("tlv.ged");
  EXPECT_TRUE(ged.starts_with("0 HEAD\n1 SOUR HANDWRITTEN\n")) << ged;
  EXPECT_NE(ged.find("\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME Anders /Lindqvist/\n"),
            std::string::npos);
  EXPECT_TRUE(ged.ends_with("\n0 TRLR\n"));
  EXPECT_EQ(refnLines(ged).size(), 19u);
  EXPECT_NE(ged.find("1 NOTE !BIRTH: Parish register of Vaxjo\n"), std::string::npos);
}

}  // namespace
}  // namespace tolven::e2e
