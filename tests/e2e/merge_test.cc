// The M command of the real program: a copy that came back (file 2, theirs) merged with the
// user's newest copy (file 1, mine) against the copy that was sent out (the base), on small
// triples whose every edit is known; the report "tlv.mrg", the records "tlv.ged" and the
// screen checked byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

// The base: John and Mary with their children Ann and Bob, and four single people.
const std::string kJohn = record({"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@"});
const std::string kMary = record({"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 FAMS @F1@"});
const std::string kAnn = record({"0 @I3@ INDI", "1 NAME Ann /Smith/", "1 SEX F", "1 FAMC @F1@"});
const std::string kBob = record({"0 @I4@ INDI", "1 NAME Bob /Smith/", "1 SEX M", "1 FAMC @F1@"});
const std::string kCy = record({"0 @I5@ INDI", "1 NAME Cy /Smith/", "1 SEX M"});
const std::string kDan = record({"0 @I6@ INDI", "1 NAME Dan /Smith/", "1 SEX M"});
const std::string kEve = record({"0 @I7@ INDI", "1 NAME Eve /Smith/", "1 SEX F"});
const std::string kFay = record({"0 @I8@ INDI", "1 NAME Fay /Smith/", "1 SEX F"});
const std::string kF1 =
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 CHIL @I3@", "1 CHIL @I4@"});

// The edits, one of each kind (and the kinds that give nothing).
// Both copies: Mary's death, the same in both (nothing); Bob's birth, another year in each
// (changed in both); Hal added under I30 in both alike (nothing), I31 another person in each
// (added in both).
const std::string kMaryDied = record(
    {"0 @I2@ INDI", "1 NAME Mary /Jones/", "1 SEX F", "1 DEAT", "2 DATE 1890", "1 FAMS @F1@"});
const std::string kBobMine = record(
    {"0 @I4@ INDI", "1 NAME Bob /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1850", "1 FAMC @F1@"});
const std::string kBobTheirs = record(
    {"0 @I4@ INDI", "1 NAME Bob /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1851", "1 FAMC @F1@"});
const std::string kHal = record({"0 @I30@ INDI", "1 NAME Hal /Smith/", "1 SEX M"});
// Mine alone: Ann's occupation and Gus (nothing), Cy deleted (nothing), Dan deleted (changed
// by them, deleted by me), Eve renamed (deleted by them, changed by me).
const std::string kAnnMine =
    record({"0 @I3@ INDI", "1 NAME Ann /Smith/", "1 SEX F", "1 OCCU Teacher", "1 FAMC @F1@"});
const std::string kGus = record({"0 @I20@ INDI", "1 NAME Gus /Smith/", "1 SEX M"});
const std::string kIvy = record({"0 @I31@ INDI", "1 NAME Ivy /Brown/", "1 SEX F"});
const std::string kEveMine = record({"0 @I7@ INDI", "1 NAME Eve /Smyth/", "1 SEX F"});
// Theirs alone: John's birth (changed by them), Dan's death, Eve and Fay deleted (Fay: deleted
// by them), Kim and his family F9 with Ann (added by them).
const std::string kJohnTheirs = record(
    {"0 @I1@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1820", "1 FAMS @F1@"});
const std::string kDanTheirs =
    record({"0 @I6@ INDI", "1 NAME Dan /Smith/", "1 SEX M", "1 DEAT", "2 DATE 1901"});
const std::string kJon = record({"0 @I31@ INDI", "1 NAME Jon /Green/", "1 SEX M"});
const std::string kKim =
    record({"0 @I40@ INDI", "1 NAME Kim /Smith/", "1 SEX M", "1 BIRT", "2 DATE 1880",
            "2 SOUR Parish register", "1 FAMC @F1@", "1 FAMS @F9@"});
const std::string kF9 = record({"0 @F9@ FAM", "1 HUSB @I40@", "1 WIFE @I3@"});

struct Triple {
  std::vector<std::string> base;
  std::vector<std::string> mine;
  std::vector<std::string> theirs;
};

const Triple kTriple = {
    {kJohn, kMary, kAnn, kBob, kCy, kDan, kEve, kFay, kF1},
    {kJohn, kMaryDied, kAnnMine, kBobMine, kEveMine, kFay, kGus, kHal, kIvy, kF1},
    {kJohnTheirs, kMaryDied, kAnn, kBobTheirs, kCy, kDanTheirs, kHal, kJon, kKim, kF1, kF9},
};

