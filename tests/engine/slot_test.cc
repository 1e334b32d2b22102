#include "engine/slot.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/slots_fixture.h"

namespace tolven {
namespace {

struct NormaliseCase {
  std::string raw;
  std::string normalised;
};

// Lines as they stand in a file, and as the reader hands them on.
const NormaliseCase kNormaliseCases[] = {
    {"   1 NAME John", "1 NAME John"},
    {"   \t1 SEX M", "\t1 SEX M"},  // only blanks are removed, not tabs
    {"     ", ""},
    // A longer tag is cut to four characters only where those are a standard tag; any other
    // keeps its whole text, upper-cased unless it is an extension tag.
    {"1 _MARNM Smith", "1 _MARNM Smith"},
    {"1 _MARNM", "1 _MARNM"},
    {"1 _FSFTID LZ5V-8QK", "1 _FSFTID LZ5V-8QK"},
    {"2 _LINK", "2 _LINK"},
    {"2 _Link https://a.example/b", "2 _Link https://a.example/b"},
    {"1 EMAIL a@b", "1 EMAIL a@b"},
    {"1 email a@b", "1 EMAIL a@b"},
    {"2 SDATE 1 MAY 1900", "2 SDATE 1 MAY 1900"},
    {"1 BIRTH", "1 BIRT"},
    {"1 birth", "1 BIRT"},
    {"1 occupation Smith", "1 OCCU Smith"},
    {"1 MARRIAGE", "1 MARR"},
    {"2 SOURCE @S1@", "2 SOUR @S1@"},
    {"2 PLACE Boston, Suffolk, MA", "2 PLAC Boston, Suffolk, MA"},
    {"1 CHRISTENING", "1 CHRISTENING"},    // its first four are no standard tag
    {"1 @N12@ CONT x", "1 @N12@ CONT x"},  // an identifier where a tag would stand
    {"1 NO MARR", "1 NO MARR"},            // a short tag before a long value
    // A level of two digits: the tag begins after it.
    {"10 _D10 depth 10", "10 _D10 depth 10"},
    {"10 NAME John", "10 NAME John"},
    {"10 birth", "10 BIRT"},
    {"12 birt", "12 BIRT"},
    {"1 birt", "1 BIRT"},
    {"1 sex", "1 SEX"},
    {"1 DEAT", "1 DEAT"},
    {"0 @i1@ indi", "0 @i1@ indi"},  // level-0 lines stay as they are
    {"1 name John", "1 name John"},  // a four-letter tag with a value is not touched
    {"2 date 1925", "2 date 1925"},  // seventh character blank
    {"1 sex m", "1 sex m"},          // sixth character blank
    {"2 _uidxyz 12", "2 _uidxyz 12"},
    {"2 _uid", "2 _UID"},  // a short line is upper-cased from its third character
    {"1 no x", "1 NO X"},
};

TEST(EngineNormaliseTest, NormaliseLine) {
  for (const NormaliseCase& c : kNormaliseCases) {
    std::string line = c.raw;
    normaliseLine(line);
    EXPECT_EQ(line, c.normalised) << "raw: \"" << c.raw << "\"";
  }
}

class EngineReadLineTest : public testutil::SlotsFixture {};

// Every line of a loaded record reads as normaliseLine gives it, whether the loader took it
// as it stands in the buffer or normalised it there, and a normalised line reads the same
// again: tags of every length and case, after levels of one and two digits, with and
// without a value or leading blanks.
TEST_F(EngineReadLineTest, LoadedLinesReadAsNormaliseLineGivesThem) {
  const char* const tags[] = {"_LINK", "_Link",      "EMAIL",      "email", "BIRTH", "birth",
                              "birt",  "BIRT",       "NAME",       "name",  "SEX",   "sex",
                              "NO",    "OCCUPATION", "occupation", "@N12@", "_D10",  "_uid"};
  std::vector<std::string> raw;
  for (const char* level : {"1", "2", "10"}) {
    for (const char* tag : tags) {
      for (const char* value : {"", " x", " John /Smith/"}) {
        for (const char* lead : {"", "  "})
          raw.push_back(std::string(lead) + level + " " + tag + value);
      }
    }
  }
  std::string bytes = "0 @I1@ INDI\n";
  std::vector<std::string> expected = {"0 @I1@ INDI"};
  for (const std::string& line : raw) {
    bytes += line + "\n";
    std::string normalised = line;
    normaliseLine(normalised);
    std::string again = normalised;
    normaliseLine(again);
    EXPECT_EQ(again, normalised) << "raw: \"" << line << "\"";
    expected.push_back(normalised);
  }
  GedFileSlot& slot = openRewound(bytes + "0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), expected);
}

TEST_F(EngineReadLineTest, ReadLineNormalisesEveryLineAndCountsIt) {
  std::string bytes;
  for (const NormaliseCase& c : kNormaliseCases) bytes += c.raw + "\r\n";
  GedFileSlot& slot = open(bytes);
  std::uint64_t expectedNumber = 0;
  for (const NormaliseCase& c : kNormaliseCases) {
    readLine(slot);
    EXPECT_EQ(slot.currentLine(), c.normalised) << "raw: \"" << c.raw << "\"";
    EXPECT_EQ(slot.lineNumber(), ++expectedNumber);
    EXPECT_FALSE(atEndOfFile(slot));
  }
}

TEST_F(EngineReadLineTest, ReadAfterTheLastLineKeepsTheLine) {
  GedFileSlot& slot = open("0 @I1@ INDI\n1 sex\n");
  readLine(slot);
  readLine(slot);
  ASSERT_EQ(slot.currentLine(), "1 SEX");
  EXPECT_FALSE(atEndOfFile(slot));

  readLine(slot);
  EXPECT_EQ(slot.currentLine(), "1 SEX");
  EXPECT_EQ(slot.lineNumber(), 3u);
  EXPECT_TRUE(atEndOfFile(slot));
  readLine(slot);
  EXPECT_EQ(slot.lineNumber(), 4u);
  EXPECT_TRUE(atEndOfFile(slot));

  rewind(slot);
  EXPECT_FALSE(atEndOfFile(slot));
  EXPECT_EQ(slot.currentLine(), "0 @I1@ INDI");
  EXPECT_EQ(slot.lineNumber(), 1u);
}

// The scan to the next record's first line checks for ESC at every line it passes over, and
// an ESC leaves the line of its check as the current line, whichever way the line was read
// (in a run of plain lines, or one by one: leading blanks, a long tag, a CR LF end).
TEST_F(EngineReadLineTest, ScanToRecordLineStopsAtTheLineOfTheEsc) {
  const std::vector<std::string> raw = {
      "0 HEAD",       "0 @I1@ INDI",    "1 NAME A /B/",   "1 SEX M",     "1 BIRT",
      "2 DATE 1900",  "   2 PLAC Here", "1 _MARNM Smith", "1 NOTE x",    "0 @I2@ INDI",
      "1 NAME C /D/", "1 REFN 5",       "0 @F1@ FAM",     "1 HUSB @I1@", "1 WIFE @I2@",
      "2 CONT a",     "2 CONT b",       "0 TRLR"};
  std::string bytes;
  for (std::size_t k = 0; k < raw.size(); ++k) bytes += raw[k] + (k == 7 ? "\r\n" : "\n");
  // The lines that have a check, with their numbers: those after the first individual's that
  // do not begin a record.
  std::vector<std::pair<std::string, std::uint64_t>> checked;
  for (std::size_t k = 2; k < raw.size(); ++k) {
    std::string line = raw[k];
    normaliseLine(line);
    if (line[2] != '@') checked.emplace_back(line, k + 1);
  }
  for (std::size_t poll = 1; poll <= checked.size(); ++poll) {
    SCOPED_TRACE(poll);
    console = ScriptedConsole();
    GedFileSlot& slot = openRewound(bytes);
    console.pressKeyAtPoll(static_cast<long>(poll), kEscKey);
    RecordLineRead read;
    do {
      read = readToRecordLine(console, slot);
    } while (read == RecordLineRead::kFound);
    ASSERT_EQ(read, RecordLineRead::kStopped);
    EXPECT_EQ(console.polls(), static_cast<long>(poll));
    EXPECT_EQ(console.output(), "Run interupted\n");
    EXPECT_EQ(slot.currentLine(), checked[poll - 1].first);
    EXPECT_EQ(slot.lineNumber(), checked[poll - 1].second);
  }
}

class RewindTest : public testutil::SlotsFixture {};

// The first individual is the first record with the tag INDI, whatever its identifier.
TEST_F(RewindTest, StopsAtTheFirstIndividual) {
  GedFileSlot& slot = open(
      "0 HEAD\n1 CHAR ANSEL\n0 @F1@ FAM\n1 HUSB @I2@\n0 @I5@ SOUR\n0 @i9@ INDI\n0 @I2@ INDI\n"
      "1 NAME A\n0 @I3@ INDI\n0 TRLR\n");
  rewind(slot);
  EXPECT_EQ(slot.currentLine(), "0 @i9@ INDI");
  EXPECT_EQ(slot.lineNumber(), 6u);

  // Again from the middle of the file.
  readLine(slot);
  readLine(slot);
  rewind(slot);
  EXPECT_EQ(slot.currentLine(), "0 @i9@ INDI");
  EXPECT_EQ(slot.lineNumber(), 6u);
  EXPECT_EQ(console.output(), "");
}

TEST_F(RewindTest, IndividualOnTheLastLineWithoutLineEnd) {
  GedFileSlot& slot = open("0 HEAD\r\n0 @I1@ INDI");
  rewind(slot);
  EXPECT_EQ(slot.currentLine(), "0 @I1@ INDI");
  EXPECT_EQ(slot.lineNumber(), 2u);
}

TEST_F(RewindTest, FileWithoutIndividualEndsTheProgram) {
  for (const char* bytes : {"0 HEAD\n1 SOUR X\n0 @F1@ FAM\n0 TRLR\n", "", "0 HEAD"}) {
    console = tolven::ScriptedConsole();
    GedFileSlot& slot = open(bytes);
    EXPECT_EQ(exitCodeOf([&] { rewind(slot); }), 0) << bytes;
    EXPECT_EQ(console.output(),
              "End-of-file encountered while searching for '0 @I'\n"
              "This is probably not a GEDCOM file\n")
        << bytes;
  }
}

TEST_F(RewindTest, ReportUnexpectedEndNamesTheFile) {
  GedFileSlot& file2 = slot(1);
  file2.displayName = "FAMILY.GED";
  reportUnexpectedEnd(console, file2);
  EXPECT_EQ(console.output(), "\nUnexpected End-of-File found in file FAMILY.GED\n");
}

}  // namespace
}  // namespace tolven

namespace tolven {
namespace {

// A record passed over unloaded ends where the loader would end it, with the text that the
// loaded record has; any record that loading would take otherwise than as the file holds it,
// or tell about, is left to the loader.
struct SkimCase {
  const char* name;
  std::string record;  // the second record of the file, I2
  bool skimmed;
  bool noteLinesRead = true;
};

std::string longLine() {
  return "1 NOTE " + std::string(LineSource::kMaxLine, 'x') + "\n";
}

const SkimCase kSkimCases[] = {
    {"plain", "0 @I2@ INDI\n1 NAME Ann /Lee/\n2 GIVN Ann\n1 SEX F\n", true},
    {"a level-0 line without identifier ends it", "0 @I2@ INDI\n1 SEX F\n0 _EVDEF x\n1 A b\n",
     true},
    {"a note while notes are read", "0 @I2@ INDI\n1 NOTE a\n2 CONT b\n", true},
    {"a note while notes are left out", "0 @I2@ INDI\n1 NOTE a\n2 CONT b\n", false, false},
    {"CR LF", "0 @I2@ INDI\r\n1 SEX F\r\n", false},
    {"LF CR", "0 @I2@ INDI\n\r1 SEX F\n\r", false},
    {"CR", "0 @I2@ INDI\r1 SEX F\r", false},
    {"an empty line", "0 @I2@ INDI\n1 SEX F\n\n1 NAME Bo\n", false},
    {"a leading blank", "0 @I2@ INDI\n 1 SEX F\n", false},
    {"a long tag kept whole", "0 @I2@ INDI\n1 _MARNM Lee\n", true},
    {"a long form of a standard tag", "0 @I2@ INDI\n1 BIRTH\n", false},
    {"a short line in small letters", "0 @I2@ INDI\n1 sex\n", false},
    {"a line of level 0 that ends nothing", "0 @I2@ INDI\n0X\n", false},
    {"a line longer than the reader keeps", "0 @I2@ INDI\n" + longLine(), false},
};

class SkimRecordTest : public testutil::SlotsFixture {};

// The lines of a loaded record, each but the last followed by "\n".
std::string joinedLines(const Record& record) {
  std::string text;
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    if (k > 0) text += '\n';
    text += record.line(k);
  }
  return text;
}

TEST_F(SkimRecordTest, EndsWhereTheLoaderEndsWithTheLoadedText) {
  for (const SkimCase& c : kSkimCases) {
    // A buffer of a few lines as well: records across its edges.
    for (const std::size_t buffer : {std::size_t{128}, LineSource::kBufferSize}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
      const std::string text = "0 HEAD\n0 @I1@ INDI\n1 NAME Ed /Lee/\n" + c.record +
                               "0 @I3@ INDI\n1 NAME Cy /Lee/\n0 TRLR\n";
      noteLinesRead = c.noteLinesRead;
      const std::string file = dir.write("skim.ged", text);
      GedFileSlot loaded;
      GedFileSlot skimming;
      // Each says what it has to say, the same.
      ScriptedConsole loadedSays;
      ScriptedConsole skimmingSays;
      ASSERT_TRUE(loaded.open(file, buffer));
      ASSERT_TRUE(skimming.open(file, buffer));
      rewind(loaded);
      rewind(skimming);
      for (int k = 1;; ++k) {
        const RecordPlace place = nextRecordPlace(loaded);
        const bool end = loadRecord(loadedSays, loaded, noteLinesRead);
        SkimmedRecord skimmed;
        const bool skim = skimRecord(skimming, noteLinesRead, skimmed);
        if (k == 2) {
          EXPECT_EQ(skim, c.skimmed);
        }
        if (!skim) {
          // The slot stands at the record's first line again.
          EXPECT_EQ(nextRecordPlace(skimming).offset, place.offset);
          EXPECT_EQ(loadRecord(skimmingSays, skimming, noteLinesRead), end);
        } else {
          EXPECT_EQ(skimmed.place.offset, place.offset);
          EXPECT_EQ(skimmed.place.lineNumber, place.lineNumber);
          EXPECT_EQ(skimmed.head, loaded.record().line(0));
          EXPECT_EQ(skimmed.text, joinedLines(loaded.record()));
          EXPECT_EQ(skimmed.lineCount, loaded.record().lineCount());
          EXPECT_EQ(skimmed.extent, nextRecordPlace(loaded).offset - place.offset);
          EXPECT_EQ(skimming.record().lineCount(), 0u) << "the record before is given up";
        }
        EXPECT_EQ(skimming.currentLine(), loaded.currentLine());
        EXPECT_EQ(skimming.lineNumber(), loaded.lineNumber());
        if (end) break;
      }
      EXPECT_EQ(skimmingSays.output(), loadedSays.output());
    }
  }
}

TEST_F(SkimRecordTest, RecordsThatTheLoaderCutsShortAreLeftToIt) {
  std::string notes;
  for (int k = 0; k < 20; ++k) notes += "1 NOTE line " + std::to_string(k) + "\n";
  GedFileSlot& slot = openRewound("0 HEAD\n0 @I1@ INDI\n" + notes + "0 TRLR\n");
  slot.recordByteLimit = 200;
  SkimmedRecord skimmed;
  EXPECT_FALSE(skimRecord(slot, true, skimmed));
  slot.recordByteLimit = 400;
  EXPECT_TRUE(skimRecord(slot, true, skimmed));
}

// A jump to a record with the count of bytes it is expected to need loads the record the plain
// jump loads, whether the count is too small, right or too large.
TEST_F(SkimRecordTest, PositionedReadOfAnExpectedSizeLoadsTheSameRecord) {
  std::string text = "0 HEAD\n";
  for (int n = 1; n <= 40; ++n) {
    text += "0 @I" + std::to_string(n) + "@ INDI\n1 NAME P" + std::to_string(n) + " /Lee/\n";
    for (int k = 0; k < n % 7; ++k) text += "1 NOTE " + std::string(20 * k, 'a') + "\n";
  }
  text += "0 TRLR\n";
  GedFileSlot& slot = openRewound(text);
  std::vector<std::pair<RecordPlace, std::uint64_t>> places;
  std::vector<std::string> records;
  for (;;) {
    const RecordPlace place = nextRecordPlace(slot);
    if (load(slot)) break;
    places.emplace_back(place, nextRecordPlace(slot).offset - place.offset);
    records.emplace_back(joinedLines(slot.record()));
  }
  GedFileSlot jumping;
  ASSERT_TRUE(jumping.open(dir.path() + "/family.ged", 64));
  for (std::size_t k = places.size(); k-- > 0;) {
    for (const std::uint64_t expected :
         {std::uint64_t{1}, places[k].second, std::uint64_t{1} << 20}) {
      SCOPED_TRACE("record " + std::to_string(k) + ", expected " + std::to_string(expected));
      ASSERT_TRUE(positionSlot(jumping, places[k].first, static_cast<std::size_t>(expected)));
      EXPECT_FALSE(load(jumping));
      EXPECT_EQ(joinedLines(jumping.record()), records[k]);
      if (k + 1 < places.size()) {
        EXPECT_EQ(nextRecordPlace(jumping).lineNumber, places[k + 1].first.lineNumber);
      }
    }
  }
}

}  // namespace
}  // namespace tolven
