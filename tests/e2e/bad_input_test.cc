// Bad input of every kind, given to the real program as a user would give it: paths that lead
// nowhere, files that are not GEDCOM, huge lines, odd bytes and line ends, broken records, and
// output files that cannot be created or written. Each case states the outcome it must give:
// the program's own message, its exit code, the files it leaves, and always an end by itself,
// no sanitizer report and input files left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"
#include "support/utf16_text.h"

namespace tolven::e2e {
namespace {

struct BadInput {
  const char* name;
  /// Puts the files of the case into the scratch directory (the manual is there already).
  std::function<void(const TempDir&)> setup;
  /// Everything typed, from the first path prompt on.
  std::string typed;
  /// The files that must keep their bytes.
  std::vector<std::string> inputs;
  int exitCode = 0;
  /// Texts that the output must hold, in this order.
  std::vector<std::string> shown;
  /// Texts that the output must not hold.
  std::vector<std::string> notShown;
  /// Further checks of the files after the run.
  std::function<void(const TempDir&)> after;
  /// When set, the peak memory of the run must stay within this many KiB above that of a
  /// run on a small file.
  long memoryBoundKb = 0;
};

constexpr int kTimeoutMs = 20000;

// The first line of a sanitizer's report, or an empty text.
std::string sanitizerReport(const std::string& output) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
    const std::size_t at = output.find(mark);
    if (at != std::string::npos) return output.substr(at, output.find('\n', at) - at);
  }
  return "";
}

// A run whose peak memory is measured: the program waits at its next prompt for a while after
// the typed text, so that its memory is seen after all its work.
RunResult measuredRun(const TempDir& dir, const std::string& typed) {
  return runTolvenPaced(dir, {typed, ""}, 500, {}, kTimeoutMs);
}

// The peak memory of a run that opens a small file and searches it.
long baselineRssKb() {
  static const long baseline = [] {
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("small.ged", gedFile({record({"0 @I1@ INDI", "1 NAME Ann /Lee/"})}));
    return measuredRun(dir, "small\n\nSAnn\nn\n").peakRssKb;
  }();
  return baseline;
}

void check(const BadInput& c) {
  SCOPED_TRACE(c.name);
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  c.setup(dir);
  WatchedRun watched;
  if (c.memoryBoundKb > 0) {
    std::vector<std::string> before;
    for (const std::string& name : c.inputs) before.push_back(dir.read(name));
    watched.run = measuredRun(dir, c.typed);
    for (std::size_t k = 0; k < c.inputs.size(); ++k) {
      if (dir.read(c.inputs[k]) != before[k]) watched.changed.push_back(c.inputs[k]);
    }
  } else {
    watched = runWatched(dir, c.typed, {}, kTimeoutMs);
  }
  const RunResult& run = watched.run;
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(sanitizerReport(run.output), "");
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  std::size_t from = 0;
  for (const std::string& text : c.shown) {
    const std::size_t at = run.output.find(text, from);
    EXPECT_NE(at, std::string::npos) << "missing, or out of order: \"" << text << "\" in\n"
                                     << run.output;
    if (at != std::string::npos) from = at + text.size();
  }
  for (const std::string& text : c.notShown) {
    EXPECT_EQ(run.output.find(text), std::string::npos) << "shown: \"" << text << "\"";
  }
  EXPECT_TRUE(watched.leftAlone(c.inputs)) << "an input file was changed";
  if (c.memoryBoundKb > 0) {
    EXPECT_LT(run.peakRssKb, baselineRssKb() + c.memoryBoundKb)
        << "peak " << run.peakRssKb << " KiB, small file " << baselineRssKb() << " KiB";
  }
  if (c.after) c.after(dir);
}

void checkAll(const std::vector<BadInput>& cases) {
  for (const BadInput& c : cases) check(c);
}

// A small family as a GEDCOM text with `end` as its line end.
std::string family(const std::string& end = "\n") {
  std::string text;
  for (const char* line : {"0 HEAD", "1 CHAR ASCII", "0 @I1@ INDI", "1 NAME Ann /Lee/", "1 SEX F",
                           "1 FAMS @F1@", "0 @I2@ INDI", "1 NAME Bob /Lee/", "1 SEX M",
                           "1 FAMS @F1@", "0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@", "0 TRLR"}) {
    text += line;
    text += end;
  }
  return text;
}