std::string gedOf(const std::vector<std::string>& records) {
  std::string text = "0 HEAD\n1 CHAR ASCII\n";
  for (const std::string& r : records) text += r;
  return text + "0 TRLR\n";
}

std::vector<std::string> reversed(std::vector<std::string> records) {
  std::reverse(records.begin(), records.end());
  return records;
}

// The merge typed at the command prompt: the base's path, the style and the REFN answer.
std::string mergeCommand(const std::string& style = "1", const std::string& refn = "N") {
  return "M\nbase\n" + style + "\n" + refn + "\n";
}

// Runs the program on mine ("new.ged"), theirs ("old.ged") and the base ("base.ged").
RunResult runMerge(const TempDir& dir, const Triple& triple, const std::string& commands) {
  dir.write("base.ged", gedOf(triple.base));
  return runOnPair(dir, gedOf(triple.mine), gedOf(triple.theirs), commands);
}

const std::string kMergeTitle = "\nMerge a returned copy with the copy you sent\n";
const std::string kAskBase = "Path of the copy you sent out (base): ";
const std::string kMergeQuestions = kMergeTitle + kAskBase +
                                    "\nDestination Database Types\n"
                                    "   1. PAF\n"
                                    "   2. Brother's Keeper\n"
                                    "\nDESTINATION type  (1/2/?): "
                                    "Do you want to ignore the REFN lines? (Y/N/?) \n";

// The count lines, as the report ends and the screen shows them: one count per class.
std::string countLines(const std::vector<int>& counts) {
  const char* const headings[] = {"Added by them",
                                  "Added in both copies",
                                  "Changed by them",
                                  "Changed in both copies",
                                  "Deleted by them",
                                  "Changed by them, deleted by me",
                                  "Deleted by them, changed by me"};
  std::string text;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    const std::string count = std::to_string(counts[k]);
    text += "   " + padded(headings[k], 32) + std::string(6 - count.size(), ' ') + count + "\n";
  }
  return text;
}

std::string mergeScreen(const std::vector<int>& counts) {
  return kMergeQuestions + "   Starting the merge\n   Merge complete\n\n" + countLines(counts) +
         "\nThe merge report is in file         TLV.MRG\r\n"
         "Their new people & families are in  TLV.GED\r\n";
}

const std::string kReportHead = "   Mine   = NEW.GED\n   Theirs = OLD.GED\n   Base   = BASE.GED\n";

// The report of kTriple after its clock line.
const std::string kTripleReport =
    kReportHead +
    "\nAdded by them\n"
    "I40  Kim /Smith/\n"
    "   - member of old family FAMC @F1@\n"
    "F9  Kim /Smith/ & Ann /Smith/\n"
    "   - old member WIFE @I3@\n"
    "\nAdded in both copies\n"
    "I31  Jon /Green/\n"
    "\nChanged by them\n"
    "\nI1  John /Smith/\n"
    "\n"
    "   I1    John /Smith/                   SEX M      (first 4 - last 5)\n"
    "*  BIRT  1820\n"
    "   FAMS  F1\n"
    "\nChanged in both copies\n"
    "\nI4  Bob /Smith/\n"
    "   Theirs, against the copy you sent:\n"
    "\n"
    "   I4    Bob /Smith/                    SEX M      (first 4 - last 5)\n"
    "*  BIRT  1851\n"
    "   FAMC  F1\n"
    "   Mine, against the copy you sent:\n"
    "\n"
    "   I4    Bob /Smith/                    SEX M      (first 4 - last 5)\n"
    "*  BIRT  1850\n"
    "   FAMC  F1\n"
    "\nDeleted by them\n"
    "I8  Fay /Smith/\n"
    "\nChanged by them, deleted by me\n"
    "\nI6  Dan /Smith/\n"
    "\n"
    "   I6    Dan /Smith/                    SEX M      (first 4 - last 4)\n"
    "*  DEAT  1901\n"
    "\nDeleted by them, changed by me\n"
    "\nI7  Eve /Smyth/\n"
    "\n"
    "*  I7    Eve /Smyth/                    SEX F    << NEW SPELLING\n"
    "----- WAS   Eve /Smith/      \n"
    "\nCounts\n" +
    countLines({2, 1, 1, 1, 1, 1, 1});

