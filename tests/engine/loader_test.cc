#include "engine/loader.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/slots_fixture.h"

namespace tolven {
namespace {

using Lines = std::vector<std::string>;

class LoaderTest : public testutil::SlotsFixture {
 protected:
  GedFileSlot& openAndRewind(std::string_view bytes) {
    GedFileSlot& slot = open(bytes);
    rewind(slot);
    return slot;
  }
};

TEST_F(LoaderTest, RecordFields) {
  GedFileSlot& slot = openAndRewind(
      "0 HEAD\n1 CHAR ANSEL\n"
      "0 @I12@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n"
      "0 @I13@ INDI\n1 SEX F\n1 NAME Eve\n"
      "0 @I14@ INDI\n"
      "0 @I64000@ INDI\n1 NAME Real /Person/\n"
      "0 @I129536@ INDI\n"
      "0 @I152733931767@ INDI\n1 NAME Big\n"
      "0 @F7@ FAM\n1 HUSB @I12@\n0 SUBM\n1 NAME Not A Person\n"
      "0 TRLR\n");
  struct Expected {
    std::string id;
    RecordNumber number;
    std::string name;
  };
  const Expected expected[] = {
      {"I12", 12, "Ann /Lee/"},
      {"I13", 13, ""},  // the second line is no NAME line
      {"I14", 14, ""},  // no second line at all
      {"I64000", 64000, "Real /Person/"},
      {"I129536", 129536, ""},  // 64000 in its low 16 bits
      {"I152733931767", 152733931767u, "Big"},
      {"F7", 7, ""},
  };
  for (const Expected& e : expected) {
    ASSERT_FALSE(load(slot)) << e.id;
    EXPECT_EQ(slot.record().id(), e.id);
    EXPECT_EQ(slot.record().number(), e.number) << e.id;
    EXPECT_EQ(slot.record().personName(), e.name) << e.id;
    EXPECT_FALSE(slot.record().isEndMark()) << e.id;
  }
  // A level-0 line without an identifier does not end a record.
  EXPECT_EQ(recordLines(slot),
            (Lines{"0 @F7@ FAM", "1 HUSB @I12@", "0 SUBM", "1 NAME Not A Person"}));
  EXPECT_EQ(console.output(), "");
}

TEST_F(LoaderTest, TrailerGivesTheEndMarkOnEveryLaterCall) {
  GedFileSlot& slot = openAndRewind("0 HEAD\n0 @I1@ INDI\n1 NAME A\n0 @I2@ INDI\n0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI", "1 NAME A"}));
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().id(), "I2");
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I2@ INDI"}));
  for (int call = 0; call < 3; ++call) {
    EXPECT_TRUE(load(slot)) << call;
    EXPECT_TRUE(slot.record().isEndMark());
    EXPECT_EQ(recordLines(slot), (Lines{"0 @I64000@ INDI"}));
    EXPECT_EQ(slot.record().id(), "I64000");
    EXPECT_EQ(slot.record().personName(), "");
    // The end mark sorts after every real record in the two-file walks.
    EXPECT_EQ(slot.record().number(), std::numeric_limits<RecordNumber>::max());
  }
  EXPECT_EQ(console.output(), "");
}

TEST_F(LoaderTest, BlankLinesAfterTheTrailerAreReported) {
  GedFileSlot& slot = openAndRewind("0 @I1@ INDI\n0 TRLR\n\n");
  ASSERT_FALSE(load(slot));
  EXPECT_TRUE(load(slot));
  EXPECT_EQ(console.output(), "Unexpected Null line at line 3 in File FAMILY.GED\n");
}

