// The C command of the real program: the report "tlv.mm" and the new records "tlv.ged" that
// it writes for pairs of small files, checked byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/output_entries.h"
#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

// John and Mary with their family: individuals up to I2, families up to F1.
const std::string kSmiths = gedFile({
    record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@"}),
    record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F1@"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}),
});

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened fails the
// expectation, but the test goes on with an empty text.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last line gets its newline too, so joined texts can be put one after another; an empty list
// gives an empty text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// "N - name - what" as the report writes it for an individual: the name padded to 35.
std::string personLine(const std::string& number, const std::string& name,
                       const std::string& what) {
  return number + " - " + padded(name, 35) + " - " + what + "\n";
}

TEST(CompareFilesTest, IdenticalFilesGiveOnlyTheHeadAndTheTrailer) {
  TempDir dir;
  const RunResult result = runOnPair(dir, kSmiths, kSmiths, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("3", "2"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "2"));
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n");
}

// A link to a family that neither file holds leads nowhere: a record that is the same in both
// files for all that is no change. A link to a family that file 1 holds and file 2 lacks still
// marks the record.
TEST(CompareFilesTest, LinksToAFamilyNeitherFileHoldsAreNoChange) {
  const std::string dangling = gedFile({
      record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@", "1 FAMS @F9@"}),
      record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F1@"}),
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}),
  });
  TempDir dir;
  runOnPair(dir, dangling, dangling, compareCommand());
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "2"));
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n");

  // The same link, with F9 in file 1 only: John's record shows the new family.
  const std::string withF9 =
      dangling.substr(0, dangling.rfind("0 TRLR")) + "0 @F9@ FAM\n1 HUSB @I1@\n0 TRLR\n";
  TempDir other;
  runOnPair(other, withF9, dangling, compareCommand());
  EXPECT_NE(other.read("tlv.mm").find("FAMS  F9  <<="), std::string::npos) << other.read("tlv.mm");
}

// A link to a record that the old database has is left out of a new record together with the
// lines below it, which would stand under the line before it otherwise.
TEST(CompareFilesTest, ALinkLeftOutTakesItsSubLinesAlong) {
  const std::string oldGed = gedFile({
      record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 FAMS @F1@"}),
      record({"0 @I2@ INDI", "1 NAME Ann /Smith/", "1 FAMC @F1@"}),
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@"}),
  });
  const std::string newGed = gedFile({
      record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 FAMS @F1@"}),
      record({"0 @I2@ INDI", "1 NAME Ann /Smith/", "1 FAMC @F1@"}),
      record({"0 @I3@ INDI", "1 NAME Eva /Smith/", "1 FAMC @F1@", "2 PEDI birth", "1 FAMS @F2@",
              "2 NOTE first", "1 SEX F"}),
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@"}),
      record({"0 @F2@ FAM", "1 WIFE @I3@", "1 CHIL @I1@", "2 _FREL Adopted", "1 MARR"}),
  });
  TempDir dir;
  runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead +
                                     "0 @I3@ INDI\n1 NAME Eva /Smith/\n1 FAMS @F2@\n2 NOTE first\n"
                                     "1 SEX F\n0 @F2@ FAM\n1 WIFE @I3@\n1 MARR\n0 TRLR\n");
}

// A file must hold an individual record to be taken at all: the program ends as soon as such
// a file is chosen, before any command can run.
TEST(CompareFilesTest, FilesWithoutIndividualsEndTheProgramWhenChosen) {
  const std::string headOnly = "0 HEAD\n1 CHAR ASCII\n0 TRLR\n";
  const std::string trailerOnly = "0 TRLR\n";
  struct Case {
    const char* name;
    std::string newGed;
    std::string oldGed;
    std::string screenEnd;
  };
  // When file 1 is refused, the question for file 2 never appears, so the first two cases end
  // right after kAskNewest. The last two pass file 1, which has individuals, and fail on file 2.
  const Case cases[] = {
      {"both files head only", headOnly, headOnly, kAskNewest + kNoIndividuals},
      {"both files trailer only", trailerOnly, trailerOnly, kAskNewest + kNoIndividuals},
      {"file 2 head only", kSmiths, headOnly, kAskNewest + kAskOldest + kNoIndividuals},
      {"file 2 trailer only", kSmiths, trailerOnly, kAskNewest + kAskOldest + kNoIndividuals},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult result = runOnPair(dir, c.newGed, c.oldGed, compareCommand());
    // One character more than the expected ending is taken, and it must be a newline: this proves
    // that the ending begins on a line of its own and is not the tail of a longer line.
    EXPECT_EQ(lastChars(result.output, c.screenEnd.size() + 1), "\n" + c.screenEnd);
    EXPECT_FALSE(dir.exists("tlv.mm"));
    EXPECT_FALSE(dir.exists("tlv.ged"));
  }
}

TEST(CompareFilesTest, RefusesTheSameFileTwice) {
  // Three ways to name one file twice: an empty second answer, the same name in capitals, and a
  // name without its extension. Only new.ged is written below, so each pair has to lead back to
  // that single file.
  for (const char* paths : {"new.ged\n\n", "new.ged\nNEW.GED\n", "NEW\nnew.ged\n"}) {
    SCOPED_TRACE(paths);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("new.ged", kSmiths);
    const RunResult result = runTolven(dir, std::string(paths) + "C\nq\n");
    EXPECT_EQ(firstCommandScreen(result.output),
              "\nCompare two GEDCOM files\n" + kDifferentFilesHelp);
    // The refusal ends only the command, not the program: the q that follows is still read and
    // gives a normal end.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(dir.exists("tlv.mm"));
    EXPECT_FALSE(dir.exists("tlv.ged"));
  }
}

