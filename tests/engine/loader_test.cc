/*
 * Checks how records are taken from a GEDCOM file one by one. A test opens its text in a slot,
 * rewinds it and calls load() repeatedly: false means that the slot now holds the next record,
 * true that it holds the end mark. Each load replaces the record before it, so its fields and
 * lines are checked before the next call. The noteLinesRead setting decides whether level-1 notes
 * are kept and has to be set before the load, while console gathers the messages that the loader
 * prints.
 */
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
  // Every walk in these tests begins here, with the slot rewound before its first load. Loops over
  // several cases call it again for each new text.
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
      "0 @F8@ FAM\n0 TRLR\n");
  struct Expected {
    std::string id;
    RecordNumber number;
    std::string name;
  };
  // The name comes from the line right after the record head and only if that is a NAME line, so
  // I13, whose NAME comes third, has none. The last individual's number is above 4294967295 and so
  // needs more than 32 bits.
  const Expected expected[] = {
      {"I12", 12, "Ann /Lee/"},
      {"I13", 13, ""},  // the second line is no NAME line
      {"I14", 14, ""},  // no second line at all
      {"I64000", 64000, "Real /Person/"},
      {"I129536", 129536, ""},  // 64000 in its low 16 bits
      {"I152733931767", 152733931767u, "Big"},
      {"F7", 7, ""},
      {"F8", 8, ""},
  };
  for (const Expected& e : expected) {
    ASSERT_FALSE(load(slot)) << e.id;
    EXPECT_EQ(slot.record().id(), e.id);
    EXPECT_EQ(slot.record().number(), e.number) << e.id;
    EXPECT_EQ(slot.record().personName(), e.name) << e.id;
    // This matters for I64000: the end mark has the same identifier, yet a real record with it
    // must not be taken for the end.
    EXPECT_FALSE(slot.record().isEndMark()) << e.id;
    if (e.id == "F7") {
      // A level-0 line without an identifier ends the record, and is passed over with the
      // lines under it.
      EXPECT_EQ(recordLines(slot), (Lines{"0 @F7@ FAM", "1 HUSB @I12@"}));
    }
  }
  // The trailer follows F8 directly, so this load finds no further record.
  EXPECT_TRUE(load(slot));
  EXPECT_EQ(console.output(), "");
}

// The kind of a record is told by its tag, its number by the first digits of its identifier.
TEST_F(LoaderTest, KindsByTagNumbersByDigits) {
  GedFileSlot& slot = openAndRewind(
      "0 HEAD\n0 @P12@ INDI\n1 NAME Ann /Lee/\n0 @12I@ INDI\n0 @I0012@ INDI\n0 @12@ indi\n"
      "0 @FATHER@ INDI\n0 @3F@ FAM\n0 @I9@ FAM\n0 @S2@ SOUR\n0 @N1@ NOTE\n0 @X7@\n0 TRLR\n");
  struct Expected {
    std::string id;
    RecordKind kind;
    std::string tag;
    bool numbered;
    RecordNumber number;
    std::string name;
  };
  // The tag alone decides the kind, in capitals or small letters, so I9 is a family in spite of
  // its I. The number is the first run of digits, wherever it stands: 12I and I0012 both give 12.
  // FATHER has no digits, so numbered() is false and number() is 0. Records that share a number
  // are still loaded one by one, and a head without a tag is of the kind kOther.
  const Expected expected[] = {
      {"P12", RecordKind::kIndividual, "INDI", true, 12, "Ann /Lee/"},
      {"12I", RecordKind::kIndividual, "INDI", true, 12, ""},
      {"I0012", RecordKind::kIndividual, "INDI", true, 12, ""},
      {"12", RecordKind::kIndividual, "indi", true, 12, ""},
      {"FATHER", RecordKind::kIndividual, "INDI", false, 0, ""},
      {"3F", RecordKind::kFamily, "FAM", true, 3, ""},
      {"I9", RecordKind::kFamily, "FAM", true, 9, ""},
      {"S2", RecordKind::kOther, "SOUR", true, 2, ""},
      {"N1", RecordKind::kOther, "NOTE", true, 1, ""},
      {"X7", RecordKind::kOther, "", true, 7, ""},
  };
  for (const Expected& e : expected) {
    ASSERT_FALSE(load(slot)) << e.id;
    const Record& record = slot.record();
    EXPECT_EQ(record.id(), e.id);
    EXPECT_EQ(record.kind(), e.kind) << e.id;
    EXPECT_EQ(record.tag(), e.tag) << e.id;
    EXPECT_EQ(record.numbered(), e.numbered) << e.id;
    EXPECT_EQ(record.number(), e.number) << e.id;
    EXPECT_EQ(record.personName(), e.name) << e.id;
  }
  EXPECT_TRUE(load(slot));
}