// Their additions in PAF style: the source of Kim's birth a note, the links to F1 and to Ann
// (which the user has) left out, the links between Kim and F9 kept.
const std::string kTripleRecords =
    "0 @I31@ INDI\n1 NAME Jon /Green/\n1 SEX M\n"
    "0 @I40@ INDI\n1 NAME Kim /Smith/\n1 SEX M\n1 BIRT\n2 DATE 1880\n"
    "1 NOTE !BIRTH: Parish register\n1 FAMS @F9@\n"
    "0 @F9@ FAM\n1 HUSB @I40@\n"
    "0 TRLR\n";

// Every class from one edit each, and the edits that are no news (a change or an addition of
// mine alone, the same change or addition in both copies, a deletion of mine alone) nowhere.
TEST(MergeTest, EveryEditFallsInItsClass) {
  TempDir dir;
  const RunResult result = runMerge(dir, kTriple, mergeCommand());
  EXPECT_EQ(firstCommandScreen(result.output), mergeScreen({2, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(afterClockLine(dir.read("tlv.mrg")), kTripleReport);
  EXPECT_EQ(dir.read("tlv.ged"), kGedHead + kTripleRecords);
  // C's report is left alone.
  EXPECT_FALSE(dir.exists("tlv.mm"));
}

// The files out of order (each walked by its index) give the same report and records: the
// entries of each section, and the records of "tlv.ged", in the order of their keys.
TEST(MergeTest, FilesOutOfOrderGiveTheSameOutputs) {
  const Triple orders[] = {
      {reversed(kTriple.base), kTriple.mine, kTriple.theirs},
      {kTriple.base, reversed(kTriple.mine), kTriple.theirs},
      {kTriple.base, kTriple.mine, reversed(kTriple.theirs)},
      {reversed(kTriple.base), reversed(kTriple.mine), reversed(kTriple.theirs)},
  };
  for (const Triple& triple : orders) {
    SCOPED_TRACE(triple.base.front() + triple.mine.front() + triple.theirs.front());
    TempDir dir;
    const RunResult result = runMerge(dir, triple, mergeCommand());
    EXPECT_EQ(firstCommandScreen(result.output), mergeScreen({2, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(afterClockLine(dir.read("tlv.mrg")), kTripleReport);
    EXPECT_EQ(dir.read("tlv.ged"), kGedHead + kTripleRecords);
  }
}

// Every other record of `records` written another way that the reader takes back to the same
// lines: with CR LF line ends, or with blanks before the lines after the first.
std::vector<std::string> rewrittenEveryOther(std::vector<std::string> records, bool crlf) {
  for (std::size_t k = 0; k < records.size(); k += 2) {
    std::string text;
    for (std::size_t at = 0; at < records[k].size();) {
      const std::size_t end = records[k].find('\n', at);
      if (!crlf && at > 0) text += "  ";
      text += records[k].substr(at, end - at) + (crlf ? "\r\n" : "\n");
      at = end + 1;
    }
    records[k] = text;
  }
  return records;
}

// A record that one file writes another way, as the reader takes it back to the same lines, is
// the same record: the walk passes over most records unloaded and compares their bytes, and
// loads the others; both walks (the files in order, and one of them reversed) give the outputs
// of kTriple.
TEST(MergeTest, TheSameLinesWrittenAnotherWayAreTheSameRecord) {
  for (const bool crlf : {true, false}) {
    for (const int file : {0, 1, 2}) {
      for (const bool reverse : {false, true}) {
        SCOPED_TRACE(std::string(crlf ? "CR LF" : "blanks") + " in file " + std::to_string(file) +
                     (reverse ? ", reversed" : ""));
        Triple triple = kTriple;
        std::vector<std::string>& records = file == 0   ? triple.base
                                            : file == 1 ? triple.mine
                                                        : triple.theirs;
        records = rewrittenEveryOther(records, crlf);
        if (reverse) records = reversed(records);
        TempDir dir;
        const RunResult result = runMerge(dir, triple, mergeCommand());
        EXPECT_EQ(firstCommandScreen(result.output), mergeScreen({2, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(afterClockLine(dir.read("tlv.mrg")), kTripleReport);
        EXPECT_EQ(dir.read("tlv.ged"), kGedHead + kTripleRecords);
      }
    }
  }
}

// The REFN answer decides as in C whether a record that differs only in its REFN lines is
// changed; records of other kinds pair by tag and identifier.
TEST(MergeTest, RefnLinesAndRecordsOfOtherKinds) {
  const std::string source = record({"0 @S1@ SOUR", "1 TITL Parish register"});
  const std::string sourceTheirs =
      record({"0 @S1@ SOUR", "1 TITL Parish register", "1 AUTH Church"});
  const std::string note = record({"0 @N1@ NOTE Kept by Ann"});
  const std::string cy = record({"0 @I5@ INDI", "1 NAME Cy /Smith/", "1 SEX M", "1 REFN 5"});
  const std::string cyTheirs =
      record({"0 @I5@ INDI", "1 NAME Cy /Smith/", "1 SEX M", "1 REFN X-5"});
  const Triple triple = {{cy, kF1, source}, {cy, kF1, source}, {cyTheirs, kF1, sourceTheirs, note}};
  struct Case {
    const char* refn;
    std::string changed;
    int count;
  };
  const Case cases[] = {
      {"N",
       "\nI5  Cy /Smith/\n\n   I5    Cy /Smith/                     SEX M      (first 4 - last 4)\n"
       "*  REFN X-5\n",
       2},
      {"Y", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refn);
    TempDir dir;
    runMerge(dir, triple, mergeCommand("3", c.refn));
    EXPECT_EQ(afterClockLine(dir.read("tlv.mrg")),
              kReportHead +
                  "\nAdded by them\nN1  Kept by Ann\n\nAdded in both copies\n   (none)\n" +
                  "\nChanged by them\n" + c.changed +
                  "\nS1  Parish register\n\n"
                  "*  S1     TITL Parish register   \n"
                  "*  AUTH Church\n" +
                  "\nChanged in both copies\n   (none)\n\nDeleted by them\n   (none)\n"
                  "\nChanged by them, deleted by me\n   (none)\n"
                  "\nDeleted by them, changed by me\n   (none)\n\nCounts\n" +
                  countLines({1, 0, c.count, 0, 0, 0, 0}));
    EXPECT_EQ(dir.read("tlv.ged"), kGedHead + note + "0 TRLR\n");
  }
}

// "tlv.ged" is a file a program imports as it is: the header of theirs and the submitter it
// names first, then their new records, then the sources and notes of theirs that those point
// at (once each, in theirs' order), each named after the entries of the records theirs adds.
TEST(MergeTest, NewRecordsComeWithTheHeaderAndTheRecordsTheyNeed) {
  const std::string submitter = record({"0 @U1@ SUBM", "1 NAME Ann"});
  const std::string source = record({"0 @S1@ SOUR", "1 TITL Parish register", "1 REPO @R1@"});
  const std::string repository = record({"0 @R1@ REPO", "1 NAME Archive"});
  const std::string lea = record({"0 @I50@ INDI", "1 NAME Lea /Smith/", "1 SEX F", "1 SOUR @S1@",
                                  "1 NOTE @N9@", "1 OBJE @M1@"});
  const std::string leaNote = record({"0 @N9@ NOTE Found in 1900"});
  const std::string mia = record({"0 @I51@ INDI", "1 NAME Mia /Smith/", "1 SOUR @S1@"});
  const std::vector<std::string> base = {kJohn, kF1, repository, source, submitter};
  const Triple triple = {
      base, base, {kJohn, lea, mia, kF1, repository, source, submitter, leaNote}};
  const std::string theirsHead = "0 HEAD\n1 SUBM @U1@\n";
  TempDir dir;
  dir.write("base.ged", gedOf(triple.base));
  std::string theirs = gedOf(triple.theirs);
  theirs.replace(0, kGedHead.size(), theirsHead);
  runOnPair(dir, gedOf(triple.mine), theirs, mergeCommand("3", "N"));
  EXPECT_EQ(dir.read("tlv.ged"),
            theirsHead + submitter + lea + mia + leaNote + repository + source + "0 TRLR\n");
  const std::string report = dir.read("tlv.mrg");
  EXPECT_NE(report.find("\nAdded by them\nI50  Lea /Smith/\nI51  Mia /Smith/\nN9  Found in "
                        "1900\n   R1 - Archive                             - needed by the new "
                        "records\n   S1 - Parish register                     - needed by the new "
                        "records\n   M1 - needed by the new records, not in OLD.GED\n"),
            std::string::npos)
      << report;
}

// The base's prompt takes "?" and the start-up prompts' errors, refuses the two working files
// and a file without individuals, and an empty answer returns to the command prompt.
TEST(MergeTest, TheBasePromptAsksUntilItHasAThirdFile) {
  TempDir dir;
  dir.write("notged.ged", "just a text\n");
  const RunResult result = runMerge(dir, kTriple, "M\n?\nnosuch\nnew\nOLD.GED\nnotged\n\n");
  EXPECT_EQ(firstCommandScreen(result.output),
            kMergeTitle + kAskBase +
                "\n"
                "The merge needs a third file: the copy of your database that you sent out\r\n"
                "(the base).  The copy that came back and your newest copy are both compared\r\n"
                "with it, so that their changes are told apart from yours.\r\n"
                "An empty answer returns to the command prompt.\n\r\n" +
                kAskBase + "Error opening file NOSUCH.GED\n" + kAskBase +
                "The copy you sent out must be a third file, not NEW.GED or OLD.GED\n" + kAskBase +
                "The copy you sent out must be a third file, not NEW.GED or OLD.GED\n" + kAskBase +
                "NOTGED.GED holds no individual: this is probably not a GEDCOM file\n" + kAskBase);
  EXPECT_FALSE(dir.exists("tlv.mrg"));
  EXPECT_FALSE(dir.exists("tlv.ged"));

  // A base that is a link to one of the working files is that file.
  TempDir linked;
  ASSERT_EQ(::symlink("new.ged", linked.pathOf("sent.ged").c_str()), 0);
  const RunResult other = runMerge(linked, kTriple, "M\nsent\nbase\n1\nN\n");
  EXPECT_EQ(firstCommandScreen(other.output),
            kMergeTitle + kAskBase +
                "The copy you sent out must be a third file, not NEW.GED or OLD.GED\n" +
                mergeScreen({2, 1, 1, 1, 1, 1, 1}).substr(kMergeTitle.size()));
}

TEST(MergeTest, RefusesTheSameFileTwiceAndAnOutputThatIsTheBase) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", gedOf(kTriple.mine));
  const RunResult same = runTolven(dir, "new\n\nM\nq\n");
  EXPECT_EQ(firstCommandScreen(same.output), kMergeTitle + kDifferentFilesHelp);
  EXPECT_FALSE(dir.exists("tlv.mrg"));

  // "tlv.mrg" a link to the base: the base is an input, never written over.
  TempDir linked;
  ASSERT_EQ(::symlink("base.ged", linked.pathOf("tlv.mrg").c_str()), 0);
  const RunResult refused = runMerge(linked, kTriple, mergeCommand());
  EXPECT_TRUE(firstCommandScreen(refused.output).ends_with("Error opening file TLV.MRG\n"))
      << refused.output;
  EXPECT_EQ(linked.read("base.ged"), gedOf(kTriple.base));
  EXPECT_FALSE(linked.exists("tlv.ged"));
}

// The tour's example: the bundled newest copy, a copy of the old one that came back with one
// edit of each kind, and the old one as the copy sent out.
TEST(MergeTest, TheBundledExampleShowsEveryClass) {
  TempDir dir;
  for (const char* name : {"new.ged", "old.ged", "returned.ged"}) {
    std::ifstream in(std::string(TOLVEN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    dir.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  dir.write("tolven.txt", "manual\n");
  const RunResult result = runTolven(dir, "new\nreturned\nM\nold\n1\nN\nq\n");
  EXPECT_EQ(firstCommandScreen(result.output), mergeScreen({3, 1, 3, 2, 1, 1, 1}));
  const std::string report = afterClockLine(dir.read("tlv.mrg"));
  std::vector<std::string> entries;
  for (std::size_t at = 0; at < report.size();) {
    const std::size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    if (!line.empty() && (line[0] == 'I' || line[0] == 'F' || line[0] == 'S')) {
      entries.push_back(line.substr(0, line.find("  ")));
    }
    at = end + 1;
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"I21", "I22", "F10", "I17", "I9", "F7", "S1", "I2",
                                               "F3", "I16", "I12", "I15"}));
}

}  // namespace
}  // namespace tolven::e2e