// File 2 skips I3 and F2 and ends at I4 and F3: I3 and F2 of file 1 fill empty slots, I5 and F4
// are new. Links to records that file 2 has are dropped: family links of individuals with a
// report line, member links of families silently. Links to the skipped numbers stay.
TEST(CompareFilesTest, NewAndInsertedRecordsKeepOnlyLinksToRecordsFile2Lacks) {
  const std::string john = record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@"});
  const std::string mary = record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F1@"});
  const std::string paul = record({"0 @I4@ INDI", "1 NAME Paul /Brown/", "1 SEX M", "1 FAMS @F3@"});
  const std::string f1 = record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"});
  const std::string f3 = record({"0 @F3@ FAM", "1 HUSB @I4@"});
  const std::string oldGed = gedFile({john, mary, paul, f1, f3});
  const std::string newGed = gedFile({
      john,
      mary,
      record({"0 @I3@ INDI", "1 NAME Ann /Smith/", "1 SEX F", "1 FAMC @F1@", "1 FAMS @F2@"}),
      paul,
      record({"0 @I5@ INDI", "1 NAME Tom /Brown/", "1 SEX M", "1 FAMC @F3@", "1 FAMS @F2@",
              "1 FAMS @F4@"}),
      f1,
      record({"0 @F2@ FAM", "1 HUSB @I5@", "1 WIFE @I3@", "1 CHIL @I1@"}),
      f3,
      record({"0 @F4@ FAM", "1 HUSB @I5@", "1 WIFE @I2@", "1 CHIL @I4@"}),
  });

  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("5", "4"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
            reportHead("5", "4") + "\n" + personLine("3", "Ann /Smith/", "inserted in empty slot") +
                personLine("3", "Ann /Smith/", "member of old family FAMC @F1@") +
                personLine("5", "Tom /Brown/", "member of old family FAMC @F3@") +
                "\n2 - new family inserted in empty slot\n");
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + joined({
                                                "0 @I3@ INDI",
                                                "1 NAME Ann /Smith/",
                                                "1 SEX F",
                                                "1 FAMS @F2@",
                                                "0 @I5@ INDI",
                                                "1 NAME Tom /Brown/",
                                                "1 SEX M",
                                                "1 FAMS @F2@",
                                                "1 FAMS @F4@",
                                                "0 @F2@ FAM",
                                                "1 HUSB @I5@",
                                                "1 WIFE @I3@",
                                                "0 @F4@ FAM",
                                                "1 HUSB @I5@",
                                                "0 TRLR",
                                            }));
}

// Records pair by kind as well as by number: file 1 lacks I2 and file 2's last individual I5,
// and F2. Each missing individual is reported once per NAME line, with a long name kept whole;
// the missing family gives no line, and file 1's families, which follow its last individual,
// are not taken for records that fill empty slots.
TEST(CompareFilesTest, RecordsMissingFromFile1AreReportedDeleted) {
  const std::string ann = record({"0 @I1@ INDI", "1 NAME Ann /Berg/", "1 SEX F"});
  const std::string cy = record({"0 @I3@ INDI", "1 NAME Cy /Berg/", "1 SEX M"});
  const std::string di = record({"0 @I4@ INDI", "1 NAME Di /Berg/", "1 SEX F"});
  const std::string f1 = record({"0 @F1@ FAM", "1 WIFE @I1@", "1 CHIL @I3@"});
  const std::string f3 = record({"0 @F3@ FAM", "1 WIFE @I4@"});
  const std::string oldGed = gedFile({
      ann,
      record({"0 @I2@ INDI", "1 NAME Bo /Berg/", "1 SEX M", "1 NAME Bo /Holm/"}),
      cy,
      di,
      record({"0 @I5@ INDI", "1 NAME Eduard Johannes Maria /von Bergenstrahle/", "1 SEX M"}),
      f1,
      record({"0 @F2@ FAM", "1 HUSB @I2@"}),
      f3,
  });
  const std::string newGed = gedFile({ann, cy, di, f1, f3});

  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("6", "4"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
            reportHead("6", "4") + "\n" + personLine("2", "Bo /Berg/", "deleted") + "\n" +
                personLine("2", "Bo /Berg/", "deleted") + "\n" +
                "5 - Eduard Johannes Maria /von Bergenstrahle/ - deleted\n");
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n");
}

// Sources, repositories and notes after the families are neither families nor new records.
TEST(CompareFilesTest, OtherRecordKindsDoNotCountAsFamilies) {
  const std::vector<std::string> common = {
      record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 SEX F", "1 FAMS @F1@"}),
      record({"0 @I2@ INDI", "1 NAME Bo /Ek/", "1 SEX M", "1 FAMS @F2@"}),
  };
  const std::string families =
      record({"0 @F1@ FAM", "1 WIFE @I1@"}) + record({"0 @F2@ FAM", "1 HUSB @I2@"});
  const std::string others = record({"0 @S4@ SOUR", "1 TITL Parish book"}) +
                             record({"0 @R7@ REPO", "1 NAME Town archive"}) +
                             record({"0 @N9@ NOTE Seen in the census"});
  const std::string cy = record({"0 @I3@ INDI", "1 NAME Cy /Ek/", "1 SEX M", "1 FAMS @F3@"});
  const std::string f3 = record({"0 @F3@ FAM", "1 HUSB @I3@"});
  const std::string oldGed = gedFile({common[0], common[1], families, others});
  const std::string newGed = gedFile({common[0], common[1], cy, families, f3, others});

  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("3", "3"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "3"));
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + cy + f3 + "0 TRLR\n");
}

TEST(CompareFilesTest, File2WithoutFamiliesEndsTheCommandWithoutFiles) {
  const std::string people = record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 SEX F"});
  const std::string source = record({"0 @S4@ SOUR", "1 TITL Parish book"});
  // Both versions of file 2 hold an individual, so they are accepted when chosen and fail only
  // when the command scans for numbers. In the second, a source record follows the individual and
  // must not be taken for the start of the families.
  for (const std::string& oldGed : {gedFile({people}), gedFile({people, source})}) {
    SCOPED_TRACE(oldGed);
    TempDir dir;
    const RunResult result = runOnPair(dir, kSmiths, oldGed, compareCommand());
    // The screen stops at the scan: no numbers are shown and no comparison starts, which is why
    // neither output file exists afterwards.
    EXPECT_EQ(firstCommandScreen(result.output),
              kCompareQuestions + kFindingNumbers +
                  "\nUnexpected End-of-File found in file OLD.GED\n"
                  "We found the EOF before finding the families\n");
    EXPECT_FALSE(dir.exists("tlv.mm"));
    EXPECT_FALSE(dir.exists("tlv.ged"));
  }
}