// The search screen of Bob's record of family() in the file shown as `file`.
std::string bobShown(const std::string& file) {
  return recordScreen({"0 @I2@ INDI", "1 NAME Bob /Lee/", "1 SEX M", "1 FAMS @F1@"}, file);
}

// `size` bytes from a fixed pseudo-random sequence.
std::string randomBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<char>(seed >> 24);
  }
  return bytes;
}

std::string utf16(const std::string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    if (bigEndian) out += '\0';
    out += c;
    if (!bigEndian) out += '\0';
  }
  return out;
}

// Runs C on new.ged and old.ged with the numbers found, style PAF, REFN lines compared.
const std::string kCompare = "new\nold\nC\n1\nN\n";
const std::vector<std::string> kPair = {"new.ged", "old.ged"};

void writePair(const TempDir& dir, const std::string& newGed, const std::string& oldGed) {
  dir.write("new.ged", newGed);
  dir.write("old.ged", oldGed);
}

TEST(BadInputTest, PathsThatLeadToNoFileAreAskedAgain) {
  checkAll({
      {"a path that does not exist",
       [](const TempDir&) {},
       "nosuch\n",
       {},
       0,
       {kAskNewest + "Error opening file NOSUCH.GED\n" + kAskNewest},
       {},
       {}},
      {"a directory",
       [](const TempDir& dir) { dir.makeDir("tree.ged"); },
       "tree\n",
       {},
       0,
       {kAskNewest + "Error opening file TREE.GED\n" + kAskNewest},
       {},
       {}},
      {"a directory as file 2",
       [](const TempDir& dir) {
         dir.write("new.ged", family());
         dir.makeDir("old.ged");
       },
       "new\nold\n",
       {"new.ged"},
       0,
       {kAskOldest + "Error opening file OLD.GED\n" + kAskOldest},
       {},
       {}},
  });
}

TEST(BadInputTest, FilesThatAreNotGedcomAreRefusedWhenChosen) {
  const std::string notGedcom = kAskNewest + kNoIndividuals;
  auto only = [](std::string bytes) {
    return [bytes](const TempDir& dir) { dir.write("odd.ged", bytes); };
  };
  const std::vector<std::string> odd = {"odd.ged"};
  checkAll({
      {"an empty file", only(""), "odd\n", odd, 0, {notGedcom}, {}, {}},
      {"random bytes", only(randomBytes(65536, 12)), "odd\n", odd, 0, {notGedcom}, {}, {}},
  });
}