// Level-0 lines without an identifier, such as the event definitions of some programs after
// their last record, end the record before them and are passed over with their lines.
TEST_F(LoaderTest, LevelZeroLinesWithoutAnIdentifierArePassedOver) {
  GedFileSlot& slot = openAndRewind(
      "0 @I1@ INDI\n1 NAME A\n0 _EVDEF x\n1 TYPE y\n2 DATE 1900\n0 @I2@ INDI\n1 SEX M\n"
      "0 _PUBLISH\n0 _EVDEF z\n1 ROLE r\n0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI", "1 NAME A"}));
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I2@ INDI", "1 SEX M"}));
  // Two level-0 lines without an identifier stand between I2 and the trailer; both are passed over
  // in this one call and neither is given as a record.
  EXPECT_TRUE(load(slot));
  EXPECT_EQ(console.output(), "");
}

TEST_F(LoaderTest, TrailerGivesTheEndMarkOnEveryLaterCall) {
  GedFileSlot& slot = openAndRewind("0 HEAD\n0 @I1@ INDI\n1 NAME A\n0 @I2@ INDI\n0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI", "1 NAME A"}));
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().id(), "I2");
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I2@ INDI"}));
  // Callers may load again after the end: each further call must leave the same one-line end mark
  // and not run into an error or an old record.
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
  // The cases without a final line end reach the end of the file while the last line is being
  // read, the others only with the call after it. Both ways must keep the last line, and a record
  // head that stands last must still give a record of one line. With notes ignored, the end can
  // also come while a note is being skipped.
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
    // The setting belongs to the fixture and outlasts a case, so each case sets it before its
    // first load.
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

// Empty lines (or lines of blanks) are passed over wherever they stand; the first of a walk
// is told, and a rewind starts a new walk.
TEST_F(LoaderTest, NullLinesArePassedOver) {
  for (const char* nullLine : {"", "    "}) {
    // A fresh console for each kind of null line, since the messages of the first pass would
    // otherwise add to those of the second.
    console = ScriptedConsole();
    GedFileSlot& slot = openAndRewind(std::string("0 HEAD\n0 @I1@ INDI\n1 NAME A\n") + nullLine +
                                      "\n1 SEX M\n\n\n0 @I2@ INDI\n\n0 TRLR\n");
    for (int walk = 0; walk < 2; ++walk) {
      ASSERT_FALSE(load(slot));
      EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI", "1 NAME A", "1 SEX M"}));
      ASSERT_FALSE(load(slot));
      EXPECT_EQ(recordLines(slot), (Lines{"0 @I2@ INDI"}));
      EXPECT_TRUE(load(slot));
      rewind(slot);
    }
    EXPECT_EQ(console.output(),
              "Unexpected Null line at line 4 in File FAMILY.GED\n"
              "Unexpected Null line at line 4 in File FAMILY.GED\n");
  }
}