// Numbers beyond 16 bits are kept whole, and a record numbered 64000 is an ordinary record:
// the walk goes on past it to the families.
TEST(CompareFilesTest, WideRecordNumbersAreComparedAndPrintedWhole) {
  const std::string ann = record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 SEX F"});
  const std::string dag = record({"0 @I70000@ INDI", "1 NAME Dag /Ek/", "1 SEX M"});
  const std::string f1 = record({"0 @F1@ FAM", "1 WIFE @I1@"});
  const std::string oldGed = gedFile({
      ann,
      record({"0 @I64000@ INDI", "1 NAME Carl /Ek/", "1 SEX M", "1 BIRT", "2 DATE 1900"}),
      dag,
      record({"0 @I152733931767@ INDI", "1 NAME Old /Timer/", "1 SEX M"}),
      f1,
  });
  const std::string newGed = gedFile({
      ann,
      record({"0 @I64000@ INDI", "1 NAME Carl /Ek/", "1 SEX M", "1 BIRT", "2 DATE 1901"}),
      dag,
      record({"0 @I152733931766@ INDI", "1 NAME New /Comer/", "1 SEX M", "1 FAMS @F1@"}),
      f1,
      record({"0 @F2@ FAM", "1 MARR", "2 DATE 1950"}),
  });

  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("152733931768", "2"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
            reportHead("152733931768", "2") + "\n   I64000 " + padded("Carl /Ek/", 30) +
                " SEX M      (first 5 - last 5)\n"
                "*  BIRT  1901\n"
                "\n" +
                personLine("152733931766", "New /Comer/", "inserted in empty slot") +
                personLine("152733931766", "New /Comer/", "member of old family FAMS @F1@") + "\n" +
                personLine("152733931767", "Old /Timer/", "deleted"));
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + joined({
                                                "0 @I152733931766@ INDI",
                                                "1 NAME New /Comer/",
                                                "1 SEX M",
                                                "0 @F2@ FAM",
                                                "1 MARR",
                                                "2 DATE 1950",
                                                "0 TRLR",
                                            }));
}

// The difference block of a changed individual, I12 of the files below, which also hold F3.
TEST(CompareReportTest, IndividualDifferenceBlocks) {
  const std::vector<std::string> john = {"0 @I12@ INDI", "1 NAME John /Smith/", "1 SEX M",
                                         "1 BIRT",       "2 DATE 12 DEC 1925",  "2 PLAC Boston",
                                         "1 FAMS @F3@"};
  // John with line `k` replaced by `line`, or with `line` put before line k when `insert`.
  auto johnWith = [&](std::size_t k, const std::string& line, bool insert = false) {
    std::vector<std::string> lines = john;
    if (insert) {
      lines.insert(lines.begin() + static_cast<long>(k), line);
    } else {
      lines[k] = line;
    }
    return lines;
  };
  const std::string head = "I12   John /Smith/                   SEX M  ";
  struct Case {
    const char* name;
    std::vector<std::string> newJohn;
    std::vector<std::string> oldJohn;
    const char* ignoreRefn;
    std::string block;  // what the report holds after its head
  };
  const Case cases[] = {
      {"birth date changed", john, johnWith(4, "2 DATE 12 DEC 1924"), "N",
       "\n   " + head + "    (first 5 - last 5)\n" +
           "*  BIRT  12 DEC 1925    Boston\n"
           "   FAMS  F3\n"},
      {"capitalization", john, johnWith(1, "1 NAME John /SMITH/"), "N",
       "\n*  " + head + "  << CAPITALIZATION\n----- WAS   John /SMITH/      12 DEC 1925\n"},
      {"new spelling", john, johnWith(1, "1 NAME John /Smyth/"), "N",
       "\n*  " + head + "  << NEW SPELLING\n----- WAS   John /Smyth/      12 DEC 1925\n"},
      {"different person",
       john,
       {"0 @I12@ INDI", "1 NAME Jack /Jones/", "1 SEX M", "1 BIRT", "2 DATE 3 MAR 1901",
        "2 PLAC Boston", "1 FAMS @F3@"},
       "N",
       "\n*  " + head + "  << DIFFERENT PERSON?\n----- WAS   Jack /Jones/      3 MAR 1901\n" +
           "*  BIRT  12 DEC 1925    Boston\n"
           "   FAMS  F3\n"},
      {"name and sex changed: nothing listed is marked",
       john,
       {"0 @I12@ INDI", "1 NAME Jack /Jones/", "1 SEX F", "1 BIRT", "2 DATE 12 DEC 1925",
        "2 PLAC Boston", "1 FAMS @F3@"},
       "N",
       "\n*  " + head + "  << DIFFERENT PERSON?\n----- WAS   Jack /Jones/      12 DEC 1925\n" +
           "   BIRT  12 DEC 1925    Boston\n"
           "   FAMS  F3\n"},
      {"a long name is kept whole",
       johnWith(1, "1 NAME Johannes Christoffer /Smith-Lindqvist/"),
       {"0 @I12@ INDI", "1 NAME Johannes Christoffer /Smith-Lindqvist/", "1 SEX M", "1 BIRT",
        "2 DATE 12 DEC 1924", "2 PLAC Boston", "1 FAMS @F3@"},
       "N",
       "\n   I12   Johannes Christoffer /Smith-Lindqvist/ SEX M      (first 5 - last 5)\n"
       "*  BIRT  12 DEC 1925    Boston\n"
       "   FAMS  F3\n"},
      {"file 2 longer: the range ends after file 1's record", john,
       johnWith(7, "1 OCCU Smith", true), "N",
       "\n   " + head + "    (first 8 - last 8)\n" +
           "   BIRT  12 DEC 1925    Boston\n"
           "   FAMS  F3\n"},
      {"REFN changed, REFN lines compared", johnWith(6, "1 REFN A-12", true),
       johnWith(6, "1 REFN 12", true), "N",
       "\n   " + head + "    (first 7 - last 7)\n" +
           "   BIRT  12 DEC 1925    Boston\n"
           "*  REFN A-12\n"
           "   FAMS  F3\n"},
      {"REFN changed, REFN lines ignored", johnWith(6, "1 REFN A-12", true),
       johnWith(6, "1 REFN 12", true), "Y", ""},
      {"REFN only in file 2, REFN lines ignored", john, johnWith(6, "1 REFN 12", true), "y", ""},
  };
  const std::string f3 = record({"0 @F3@ FAM", "1 HUSB @I12@"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    runOnPair(dir, gedFile({joined(c.newJohn), f3}), gedFile({joined(c.oldJohn), f3}),
              compareCommand("1", c.ignoreRefn));
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("13", "4") + c.block);
    EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n");
  }
}