// A UTF-16 file is read as the text it holds (it was refused as "probably not a GEDCOM file"
// before); one with an odd count of bytes or with surrogates that have no partner is read all
// the same: the last byte is passed over, and told, and such a surrogate becomes U+FFFD.
TEST(BadInputTest, Utf16FilesAreReadEvenWhenBroken) {
  auto only = [](std::string bytes) {
    return [bytes](const TempDir& dir) { dir.write("odd.ged", bytes); };
  };
  const std::vector<std::string> odd = {"odd.ged"};
  const std::string oddEnd = "File ODD.GED ends inside a character: its last byte is passed over\n";
  std::string cut = utf16(family("\r\n"), false);
  cut.erase(cut.size() - std::string("0 TRLR\r\n").size() * 2 - 1);  // inside the line end
  std::u16string lone =
      u"0 HEAD\r\n0 @I1@ INDI\r\n1 NAME A\xD800nn /L\xDC00"
      u"ee/\r\n";
  lone += u"1 NOTE \xD83D\xDE00 \xDE00\xD83D\r\n0 TRLR\r\n";
  checkAll({
      {"UTF-16 little-endian",
       only(utf16(family("\r\n"), false)),
       "odd\n\nSBob\nn\n",
       odd,
       0,
       {"\n" + bobShown("ODD.GED") + kSearchAgain},
       {kNoIndividuals, "ends inside a character"},
       {}},
      {"UTF-16 big-endian",
       only(utf16(family("\r\n"), true)),
       "odd\n\nSBob\nn\n",
       odd,
       0,
       {"\n" + bobShown("ODD.GED") + kSearchAgain},
       {kNoIndividuals, "ends inside a character"},
       {}},
      {"UTF-16 with an odd byte after the trailer",
       only(utf16(family("\r\n"), true) + "\x0A"),
       "odd\n\nSBob\nn\n",
       odd,
       0,
       {oddEnd, "\n" + bobShown("ODD.GED") + kSearchAgain},
       {kNoIndividuals},
       {}},
      {"UTF-16 cut inside its last line end, without its trailer",
       only(cut),
       "odd\n\nSWIFE\n+\n",
       odd,
       0,
       {oddEnd, recordScreen({"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@"}, "ODD.GED") +
                    kSearchAgain + "End of File\n"},
       {},
       {}},
      {"UTF-16 with surrogates without their partners",
       only(testutil::utf16Bytes(lone, false)),
       "odd\n\nSINDI\nn\n",
       odd,
       0,
       {recordScreen({"0 @I1@ INDI",
                      "1 NAME A\xEF\xBF\xBDnn /L\xEF\xBF\xBD"
                      "ee/",
                      "1 NOTE \xF0\x9F\x98\x80 \xEF\xBF\xBD\xEF\xBF\xBD"},
                     "ODD.GED") +
        kSearchAgain},
       {"ends inside a character"},
       {}},
  });
}

// Random bytes after a valid start: whatever the commands make of them, each ends by itself.
TEST(BadInputTest, RandomBytesInsideRecordsEndEveryCommand) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const std::string bytes = "0 HEAD\n0 @I1@ INDI\n" + randomBytes(32768, seed);
    const std::string older = "0 HEAD\n0 @I1@ INDI\n" + randomBytes(16384, seed + 10);
    auto files = [=](const TempDir& dir) { writePair(dir, bytes, older); };
    for (const char* commands :
         {"SNAME\n+\n+\ny\nn\n", "C\n1\nN\n", "C\n2\nY\n", "N\n", "V\nY\n", "I1\nF1\n",
          "L\n1\nL\n2\n", "T\n2\nY\nKPL\nY\n", "R\nAnn Lee\n\n\n\nannlee\n"}) {
      check({"random record bytes",
             files,
             std::string("new\nold\n") + commands,
             kPair,
             0,
             {},
             {},
             {}});
    }
  }
}