TEST_F(LoaderTest, NullLineInsideASkippedNote) {
  noteLinesRead = false;
  GedFileSlot& slot = openAndRewind("0 @I1@ INDI\n1 NOTE a\n2 CONT b\n\n0 TRLR\n");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(recordLines(slot), (Lines{"0 @I1@ INDI"}));
  // The message is already there before the second load: to find where the record ends, the first
  // one reads on through the skipped note and the null line.
  EXPECT_EQ(console.output(), "Unexpected Null line at line 4 in File FAMILY.GED\n");
  EXPECT_TRUE(load(slot));
}

// One record body with what is expected of it under both settings. When notes are read, all lines
// of the body are kept, so only the reference number needs a field of its own for that setting.
struct NoteCase {
  const char* name;
  Lines body;  // the lines after "0 @I1@ INDI"
  Lines keptWhenSkipped;
  std::string refnWhenSkipped;
  std::string refnWhenRead;
};

// What is left out is a level-1 NOTE line with a value, together with the CONT lines that follow
// it. CONC lines, deeper notes and a bare NOTE stay. In the case of two notes in a row, seven
// lines shrink to SEX and BIRT. A REFN line right after a skipped note stays among the lines, but
// refn() is empty then; with notes read it gives the value.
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
      // The second record shows that skipping a note stops at the next record head, also when the
      // note is the last thing in the first record.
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

// The seven characters of "1 REFN " come before the value, so 4711 begins at the eighth. A later
// REFN line replaces an earlier one, and I3 shows that the value of I2 does not carry over to a
// record without such a line.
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

// The record head counts as one of the lines, so the loop starts at 1 and adds one line fewer than
// asked for. Line k of the record, counted from 0, then reads "2 PLAC k", which lets a test check
// any place in it.
std::string recordOfLines(int lines) {
  std::string bytes = "0 @I1@ INDI\n";
  for (int k = 1; k < lines; ++k) bytes += "2 PLAC " + std::to_string(k) + "\n";
  return bytes + "0 @I2@ INDI\n0 TRLR\n";
}

// A record is as long as the file makes it.
TEST_F(LoaderTest, RecordOfAHundredThousandLinesLoads) {
  GedFileSlot& slot = openAndRewind(recordOfLines(100000));
  ASSERT_FALSE(load(slot));
  const Lines lines = recordLines(slot);
  ASSERT_EQ(lines.size(), 100000u);
  EXPECT_EQ(lines[350], "2 PLAC 350");
  EXPECT_EQ(lines.back(), "2 PLAC 99999");
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().id(), "I2");
  EXPECT_EQ(console.output(), "");
}

// Past the limit of its bytes a record is cut, with a message, and the walk goes on.
TEST_F(LoaderTest, RecordLargerThanTheLimitIsCut) {
  std::string bytes = "0 @I1@ INDI\n";
  const std::string place = "2 PLAC " + std::string(57, 'x') + "\n";  // 65 bytes
  // 20000 lines of 65 bytes make 1300000 bytes, well over the limit of 1048576 set below.
  for (int k = 0; k < 20000; ++k) bytes += place;
  GedFileSlot& slot = openAndRewind(bytes + "0 @I2@ INDI\n0 TRLR\n");
  slot.recordByteLimit = 1 << 20;
  ASSERT_FALSE(load(slot));
  const std::size_t kept = recordLines(slot).size();
  // 1048576 / 65 is about 16131 lines, and the bounds leave some room around that. They also show
  // that line ends count towards the limit: at 64 bytes a line, 16384 lines would fit, which is
  // above the upper bound.
  EXPECT_GT(kept, 16000u);
  EXPECT_LT(kept, 16200u);
  // The lines past the cut are dropped up to the next record head, so this load gives I2 and not a
  // remainder of I1.
  ASSERT_FALSE(load(slot));
  EXPECT_EQ(slot.record().id(), "I2");
  EXPECT_EQ(console.output(),
            "File FAMILY.GED - record I1 is larger than 1 MB: the rest of it is passed over\n");
}

}  // namespace
}  // namespace tolven