TEST(CompareReportTest, FamilyDifferenceBlocks) {
  const std::string people = record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M"}) +
                             record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F"}) +
                             record({"0 @I3@ INDI", "1 NAME Ann /Smith/", "1 SEX F"});
  auto couple = [](const char* date) {
    return record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", date, "2 PLAC Leeds",
                   "1 CHIL @I3@"});
  };
  const std::string newGed = gedFile(
      {people, couple("2 DATE 1 JUN 1950"), record({"0 @F2@ FAM", "1 WIFE @I2@", "1 CHIL @I3@"})});
  const std::string oldGed = gedFile(
      {people, couple("2 DATE 1 JUN 1951"), record({"0 @F2@ FAM", "1 WIFE @I2@", "1 CHIL @I1@"})});

  TempDir dir;
  runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("4", "3") +
                                                    "\n"
                                                    "   F1     HUSB  I1   WIFE  I2\n"
                                                    "*  MARR  1 JUN 1950    Leeds\n"
                                                    "   CHIL  I3\n"
                                                    "\n"
                                                    "*  F2     WIFE  I2   \n"
                                                    "*  CHIL  I3\n");
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n");
}

// "C" followed by any text asks for the first new numbers instead of scanning file 2.
TEST(CompareNumbersTest, TypedNumbersReplaceTheScan) {
  const std::string asked =
      "\n   Enter starting New Individual: "
      "   Enter starting New Family    : "
      "\n";
  const std::string johnMarked =
      "\n   I1    John /Smith/                   SEX M      (first 4 - last 4)\n"
      "*  FAMS  F1  <<================================= NEW FAMILY\n";
  const std::string maryMarked =
      "\n   I2    Mary /Jones/                   SEX F      (first 4 - last 4)\n"
      "*  FAMS  F1  <<================================= NEW FAMILY\n";
  struct Case {
    const char* name;
    std::string answers;
    std::string firstIndividual;
    std::string firstFamily;
    std::string reportBody;  // after the report's head
    std::string newRecords;
  };
  const Case cases[] = {
      {"above every record", "I50\nF20\n", "50", "20", "", ""},
      // I2 is new although file 2 has it: file 2's I2 is passed over without a report.
      {"digits only", "2\n2\n", "2", "2",
       personLine("2", "Mary /Jones/", "member of old family FAMS @F1@"),
       "0 @I2@ INDI\n1 NAME Mary /Jones/\n1 SEX F\n"},
      // F1 is new: the links to it always count as changes, and are marked.
      {"lower-case kind letters", "i50\nf1\n", "50", "1", johnMarked + maryMarked, "0 @F1@ FAM\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult result =
        runOnPair(dir, kSmiths, kSmiths, compareCommand("1", "N", "C1") + c.answers);
    EXPECT_EQ(firstCommandScreen(result.output),
              kCompareQuestions + asked + "   Starting the comparison\n" + kComparisonComplete);
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
              reportHead(c.firstIndividual, c.firstFamily) + c.reportBody);
    EXPECT_EQ(dir.read("tlv.ged"), kGedHead + c.newRecords + "0 TRLR\n");
  }
}