// A line of a megabyte, and a file of many megabytes without any line end, are read in a
// memory that does not grow with them: the part of a line beyond the longest kept is dropped.
TEST(BadInputTest, HugeLinesKeepMemoryBounded) {
  const std::string megabyte(1 << 20, 'x');
  const std::string withLongNote = gedFile({
      record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 NOTE " + megabyte, "1 SEX F"}),
      record({"0 @F1@ FAM", "1 WIFE @I1@"}),
  });
  const std::string noLineEnd = "0 @I1@ INDI 1 NAME " + std::string(24 << 20, 'y');
  constexpr long kBoundKb = 16 * 1024;
  checkAll({
      {"a line of 1 MB, searched",
       [&](const TempDir& dir) { dir.write("long.ged", withLongNote); },
       "long\n\nSLee\nn\n",
       {"long.ged"},
       0,
       {recordScreen(
            {"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 NOTE " + std::string(71, 'x') + "$", "1 SEX F"},
            "LONG.GED") +
        kSearchAgain},
       {},
       {},
       kBoundKb},
      {"a line of 1 MB, compared",
       [&](const TempDir& dir) { writePair(dir, withLongNote, withLongNote); },
       kCompare,
       kPair,
       0,
       {compareScreen("2", "2")},
       {},
       [](const TempDir& dir) { EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n"); },
       kBoundKb},
      {"no line end at all, searched",
       [&](const TempDir& dir) { dir.write("flat.ged", noLineEnd); },
       "flat\n\nSINDI\nn\n",
       {"flat.ged"},
       0,
       {recordScreen({"0 @I1@ INDI 1 NAME " + std::string(59, 'y') + "$"}, "FLAT.GED") +
        kSearchAgain},
       {},
       {},
       kBoundKb},
      {"no line end at all, compared",
       [&](const TempDir& dir) { writePair(dir, noLineEnd, noLineEnd); },
       kCompare,
       kPair,
       0,
       {kFindingNumbers, "We found the EOF before finding the families\n"},
       {"Comparison complete"},
       {},
       kBoundKb},
  });
}

// A NUL byte is a byte like any other: the line that holds it is kept whole, and so is the
// rest of its record.
TEST(BadInputTest, NulBytesInsideLinesCutNothing) {
  using namespace std::string_literals;
  const std::string nameLine = "1 NAME Ann\0Lee /Berg/"s;
  const std::string noteLine = "1 NOTE a\0b\0\0c"s;
  const std::string ann = record({"0 @I1@ INDI", nameLine, noteLine, "1 SEX F"});
  const std::string bo = record({"0 @I2@ INDI", "1 NAME Bo\0 /Berg/"s, "1 SEX M"});
  const std::string families = record({"0 @F1@ FAM", "1 WIFE @I1@"});
  const std::string newer = gedFile({ann, bo, families});
  const std::string older = gedFile({ann, families});
  checkAll({
      {"searched",
       [&](const TempDir& dir) { dir.write("nul.ged", newer); },
       "nul\n\nSSEX\nn\n",
       {"nul.ged"},
       0,
       {"\n" + recordScreen({"0 @I1@ INDI", nameLine, noteLine, "1 SEX F"}, "NUL.GED")},
       {},
       {}},
      {"compared: the new record is written byte for byte",
       [&](const TempDir& dir) { writePair(dir, newer, older); },
       kCompare,
       kPair,
       0,
       {compareScreen("2", "2")},
       {},
       [&](const TempDir& dir) { EXPECT_EQ(dir.read("tlv.ged"), kGedHead + bo + "0 TRLR\n"); }},
  });
}

// The same family with `end` for its line ends: searched as its LF form is, and compared
// equal to it.
std::vector<BadInput> lineEndCases(const std::string& end) {
  const std::string text = family(end);
  return {
      {"searched",
       [text](const TempDir& dir) { dir.write("ends.ged", text); },
       "ends\n\nSBob\nn\n",
       {"ends.ged"},
       0,
       {"\n" + bobShown("ENDS.GED") + kSearchAgain},
       {"Unexpected Null line"},
       {}},
      {"compared with the LF form",
       [text](const TempDir& dir) { writePair(dir, text, family()); },
       kCompare,
       kPair,
       0,
       {compareScreen("3", "2")},
       {"Unexpected Null line"},
       [](const TempDir& dir) {
         EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "2"));
         EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n");
       }},
  };
}

// Every line end is read alike.
TEST(BadInputTest, EveryLineEndReadsAlike) {
  for (const char* end : {"\r", "\r\n", "\n\r"}) checkAll(lineEndCases(end));
}

TEST(BadInputTest, BrokenRecordStructure) {
  std::string blankInside = family();
  blankInside.insert(blankInside.find("0 @I2@"), "\n");
  std::string noTrailer = family();
  noTrailer.erase(noTrailer.find("0 TRLR"));
  std::vector<std::string> longRecord = {"0 @I1@ INDI", "1 NAME Ann /Lee/"};
  while (longRecord.size() < 351)
    longRecord.push_back("1 NOTE line " + std::to_string(longRecord.size() + 1));
  std::string tooLong = "0 HEAD\n";
  for (const std::string& line : longRecord) tooLong += line + "\n";
  tooLong += "0 TRLR\n";
  checkAll({
      // A blank line no longer ends the walk (many programs write them between records).
      {"a blank line between two records is told and passed over",
       [&](const TempDir& dir) { dir.write("blank.ged", blankInside); },
       "blank\n\nSBob\n",
       {"blank.ged"},
       0,
       {"Unexpected Null line at line 7 in File BLANK.GED\n", bobShown("BLANK.GED")},
       {"Bob - not found"},
       {}},
      {"no trailer: the last record is the last one",
       [&](const TempDir& dir) { dir.write("open.ged", noTrailer); },
       "open\n\nSHUSB\n+\n",
       {"open.ged"},
       0,
       {recordScreen({"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@"}, "OPEN.GED") + kSearchAgain +
        "End of File\n"},
       {},
       {}},
      {"no trailer, compared with a file that has it",
       [&](const TempDir& dir) { writePair(dir, noTrailer, family()); },
       "new\nold\ny\nC\n1\nN\n",
       kPair,
       0,
       {compareScreen("3", "2")},
       {},
       [](const TempDir& dir) { EXPECT_EQ(dir.read("tlv.ged"), kGedHead + "0 TRLR\n"); }},
      // A record is as long as the file makes it: no limit of 350 lines ends the program.
      {"a record of 351 lines is shown whole",
       [&](const TempDir& dir) { dir.write("long.ged", tooLong); },
       "long\n\nSAnn\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\ny\n",
       {"long.ged"},
       0,
       {"1 NOTE line 20\n", "1 NOTE line 351\n", "Search again?"},
       {"more than 350 lines"},
       {}},
  });
}