// Files that end without "0 TRLR": the walk still ends, with the last record complete.
TEST_F(LoaderTest, MissingTrailerEndsTheWalk) {
  struct Case {
    const char* name;
    std::string bytes;
    bool noteLinesRead;
    std::vector<Lines> records;
  };
  const Case cases[] = {
      {"ends after a record", "0 @I1@ INDI\n1 NAME A\n", true, {{"0 @I1@ INDI", "1 NAME A"}}},
      {"no final line end", "0 @I1@ INDI\n1 NAME A", true, {{"0 @I1@ INDI", "1 NAME A"}}},
      {"inside a skipped note",
       "0 @I1@ INDI\n1 SEX M\n1 NOTE a\n2 CONT b\n",
       false,
       {{"0 @I1@ INDI", "1 SEX M"}}},
      {"inside a skipped note, no final line end",
       "0 @I1@ INDI\n1 SEX M\n1 NOTE a\n2 CONT b",
       false,
       {{"0 @I1@ INDI", "1 SEX M"}}},
      {"on the note line itself", "0 @I1@ INDI\n1 NOTE a", false, {{"0 @I1@ INDI"}}},
      {"last line a record head",
       "0 @I1@ INDI\n1 NAME A\n0 @F1@ FAM\n",
       true,
       {{"0 @I1@ INDI", "1 NAME A"}, {"0 @F1@ FAM"}}},
      {"last line a record head, no final line end",
       "0 @I1@ INDI\n0 @F1@ FAM",
       true,
       {{"0 @I1@ INDI"}, {"0 @F1@ FAM"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    noteLinesRead = c.noteLinesRead;
    GedFileSlot& slot = openAndRewind(c.bytes);
    for (const Lines& record : c.records) {
      ASSERT_FALSE(load(slot));
      EXPECT_EQ(recordLines(slot), record);
    }
    for (int call = 0; call < 3; ++call) {
      ASSERT_TRUE(load(slot)) << call;
      EXPECT_EQ(recordLines(slot), (Lines{"0 @I64000@ INDI"}));
    }
  }
  EXPECT_EQ(console.output(), "");
}

TEST_F(LoaderTest, NullLineEndsTheFile) {
  for (const char* nullLine : {"", "    "}) {
    console = ScriptedConsole();
    GedFileSlot& slot = openAndRewind(std::string("0 HEAD\n0 @I1@ INDI\n1 NAME A\n") + nullLine +
                                      "\n1 SEX M\n0 @I2@ INDI\n0 TRLR\n");
    ASSERT_FALSE(load(slot));
    EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI", "1 NAME A"}));
    EXPECT_EQ(console.output(), "Unexpected Null line at line 4 in File FAMILY.GED\n");
    EXPECT_TRUE(load(slot));
    EXPECT_TRUE(slot.record().isEndMark());
  }
}

TEST_F(LoaderTest, NullLineInsideASkippedNote) {
  noteLinesRead = false;
  GedFileSlot& slot = openAndRewind("0 @I1@ INDI\n1 NOTE a\n2 CONT b\n\n0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI"}));
  EXPECT_EQ(console.output(), "Unexpected Null line at line 4 in File FAMILY.GED\n");
  EXPECT_TRUE(load(slot));
}

struct NoteCase {
  const char* name;
  Lines body;  // the lines after "0 @I1@ INDI"
  Lines keptWhenSkipped;
  std::string refnWhenSkipped;
  std::string refnWhenRead;
};

const NoteCase kNoteCases[] = {
    {"note with CONT lines",
     {"1 NOTE abc", "2 CONT def", "2 CONT ghi", "1 SEX M"},
     {"1 SEX M"},
     "",
     ""},
    {"CONC is kept", {"1 NOTE abc", "2 CONC def"}, {"2 CONC def"}, "", ""},
    {"two notes in a row",
     {"1 SEX M", "1 NOTE a", "2 CONT b", "1 NOTE c", "1 NOTE d", "2 CONT e", "1 BIRT"},
     {"1 SEX M", "1 BIRT"},
     "",
     ""},
    {"REFN right after a note", {"1 NOTE abc", "1 REFN 123"}, {"1 REFN 123"}, "", "123"},
    {"REFN after a note's CONT", {"1 NOTE abc", "2 CONT d", "1 REFN 9"}, {"1 REFN 9"}, "", "9"},
    {"deeper notes are kept", {"2 NOTE x", "3 CONT y"}, {"2 NOTE x", "3 CONT y"}, "", ""},
    {"NOTE without a value is kept", {"1 NOTE", "1 SEX F"}, {"1 NOTE", "1 SEX F"}, "", ""},
};

TEST_F(LoaderTest, LevelOneNotesAreLeftOutWhenNoteLinesAreIgnored) {
  for (const NoteCase& c : kNoteCases) {
    for (bool read : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (read ? ", notes read" : ", notes ignored"));
      std::string bytes = "0 @I1@ INDI\n";
      for (const std::string& line : c.body) bytes += line + "\n";
      bytes += "0 @I2@ INDI\n0 TRLR\n";
      noteLinesRead = read;
      GedFileSlot& slot = openAndRewind(bytes);

      ASSERT_FALSE(load(slot));
      Lines expected{"0 @I1@ INDI"};
      const Lines& body = noteLinesRead ? c.body : c.keptWhenSkipped;
      expected.insert(expected.end(), body.begin(), body.end());
      EXPECT_EQ(recordLines(slot), expected);
      EXPECT_EQ(slot.record().refn(), noteLinesRead ? c.refnWhenRead : c.refnWhenSkipped);
      ASSERT_FALSE(load(slot));
      EXPECT_EQ(slot.record().id(), "I2");
    }
  }
}

TEST_F(LoaderTest, RefnIsTakenFromTheEighthCharacter) {
  GedFileSlot& slot = openAndRewind(
      "0 @I1@ INDI\n1 NAME A\n1 REFN 4711\n1 SEX M\n"
      "0 @I2@ INDI\n1 REFN first\n1 REFN second\n"
      "0 @I3@ INDI\n1 SEX F\n0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().refn(), "4711");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().refn(), "second");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().refn(), "");
}

std::string recordOfLines(int lines) {
  std::string bytes = "0 @I1@ INDI\n";
  for (int k = 1; k < lines; ++k) bytes += "2 PLAC " + std::to_string(k) + "\n";
  return bytes + "0 @I2@ INDI\n0 TRLR\n";
}

TEST_F(LoaderTest, RecordOf350LinesLoads) {
  GedFileSlot& slot = openAndRewind(recordOfLines(kMaxRecordLines));
  ASSERT_FALSE(load(slot));
  const Lines lines = recordLines(slot);
  ASSERT_EQ(lines.size(), 350u);
  EXPECT_EQ(lines.back(), "2 PLAC 349");
  EXPECT_EQ(slot.record().line(350), "");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().id(), "I2");
}

TEST_F(LoaderTest, RecordOf351LinesEndsTheProgram) {
  GedFileSlot& slot = openAndRewind(recordOfLines(kMaxRecordLines + 1));
  EXPECT_EQ(exitCodeOf([&] { load(slot); }), 1);
  std::string expected = "File FAMILY.GED - more than 350 lines\n0 @I1@ INDI\n";
  for (int k = 1; k < 20; ++k) expected += "2 PLAC " + std::to_string(k) + "\n";
  EXPECT_EQ(console.output(), expected);
}

}  // namespace
}  // namespace tolven