// Typed numbers replace only the first new numbers: the skipped numbers that the last scan
// found still mark links to records that file 2 lacks.
TEST(CompareNumbersTest, TypedNumbersKeepTheSkippedNumbersOfTheLastScan) {
  const std::string john = record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M"});
  const std::string ann = record({"0 @I3@ INDI", "1 NAME Ann /Smith/", "1 SEX F"});
  // File 2 has I1 and I3 but no I2, so a scan finds 2 as a skipped number.
  const std::string oldGed =
      gedFile({john, ann, record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I3@"})});
  const std::string newGed = gedFile({
      john,
      record({"0 @I2@ INDI", "1 NAME Eva /Smith/", "1 SEX F"}),
      ann,
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I2@", "1 CHIL @I3@"}),
  });

  TempDir dir;
  // The first command scans file 2 and the second takes typed numbers, both in one run of the
  // program, since the skipped numbers have to last from one command to the next. tlv.mm then
  // holds the second report, as its head with 50 and 50 shows.
  runOnPair(dir, newGed, oldGed, compareCommand() + compareCommand("1", "N", "C1") + "I50\nF50\n");
  // I2 is below the typed 50 and is still treated as an empty slot, so the link to it in F1 is
  // marked as new. I3 is marked as well: file 2 has the same child one line earlier in the family.
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
            reportHead("50", "50") + "\n" +
                personLine("2", "Eva /Smith/", "inserted in empty slot") +
                "\n"
                "*  F1     HUSB  I1   \n"
                "*  CHIL  I2  <<======================= NEW INDIVIDUAL\n"
                "*  CHIL  I3\n");
}

TEST(CompareNumbersTest, EmptyOrZeroNumberEndsWithoutFiles) {
  const std::string askIndividual = "\n   Enter starting New Individual: ";
  const std::string askFamily = "   Enter starting New Family    : ";
  struct Case {
    const char* answers;
    std::string screen;  // after the two questions of every comparison
  };
  // An empty answer ends the command at once: an empty first one means that the family is never
  // asked for. A zero is noticed only after both answers, hence the blank line that ends those
  // screens. A kind letter without digits, as in "F", and a text such as "x" count as zero.
  const Case cases[] = {
      {"\n", askIndividual},
      {"I50\n\n", askIndividual + askFamily},
      {"0\nF20\n", askIndividual + askFamily + "\n"},
      {"I50\nF0\n", askIndividual + askFamily + "\n"},
      {"I50\nF\n", askIndividual + askFamily + "\n"},
      {"x\n20\n", askIndividual + askFamily + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    TempDir dir;
    const RunResult result =
        runOnPair(dir, kSmiths, kSmiths, compareCommand("1", "N", "C1") + c.answers);
    // The whole screen is compared, so a start of the comparison after a refused number would fail
    // the test.
    EXPECT_EQ(firstCommandScreen(result.output), kCompareQuestions + c.screen);
    EXPECT_FALSE(dir.exists("tlv.mm"));
    EXPECT_FALSE(dir.exists("tlv.ged"));
  }
}

// "2 SOUR " or "1 OCCU " followed by text, so that the whole line is `length` long.
std::string lineOfLength(const std::string& start, std::size_t length) {
  std::string line =
      start +
      "Register of baptisms, marriages and burials of the parish of Saint Mary in Boston, "
      "Suffolk County";
  // If the text were too short, resize would fill the line up with null characters instead of
  // cutting it. With a start of 7 characters, lengths up to 104 are possible.
  EXPECT_GE(line.size(), length);
  line.resize(length);
  return line;
}

// A new individual, Eva (I2), and her new family (F2), written in each destination style.
TEST(CompareStyleTest, NewRecordsAreWrittenInTheDestinationStyle) {
  const std::string source78 = lineOfLength("2 SOUR ", 78);
  const std::string source79 = lineOfLength("2 SOUR ", 79);
  const std::string occupation73 = lineOfLength("1 OCCU ", 73);
  const std::string occupation74 = lineOfLength("1 OCCU ", 74);
  const std::vector<std::string> unchanged = {
      "1 TITL Capt", "1 BIRT",        "2 SOUR Parish register",
      "3 QUAY 3",    "1 OCCU Weaver", "1 NOTE !DEATH: Town records"};
  std::vector<std::string> unchangedWithOldLink = unchanged;
  unchangedWithOldLink.insert(unchangedWithOldLink.begin() + 1, "1 FAMC @F1@");
  const std::string familyAsIs = "0 @F2@ FAM\n1 WIFE @I2@\n1 MARR\n2 SOUR Church book\n3 QUAY 2\n";
  const std::string familyPaf = "0 @F2@ FAM\n1 WIFE @I2@\n1 MARR\n2 SOUR Church book\n";
  struct Case {
    const char* name;
    const char* style;
    std::vector<std::string> eva;  // her lines after the name line
    std::vector<std::string> written;
    std::string family;
  };
  const Case cases[] = {
      {"PAF: sources and occupation become notes",
       "1",
       {"1 SEX F", "2 SOUR Family bible", "1 BIRT", "2 DATE 1 MAY 1900", "2 SOUR Parish register",
        "3 QUAY 3", "1 CHR", "2 SOUR Church book", "1 OCCU Weaver"},
       {"1 SEX F", "1 NOTE !SOURCE: Family bible", "1 BIRT", "2 DATE 1 MAY 1900",
        "1 NOTE !BIRTH: Parish register", "1 CHR", "1 NOTE !CHRISTENING: Church book",
        "1 NOTE !OCCUPATION: Weaver"},
       familyPaf},
      {"PAF: long texts take two lines",
       "1",
       {"1 BIRT", source78, "1 DEAT", source79, "3 CONT second", "3 CONT third", "3 CONT fourth",
        occupation73, occupation74},
       {"1 BIRT", "1 NOTE !BIRTH: " + source78.substr(7), "1 DEAT",
        "1 NOTE !DEATH:", "2 CONT" + source79.substr(6), "2 CONT second", "2 CONT third",
        "3 CONT fourth", "1 NOTE !OCCUPATION: " + occupation73.substr(7),
        "1 NOTE !OCCUPATION:", "2 CONT" + occupation74.substr(6)},
       familyPaf},
      {"Brother's Keeper: titles end in a period, event notes become events",
       "2",
       {"1 TITL Capt", "1 TITL Dr. med", "1 NOTE !BIRTH: Parish register", "2 SOUR Bible",
        "3 QUAY 1", "1 NOTE !CHRISTENING: Parish book", "1 NOTE !OCCUPATION: Farmer",
        "1 NOTE !DEATH:", "2 CONT Town records"},
       {"1 TITL Capt.", "1 TITL Dr. med", "1 BIRT", "2 SOUR  Parish register", "2 SOUR Bible",
        "3 QUAY 1", "1 CHR", "1 NOTE  Parish book", "1 OCCU  Farmer", "1 DEAT", "2 SOUR ",
        "1 NOTE Town records"},
       familyAsIs},
      {"style 0: no rewriting", "0", unchanged, unchanged, familyAsIs},
      {"style 3: no rewriting, links still filtered", "3", unchangedWithOldLink, unchanged,
       familyAsIs},
      {"empty answer: no rewriting", "", unchanged, unchanged, familyAsIs},
  };
  const std::string ann = record({"0 @I1@ INDI", "1 NAME Ann /Berg/", "1 SEX F"});
  const std::string f1 = record({"0 @F1@ FAM", "1 WIFE @I1@"});
  const std::string f2 =
      record({"0 @F2@ FAM", "1 WIFE @I2@", "1 MARR", "2 SOUR Church book", "3 QUAY 2"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> eva = {"0 @I2@ INDI", "1 NAME Eva /Berg/"};
    eva.insert(eva.end(), c.eva.begin(), c.eva.end());
    std::vector<std::string> written = {"0 @I2@ INDI", "1 NAME Eva /Berg/"};
    written.insert(written.end(), c.written.begin(), c.written.end());
    TempDir dir;
    runOnPair(dir, gedFile({ann, joined(eva), f1, f2}), gedFile({ann, f1}),
              compareCommand(c.style));
    EXPECT_EQ(dir.read("tlv.ged"), kGedHead + joined(written) + c.family + "0 TRLR\n");
  }
}

// An output file that cannot be created or written: the command says so and does not claim
// its results.
TEST(CompareOutputTest, FailingOutputFilesAreReported) {
  struct Case {
    const char* name;
    const char* file;
    bool directory;  // a directory of that name; otherwise a link to the full device
    std::string screenEnd;
  };
  // A directory makes the opening fail, so the error comes before the comparison starts. The full
  // device can be opened but refuses what is written, so its error comes after the start. In
  // neither case does the completion message appear.
  const Case cases[] = {
      {"tlv.mm is a directory", "tlv.mm", true, "Error opening file TLV.MM\n"},
      {"tlv.ged is a directory", "tlv.ged", true, "Error opening file TLV.GED\n"},
      {"tlv.mm is full", "tlv.mm", false,
       "   Starting the comparison\nError writing file TLV.MM\n"},
      {"tlv.ged is full", "tlv.ged", false,
       "   Starting the comparison\nError writing file TLV.GED\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.directory) {
      dir.makeDir(c.file);
    } else {
      // On Linux, writing to /dev/full fails with "no space left on device", so the test needs no
      // disk that is really full.
      std::filesystem::create_symlink("/dev/full", dir.pathOf(c.file));
    }
    const RunResult result = runOnPair(dir, kSmiths, kSmiths, compareCommand());
    // The numbers are shown even when an output file cannot be opened, because file 2 is scanned
    // before the output files are opened.
    EXPECT_EQ(firstCommandScreen(result.output),
              kCompareQuestions + numbersFound("3", "2") + c.screenEnd);
    // tlv.mm is opened first, and when that fails, the command must not leave a new tlv.ged
    // behind.
    if (c.directory && std::string(c.file) == "tlv.mm") {
      EXPECT_FALSE(dir.exists("tlv.ged"));
    }
  }
}

// The two files that come with the program.
TEST(CompareExamplesTest, BundledExamples) {
  const std::string examples = std::string(TOLVEN_SOURCE_DIR) + "/examples/";
  TempDir dir;
  const RunResult result = runOnPair(dir, fileText(examples + "new.ged"),
                                     fileText(examples + "old.ged"), compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("17", "8"));

  const std::string report = afterClockLine(dir.read("tlv.mm"));
  EXPECT_TRUE(report.starts_with(reportHead("17", "8") + "\n   I2    Brita /Nilsdotter/"))
      << report;
  for (const std::string& expected : {
           "\n" + personLine("12", "Nils /Lindqvist/", "deleted"),
           std::string("\n*  I11   Ingrid /Berg/                  SEX F    << CAPITALIZATION\n"
                       "----- WAS   Ingrid /BERG/      6 DEC 1855\n"),
           "\n" + personLine("6", "Maja /Lindqvist/", "inserted in empty slot") +
               personLine("6", "Maja /Lindqvist/", "member of old family FAMC @F1@"),
           std::string("*  FAMS  F9  <<================================= NEW FAMILY\n"),
       }) {
    EXPECT_NE(report.find(expected), std::string::npos) << expected;
  }

  const std::string records = dir.read("tlv.ged");
  std::vector<std::string> heads;
  for (std::size_t at = 0; at < records.size();) {
    const std::size_t end = records.find('\n', at);
    const std::string line = records.substr(at, end - at);
    if (line.starts_with("0 ")) heads.push_back(line);
    at = end == std::string::npos ? records.size() : end + 1;
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"0 HEAD", "0 @I6@ INDI", "0 @I17@ INDI",
                                             "0 @I18@ INDI", "0 @I19@ INDI", "0 @I20@ INDI",
                                             "0 @F8@ FAM", "0 @F9@ FAM", "0 TRLR"}));
  EXPECT_TRUE(records.ends_with("\n0 TRLR\n"));
  EXPECT_NE(records.find("1 NOTE !CHRISTENING: Parish register of Vaxjo\n"), std::string::npos);
}

// Records in any order. The outputs of a pair whose files do not hold their records in number
// order are those of the same pair in order, up to the order of the report's entries and of
// the new records: the same screen, the same head and lines in "tlv.mm" and the same records
// in "tlv.ged".

// A GEDCOM text cut into its head (up to its first record), its records (each from a level-0
// line with an identifier up to the next level-0 line) and the rest (the trailer).
struct Records {
  std::string head;
  std::vector<std::string> records;
  std::string rest;
};

Records recordsOf(const std::string& text) {
  Records parts;
  std::string* into = &parts.head;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string line = text.substr(at, end - at);
    if (line.starts_with("0 @")) {
      parts.records.push_back("");
      into = &parts.records.back();
    } else if (line.starts_with("0 TRLR")) {
      into = &parts.rest;
    }
    *into += line;
    at = end;
  }
  return parts;
}