TEST(BadInputTest, OddIdentifiersAndLines) {
  const std::string beyond = "99999999999999999999999";  // above 2^64
  const std::string huge = gedFile({
      record({"0 @I1@ INDI", "1 NAME Ann /Lee/"}),
      record({"0 @I" + beyond + "@ INDI", "1 NAME Cy /Lee/"}),
      record({"0 @F1@ FAM", "1 WIFE @I1@", "1 CHIL @I" + beyond + "@"}),
  });
  const std::string small = gedFile({
      record({"0 @I1@ INDI", "1 NAME Ann /Lee/"}),
      record({"0 @F1@ FAM", "1 WIFE @I1@"}),
  });
  const std::string noDigits = gedFile({
      record({"0 @IFATHER@ INDI", "1 NAME John /Doe/", "1 FAMS @FAMILY@"}),
      record({"0 @IMOTHER@ INDI", "1 NAME Jane /Roe/", "1 FAMS @FAMILY@"}),
      record({"0 @FAMILY@ FAM", "1 HUSB @IFATHER@", "1 WIFE @IMOTHER@"}),
      record({"0 @SOURCE@ SOUR", "1 TITL Book"}),
  });
  std::string noDigitsChanged = noDigits;
  noDigitsChanged.replace(noDigitsChanged.find("Jane"), 4, "Joan");
  const std::string levelsOnly = gedFile({
      record({"0 @I1@ INDI", "1", "1 NAME Ann /Lee/", "2", "1"}),
      record({"0 @F1@ FAM", "1", "1 WIFE @I1@", "9"}),
  });
  std::string levelsChanged = levelsOnly;
  levelsChanged.replace(levelsChanged.find("1 NAME Ann"), 10, "1 NAME Eve");
  checkAll({
      {"a record number beyond 2^64 in file 1 is new",
       [&](const TempDir& dir) { writePair(dir, huge, small); },
       kCompare + "N\n",
       kPair,
       0,
       {compareScreen("2", "2"), "\nCompare by reference number\n"},
       {},
       [&](const TempDir& dir) {
         EXPECT_EQ(dir.read("tlv.ged"),
                   kGedHead + record({"0 @I" + beyond + "@ INDI", "1 NAME Cy /Lee/"}) + "0 TRLR\n");
       }},
      // No number lies above the saturated one: the first new number stays at it.
      {"a record number beyond 2^64 in file 2 saturates the numbering",
       [&](const TempDir& dir) { writePair(dir, huge, huge); },
       kCompare,
       kPair,
       0,
       {numbersFound("18446744073709551615", "2"), kComparisonComplete},
       {},
       {}},
      {"identifiers without digits",
       [&](const TempDir& dir) { writePair(dir, noDigitsChanged, noDigits); },
       kCompare + "SJoan\nn\n",
       kPair,
       0,
       {compareScreen("1", "1"), "0 @IMOTHER@ INDI"},
       {},
       [](const TempDir& dir) {
         EXPECT_NE(dir.read("tlv.mm").find("NEW SPELLING"), std::string::npos)
             << dir.read("tlv.mm");
       }},
      {"lines holding only a level digit",
       [&](const TempDir& dir) { writePair(dir, levelsChanged, levelsOnly); },
       kCompare + "N\nSEve\nn\n",
       kPair,
       0,
       {compareScreen("2", "2"),
        recordScreen({"0 @I1@ INDI", "1", "1 NAME Eve /Lee/", "2", "1"}, "NEW.GED")},
       {},
       {}},
  });
  // Every other command on the same files ends by itself as well.
  for (const std::string& file : {huge, noDigits, levelsOnly}) {
    for (const char* commands : {"V\nY\n", "I1\nIFATHER\nF1\nFAMILY\n", "L\n1\nL\n4\n",
                                 "T\n1\nY\nAB\nY\n", "R\nAnn Lee\n\n\n\nannlee\n", "N\n"}) {
      check({"the other commands",
             [&](const TempDir& dir) { writePair(dir, file, small); },
             std::string("new\nold\n") + commands,
             kPair,
             0,
             {},
             {},
             {}});
    }
  }
}

// What the corpus check and the fuzzer found, each kept as a case.
TEST(BadInputTest, FindingsOfTheCorpusAndTheFuzzer) {
  checkAll({
      // An empty continuation line was written as a text with no bytes behind it, which the
      // C library must not be given (found by the corpus check under UBSan, listing notes).
      {"a note with an empty continuation line, listed",
       [](const TempDir& dir) {
         dir.write("notes.ged",
                   gedFile({record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 NOTE Sailed in 1866",
                                    "2 CONC", "2 CONT", "2 CONT from Gothenburg"}),
                            record({"0 @F1@ FAM", "1 WIFE @I1@"})}));
       },
       "notes\n\nL\n2\n",
       {"notes.ged"},
       0,
       {"List notes in NOTES.GED\nOutput is in file TLV.LST\n"},
       {},
       [](const TempDir& dir) {
         EXPECT_EQ(dir.read("tlv.lst"),
                   "\n    1  Ann /Lee/\nSailed in 1866\n\n\nfrom Gothenburg\n");
       }},
  });
}

// A pair in which file 1 has a new individual and every individual lacks a reference number:
// C writes a record into "tlv.ged", N reports findings (and would show its counts).
const std::string kNewer = gedFile({
    record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 FAMS @F1@"}),
    record({"0 @I2@ INDI", "1 NAME Bob /Lee/", "1 FAMS @F1@"}),
    record({"0 @I3@ INDI", "1 NAME Cy /Lee/", "1 FAMC @F1@"}),
    record({"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@", "1 CHIL @I3@"}),
});
const std::string kOlder = gedFile({
    record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 FAMS @F1@"}),
    record({"0 @I2@ INDI", "1 NAME Bob /Lee/", "1 FAMS @F1@"}),
    record({"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@"}),
});
const std::string kReference = "new\nold\nN\n";
const std::vector<std::string> kCompareSuccess = {"Comparison complete", "Mis-compares are listed"};
const std::vector<std::string> kReferenceSuccess = {"Differences are listed",
                                                    "reference numbers missing"};

// Puts the pair in place and `output` as a symbolic link to `target`.
std::function<void(const TempDir&)> pairWithLink(std::string output, std::string target) {
  return [output, target](const TempDir& dir) {
    writePair(dir, kNewer, kOlder);
    ASSERT_EQ(::symlink(target.c_str(), dir.pathOf(output).c_str()), 0);
  };
}

std::function<void(const TempDir&)> pairWithDirectory(std::string output) {
  return [output](const TempDir& dir) {
    writePair(dir, kNewer, kOlder);
    dir.makeDir(output);
  };
}