std::string joinedRecords(const Records& parts) {
  std::string text = parts.head;
  for (const std::string& r : parts.records) text += r;
  return text + parts.rest;
}

// The records in an order drawn from `seed` (the same on every machine).
std::string shuffled(const std::string& text, std::uint64_t seed) {
  Records parts = recordsOf(text);
  for (std::size_t k = parts.records.size(); k > 1; --k) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    std::swap(parts.records[k - 1], parts.records[(seed >> 33) % k]);
  }
  return joinedRecords(parts);
}

// Individuals and the other records taken in turn: the families stand among the individuals.
std::string kindsMixed(const std::string& text) {
  Records parts = recordsOf(text);
  std::vector<std::string> individuals;
  std::vector<std::string> others;
  for (const std::string& r : parts.records) {
    (r.find(" INDI\n") != std::string::npos ? individuals : others).push_back(r);
  }
  parts.records.clear();
  for (std::size_t k = 0; k < std::max(individuals.size(), others.size()); ++k) {
    if (k < others.size()) parts.records.push_back(others[k]);
    if (k < individuals.size()) parts.records.push_back(individuals[k]);
  }
  return joinedRecords(parts);
}

// In order but for its last record, which is the first individual: the walk finds that out
// at the very end.
std::string firstRecordLast(const std::string& text) {
  Records parts = recordsOf(text);
  std::rotate(parts.records.begin(), parts.records.begin() + 1, parts.records.end());
  return joinedRecords(parts);
}

struct Outputs {
  std::string screen;
  std::string report;  // after its clock line
  std::string records;
};

Outputs compareOutputs(const std::string& newGed, const std::string& oldGed,
                       const std::string& commands) {
  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, commands);
  return {firstCommandScreen(result.output), afterClockLine(dir.read("tlv.mm")),
          dir.read("tlv.ged")};
}

void expectSameOutputs(const Outputs& got, const Outputs& plain) {
  EXPECT_EQ(got.screen, plain.screen);
  // The head: the numbers and the empty line under them.
  EXPECT_EQ(got.report.substr(0, got.report.find("\n\n") + 2),
            plain.report.substr(0, plain.report.find("\n\n") + 2));
  EXPECT_EQ(testutil::linesSorted(got.report, 0), testutil::linesSorted(plain.report, 0));
  Records gotRecords = recordsOf(got.records);
  Records plainRecords = recordsOf(plain.records);
  std::sort(gotRecords.records.begin(), gotRecords.records.end());
  std::sort(plainRecords.records.begin(), plainRecords.records.end());
  EXPECT_EQ(gotRecords.records, plainRecords.records);
  EXPECT_EQ(gotRecords.rest, "0 TRLR\n");
}

// The bundled pair (new, changed, inserted and deleted individuals and families, a source),
// and the same pair with the records of either file or both in other orders, compared with
// the numbers found, with typed numbers, with the REFN lines ignored and the NOTE lines off.
TEST(CompareOrderTest, RecordsInAnyOrderGiveTheOutputsOfThePlainPair) {
  const std::string examples = std::string(TOLVEN_SOURCE_DIR) + "/examples/";
  const std::string newer = fileText(examples + "new.ged");
  const std::string older = fileText(examples + "old.ged");
  struct Case {
    const char* name;
    std::string newGed;
    std::string oldGed;
  };
  const Case cases[] = {
      {"file 1 shuffled", shuffled(newer, 1), older},
      {"file 2 shuffled", newer, shuffled(older, 2)},
      {"both shuffled", shuffled(newer, 3), shuffled(older, 4)},
      {"kinds mixed in both", kindsMixed(newer), kindsMixed(older)},
      {"file 1 in order but for its last record", firstRecordLast(newer), older},
      {"file 2 in order but for its last record", newer, firstRecordLast(older)},
  };
  const std::string sessions[] = {
      compareCommand(),
      compareCommand("1", "N", "C1") + "I17\nF8\n",
      "!\n" + compareCommand("2", "Y"),
  };
  for (const std::string& commands : sessions) {
    const Outputs plain = compareOutputs(newer, older, commands);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", typed: " + commands);
      expectSameOutputs(compareOutputs(c.newGed, c.oldGed, commands), plain);
    }
  }
}

// Records that stand before the first individual (a family, a note) are compared too.
TEST(CompareOrderTest, RecordsBeforeTheFirstIndividualAreCompared) {
  const std::string ann = record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 SEX F", "1 FAMS @F1@"});
  const std::string oldGed = gedFile({
      record({"0 @F1@ FAM", "1 WIFE @I1@", "1 MARR", "2 DATE 1901"}),
      record({"0 @N1@ NOTE Seen in the census", "1 CONT of 1900"}),
      ann,
  });
  const std::string newGed = gedFile({
      record({"0 @F1@ FAM", "1 WIFE @I1@", "1 MARR", "2 DATE 1902"}),
      record({"0 @N1@ NOTE Seen in the census", "1 CONT of 1910"}),
      record({"0 @N2@ NOTE A new note"}),
      ann,
  });
  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("2", "2"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("2", "2") +
                                                    "\n   F1     WIFE  I1   \n"
                                                    "*  MARR  1902\n"
                                                    "\n*  N1     CONT of 1910   \n"
                                                    "\n2 - new family inserted in empty slot\n");
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 @N2@ NOTE A new note\n0 TRLR\n");
}

// Two records of one kind and one number in a file: said once for each number (however often
// it occurs), the first compared, the later ones passed over (neither compared nor written).
TEST(CompareOrderTest, RecordsThatShareANumberAreSaidOnce) {
  const std::string ann = record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 SEX F"});
  const std::string bo = record({"0 @I2@ INDI", "1 NAME Bo /Ek/", "1 SEX M"});
  const std::string f1 = record({"0 @F1@ FAM", "1 WIFE @I1@"});
  const std::string oldGed = gedFile({ann, bo, f1, record({"0 @F1@ FAM", "1 HUSB @I2@"})});
  const std::string newGed = gedFile({
      ann,
      bo,
      record({"0 @P1@ INDI", "1 NAME Ann /Berg/", "1 SEX F"}),
      record({"0 @I3@ INDI", "1 NAME Cy /Ek/", "1 SEX M"}),
      f1,
      record({"0 @I1@ INDI", "1 NAME Ann /Holm/", "1 SEX F"}),
      record({"0 @I3@ INDI", "1 NAME Cy /Holm/", "1 SEX M"}),
  });
  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output),
            kCompareQuestions + kFindingNumbers +
                "F1 occurs twice in OLD.GED; only the first is compared\n"
                "   New individuals start at I3\n"
                "   New families    start at F2\n"
                "   Starting the comparison\n"
                "P1 occurs twice in NEW.GED; only the first is compared\n"
                "I3 occurs twice in NEW.GED; only the first is compared\n" +
                kComparisonComplete);
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "2"));
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 @I3@ INDI\n1 NAME Cy /Ek/\n1 SEX M\n0 TRLR\n");
}

// Identifiers without digits pair by their text, and the report shows them where it shows a
// number for the others.
TEST(CompareOrderTest, IdentifiersWithoutDigitsPairByTheirText) {
  const std::string father = record({"0 @FATHER@ INDI", "1 NAME Tor /Ek/", "1 SEX M"});
  const std::string family = record({"0 @FAMILY@ FAM", "1 HUSB @FATHER@"});
  const std::string oldGed = gedFile({
      father,
      record({"0 @MOTHER@ INDI", "1 NAME Siv /Ek/", "1 SEX F"}),
      record({"0 @I1@ INDI", "1 NAME Ola /Ek/", "1 SEX M"}),
      family,
  });
  const std::string newGed = gedFile({
      record({"0 @I1@ INDI", "1 NAME Ola /Ek/", "1 SEX M"}),
      record({"0 @UNCLE@ INDI", "1 NAME Per /Ek/", "1 SEX M"}),
      record({"0 @FATHER@ INDI", "1 NAME Tor /Ek/", "1 SEX M", "1 OCCU Smith"}),
      family,
      record({"0 @BRANCH@ FAM", "1 MARR", "2 DATE 1950"}),
  });
  TempDir dir;
  const RunResult result = runOnPair(dir, newGed, oldGed, compareCommand());
  EXPECT_EQ(firstCommandScreen(result.output), compareScreen("2", "1"));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
            reportHead("2", "1") + "\n" +
                personLine("UNCLE", "Per /Ek/", "inserted in empty slot") + "\n   FATHER " +
                padded("Tor /Ek/", 30) + " SEX M      (first 4 - last 4)\n" + "*  OCCU Smith\n" +
                "\nBRANCH - new family inserted in empty slot\n" + "\n" +
                personLine("MOTHER", "Siv /Ek/", "deleted"));
  EXPECT_EQ(dir.read("tlv.ged"),
            kGedHead + joined({"0 @UNCLE@ INDI", "1 NAME Per /Ek/", "1 SEX M", "0 @BRANCH@ FAM",
                               "1 MARR", "2 DATE 1950", "0 TRLR"}));
}