TEST(BadInputTest, OutputFilesThatCannotBeCreatedOrWritten) {
  checkAll({
      {"tlv.mm a directory, C",
       pairWithDirectory("tlv.mm"),
       kCompare,
       kPair,
       0,
       {numbersFound("3", "2") + "Error opening file TLV.MM\n" + kEnterCommand},
       kCompareSuccess,
       [](const TempDir& dir) { EXPECT_FALSE(dir.exists("tlv.ged")); }},
      {"tlv.mm a directory, N",
       pairWithDirectory("tlv.mm"),
       kReference,
       kPair,
       0,
       {"\nCompare by reference number\nError opening file TLV.MM\n" + kEnterCommand},
       kReferenceSuccess,
       {}},
      {"tlv.mm linked to /dev/full, C",
       pairWithLink("tlv.mm", "/dev/full"),
       kCompare,
       kPair,
       0,
       {"   Starting the comparison\nError writing file TLV.MM\n" + kEnterCommand},
       kCompareSuccess,
       {}},
      {"tlv.mm linked to /dev/full, N",
       pairWithLink("tlv.mm", "/dev/full"),
       kReference,
       kPair,
       0,
       {"No reference number\n", "Error writing file TLV.MM\n" + kEnterCommand},
       kReferenceSuccess,
       {}},
      {"tlv.ged linked to /dev/full, C",
       pairWithLink("tlv.ged", "/dev/full"),
       kCompare,
       kPair,
       0,
       {"   Starting the comparison\nError writing file TLV.GED\n" + kEnterCommand},
       kCompareSuccess,
       {}},
      // The null device is a place where users send output on purpose.
      {"tlv.mm linked to /dev/null, C",
       pairWithLink("tlv.mm", "/dev/null"),
       kCompare,
       kPair,
       0,
       {compareScreen("3", "2")},
       {"Error"},
       {}},
  });
}

// The same for every command that writes a file: a directory in the way, or a full disk.
TEST(BadInputTest, EveryOutputThatCannotBeCreatedOrWritten) {
  struct Writer {
    const char* output;
    const char* shown;
    std::string typed;
    std::string success;
  };
  const Writer writers[] = {
      {"tlv.err", "TLV.ERR", "new\nold\nV\nY\n", "Screen information is saved"},
      {"tlv.lst", "TLV.LST", "new\nold\nL\n1\n", "Output is in file"},
      {"tlv.rsl", "TLV.RSL", "new\nold\nR\nAnn Lee\n\n\n\nannlee\n", "Output is in file"},
      {"tlv.ged", "TLV.GED", "new\nold\nT\n1\nN\n", "Output is in file"},
  };
  for (const Writer& w : writers) {
    checkAll({
        {"a directory in the way",
         pairWithDirectory(w.output),
         w.typed,
         kPair,
         0,
         {std::string("Error opening file ") + w.shown + "\n"},
         {w.success},
         {}},
        {"a full disk",
         pairWithLink(w.output, "/dev/full"),
         w.typed,
         kPair,
         0,
         {std::string("Error writing file ") + w.shown + "\n"},
         {w.success},
         {}},
    });
  }
}

// An output file that is one of the open inputs, by name or by a link, is refused.
TEST(BadInputTest, OutputsThatAreInputsAreRefused) {
  checkAll({
      {"tlv typed as file 1 opens tlv.ged, C",
       [](const TempDir& dir) {
         dir.write("tlv.ged", kNewer);
         dir.write("old.ged", kOlder);
       },
       "tlv\nold\nC\n1\nN\n",
       {"tlv.ged", "old.ged"},
       0,
       {"Error opening file TLV.GED\n" + kEnterCommand},
       kCompareSuccess,
       {}},
      {"tlv.mm a symbolic link to file 2, N",
       pairWithLink("tlv.mm", "old.ged"),
       kReference,
       kPair,
       0,
       {"Error opening file TLV.MM\n" + kEnterCommand},
       kReferenceSuccess,
       {}},
      {"tlv.mm a hard link to file 1, C",
       [](const TempDir& dir) {
         writePair(dir, kNewer, kOlder);
         ASSERT_EQ(::link(dir.pathOf("new.ged").c_str(), dir.pathOf("tlv.mm").c_str()), 0);
       },
       kCompare,
       {"new.ged", "old.ged", "tlv.mm"},
       0,
       {"Error opening file TLV.MM\n" + kEnterCommand},
       kCompareSuccess,
       {}},
  });
}