// A read that fails while the comparison walks by the index ends it as in the walk in step:
// "Error reading file NAME" once, both outputs closed ("tlv.ged" with its trailer), and no
// claim that the comparison is complete. File 1 fails in its walk; file 2 in its index scan
// (numbers typed, so that no scan for the numbers reads it first) after file 1, in order up
// to its last record, made the walk begin anew.
TEST(CompareOrderTest, AReadThatFailsEndsTheWalkByTheIndex) {
  std::vector<std::string> people;
  for (int n = 1; n <= 40; ++n) {
    people.push_back(record({"0 @I" + std::to_string(n) + "@ INDI",
                             "1 NAME P" + std::to_string(n) + " /Ek/", "1 SEX M"}));
  }
  const std::string family = record({"0 @F1@ FAM", "1 HUSB @I1@"});
  std::string inOrder = "0 HEAD\n1 CHAR ASCII\n";
  for (const std::string& p : people) inOrder += p;
  inOrder += family + "0 TRLR\n";
  // A family before the individuals: file 1 is walked by the index from the start.
  const std::string familyFirst =
      "0 HEAD\n1 CHAR ASCII\n" + family +
      inOrder.substr(inOrder.find("0 @I1@"), inOrder.find("0 @F1@") - inOrder.find("0 @I1@")) +
      "0 TRLR\n";
  const std::string lastFirst = firstRecordLast(inOrder);
  struct Case {
    const char* name;
    std::string newGed;
    std::string oldGed;
    std::string failing;
    std::string commands;
  };
  const Case cases[] = {
      {"file 1 in its walk", familyFirst, inOrder, "new.ged", compareCommand()},
      {"file 2 in its index scan", lastFirst, inOrder, "old.ged",
       compareCommand("1", "N", "C1") + "I41\nF2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("new.ged", c.newGed);
    dir.write("old.ged", c.oldGed);
    const std::string& failingBytes = c.failing == "new.ged" ? c.newGed : c.oldGed;
    const char* asan = std::getenv("ASAN_OPTIONS");
    const RunResult result = runTolven(
        dir, "new.ged\nold.ged\n" + c.commands + "q\n",
        {"LD_PRELOAD=" TOLVEN_READ_FAILURE_SHIM, "TOLVEN_TEST_FAIL_FILE=" + c.failing,
         "TOLVEN_TEST_FAIL_AT=" + std::to_string(failingBytes.find("0 @I30@")),
         std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
    EXPECT_EQ(result.exitCode, 0);
    const std::string screen = firstCommandScreen(result.output);
    const std::string error =
        "Error reading file " + std::string(c.failing == "new.ged" ? "NEW.GED" : "OLD.GED") + "\n";
    EXPECT_NE(screen.find("   Starting the comparison\n"), std::string::npos) << screen;
    EXPECT_TRUE(screen.ends_with(error)) << screen;
    EXPECT_EQ(screen.find(error), screen.size() - error.size()) << "said once";
    EXPECT_TRUE(dir.read("tlv.ged").ends_with("0 TRLR\n"));
    EXPECT_TRUE(dir.read("tlv.mm").find("New Individuals") != std::string::npos);
  }
}

// The records that the new ones point at. A source pointed at by two new records, a source
// that points at a repository standing before it (found by a second read of file 1), a note
// that only file 1 has (written once, as inserted) and a pointer to a source that file 1 lacks:
// the sources and the repository of file 1 follow the other records in file 1's order, each
// once, with a line each at the end of the report. The header's submitter follows the header.
// PAF turns an individual's source lines into notes: those sources are no longer needed.
TEST(CompareNeededTest, RecordsTheNewOnesPointAtFollowTheOthers) {
  const std::string head = "0 HEAD\n1 SUBM @U1@\n1 CHAR ASCII\n";
  const std::string before = record({"0 @U1@ SUBM", "1 NAME Me"}) +
                             record({"0 @R1@ REPO", "1 NAME Town archive"}) +
                             record({"0 @I1@ INDI", "1 NAME Ann /Ek/", "1 FAMS @F1@"});
  const std::string bo =
      record({"0 @I2@ INDI", "1 NAME Bo /Ek/", "1 BIRT", "2 SOUR @S1@", "3 QUAY 2", "1 DEAT",
              "2 SOUR @S2@", "2 SOUR @S9@", "1 FAMS @F2@"});
  const std::string f1 = record({"0 @F1@ FAM", "1 WIFE @I1@"});
  const std::string f2 =
      record({"0 @F2@ FAM", "1 HUSB @I2@", "1 MARR", "2 SOUR @S1@", "1 NOTE @N1@"});
  const std::string s1 = record({"0 @S1@ SOUR", "1 TITL Parish book"});
  const std::string s2 = record({"0 @S2@ SOUR", "1 TITL Census 1900", "1 REPO @R1@"});
  const std::string n1 = record({"0 @N1@ NOTE Seen at the wedding"});
  const std::string oldGed = head + before + f1 + s1 + s2 + "0 TRLR\n";
  const std::string newGed = head + before + bo + f1 + f2 + s1 + s2 + n1 + "0 TRLR\n";
  const std::string repository = record({"0 @R1@ REPO", "1 NAME Town archive"});
  const std::string neededLine = " - needed by the new records, in OLD.GED too\n";
  struct Case {
    const char* style;
    std::string records;  // after the header and the submitter
    std::string lines;    // after the entries
  };
  const Case cases[] = {
      {"3", bo + f2 + n1 + repository + s1 + s2,
       "R1 - " + padded("Town archive", 35) + neededLine + "S1 - " + padded("Parish book", 35) +
           neededLine + "S2 - " + padded("Census 1900", 35) + neededLine +
           "S9 - needed by the new records, not in NEW.GED\n"},
      {"1",
       record({"0 @I2@ INDI", "1 NAME Bo /Ek/", "1 BIRT", "1 NOTE !BIRTH: @S1@", "1 DEAT",
               "1 NOTE !DEATH: @S2@", "1 NOTE !DEATH: @S9@", "1 FAMS @F2@"}) +
           f2 + n1 + s1,
       "S1 - " + padded("Parish book", 35) + neededLine},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TempDir dir;
    runOnPair(dir, newGed, oldGed, compareCommand(c.style));
    EXPECT_EQ(dir.read("tlv.ged"),
              head + record({"0 @U1@ SUBM", "1 NAME Me"}) + c.records + "0 TRLR\n");
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")),
              reportHead("2", "2") + "\n1 - new family inserted in empty slot\n\n" + c.lines);
  }
}

}  // namespace
}  // namespace tolven::e2e