// An output that is a FIFO is refused at once: opening it must not wait for a reader.
TEST(BadInputTest, FifoOutputIsRefused) {
  checkAll({
      {"tlv.mm a FIFO, C",
       [](const TempDir& dir) {
         writePair(dir, kNewer, kOlder);
         ASSERT_EQ(::mkfifo(dir.pathOf("tlv.mm").c_str(), 0600), 0);
       },
       kCompare,
       kPair,
       0,
       {"Error opening file TLV.MM\n" + kEnterCommand},
       kCompareSuccess,
       {}},
  });
}

// C checks both of its outputs before it empties either.
TEST(BadInputTest, SecondOutputIsCheckedBeforeTheFirstIsEmptied) {
  checkAll({
      {"tlv.ged a directory, C",
       [](const TempDir& dir) {
         writePair(dir, kNewer, kOlder);
         dir.write("tlv.mm", "an earlier report\n");
         dir.makeDir("tlv.ged");
       },
       kCompare,
       kPair,
       0,
       {"Error opening file TLV.GED\n" + kEnterCommand},
       kCompareSuccess,
       [](const TempDir& dir) { EXPECT_EQ(dir.read("tlv.mm"), "an earlier report\n"); }},
  });
}

// A read error is not the end of the file: the command says so and claims no success.
TEST(BadInputTest, ReadErrorEndsTheCommand) {
  // Enough individuals that file 1 fails in the middle, well after its first records.
  std::string people;
  for (int k = 1; k <= 2000; ++k) {
    const std::string n = std::to_string(k);
    people += record({"0 @I" + n + "@ INDI", "1 NAME Person" + n + " /Lee/", "1 REFN " + n});
  }
  const std::string newer = gedFile({people, record({"0 @F1@ FAM", "1 HUSB @I1@"})});
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::vector<std::string> failing = {
      "LD_PRELOAD=" TOLVEN_READ_FAILURE_SHIM, "TOLVEN_TEST_FAIL_FILE=new.ged",
      "TOLVEN_TEST_FAIL_AT=20000",
      // The shim comes before the sanitizer's runtime in the list of libraries.
      std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::string> success;
  };
  const Case cases[] = {
      {"C", kCompare, kCompareSuccess},
      {"N", kReference, kReferenceSuccess},
      {"S", "new\nold\nSNOSUCHTEXT\n", {"not found", "End of File"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    writePair(dir, newer, newer);
    const WatchedRun watched = runWatched(dir, c.typed, failing, kTimeoutMs);
    EXPECT_FALSE(watched.run.timedOut);
    EXPECT_NE(watched.run.output.find("Error reading file NEW.GED\n"), std::string::npos)
        << watched.run.output;
    for (const std::string& text : c.success) {
      EXPECT_EQ(watched.run.output.find(text), std::string::npos) << "shown: " << text;
    }
    EXPECT_TRUE(watched.leftAlone(kPair));
  }
}

// A UTF-8 byte order mark at the start of a file is not part of its first line.
TEST(BadInputTest, ByteOrderMarkIsNotPartOfTheFirstLine) {
  const std::string bom = "\xEF\xBB\xBF";
  checkAll({
      {"a byte order mark before the header",
       [&](const TempDir& dir) { writePair(dir, bom + family(), family()); },
       kCompare + "2SBob\nn\n",
       kPair,
       0,
       {compareScreen("3", "2"), "\n" + bobShown("OLD.GED")},
       {},
       [](const TempDir& dir) {
         EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "2"));
       }},
      {"a byte order mark right before the only individual",
       [&](const TempDir& dir) { dir.write("one.ged", bom + "0 @I1@ INDI\n1 NAME Ann /Lee/\n"); },
       "one\n\nSAnn\nn\n",
       {"one.ged"},
       0,
       {"\n" + recordScreen({"0 @I1@ INDI", "1 NAME Ann /Lee/"}, "ONE.GED")},
       {"This is probably not a GEDCOM file"},
       {}},
  });
}

// A run of CRs before an LF is part of that line end.
TEST(BadInputTest, CrCrLfIsOneLineEnd) {
  checkAll(lineEndCases("\r\r\n"));
}

}  // namespace
}  // namespace tolven::e2e
