/*
 * Checks how a loaded record is written out in a destination style: which lines are rewritten,
 * which are dropped, and what is reported about dropped links. Most tests take the same path: a
 * text is opened in a slot, one record is loaded from it, and write() sends it through
 * writeStyledRecord() into two scratch files and reads both back. The tables of cases hold the
 * input and the expected lines, and the tests run through them. The style and the numbering are
 * state of the fixture, so a test must set them before it calls write().
 */
#include "output/styled_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "engine/loader.h"
#include "support/slots_fixture.h"

namespace tolven {
namespace {

using Lines = std::vector<std::string>;

// Loads records from text and writes them with the fixture's current `style` and `numbering`. Each
// write() makes both output files anew and replaces `report`, so a test must look at the report
// before it writes the next record.
class StyledWriterTest : public testutil::SlotsFixture {
 protected:
  /// Opens `bytes` in slot 0 and loads its records up to the one named `id`.
  GedFileSlot& loadRecordNamed(std::string_view bytes, std::string_view id) {
    GedFileSlot& slot = open(bytes);
    rewind(slot);
    // The loop also ends when load() returns true, so the check below is what tells a record that
    // was found from one that is not in the file.
    while (!load(slot) && slot.record().id() != id) {
    }
    EXPECT_EQ(slot.record().id(), id);
    return slot;
  }

  /// Loads the individual made of "0 @I7@ INDI", "1 NAME Ann /Lee/" and `body`.
  GedFileSlot& loadIndividual(const Lines& body) {
    std::string bytes = "0 @I7@ INDI\n1 NAME Ann /Lee/\n";
    for (const std::string& line : body) bytes += line + "\n";
    return loadRecordNamed(bytes + "0 TRLR\n", "I7");
  }

  /// Writes the slot's record in the current style; gives the lines of "tlv.ged" and keeps
  /// what went to "tlv.mm" in `report`.
  Lines write(GedFileSlot& slot) {
    EditableRecord lines(slot.record());
    return write(lines);
  }

  /// The same for lines that the caller has edited.
  Lines write(EditableRecord& record) {
    const std::string ged = dir.pathOf("tlv.ged");
    const std::string mm = dir.pathOf("tlv.mm");
    {
      // Both files are closed before they are read back, so the text compared is complete.
      OutputFile newRecords;
      OutputFile reportFile;
      // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
      // void.
      EXPECT_TRUE(newRecords.create(console, ged.c_str(), "TLV.GED"));
      EXPECT_TRUE(reportFile.create(console, mm.c_str(), "TLV.MM"));
      // The links are built from `numbering` at this point, so a setNumbering() call counts for
      // the writes after it.
      writeStyledRecord(record, style, NewRecordLinks(numbering), newRecords, &reportFile);
      EXPECT_TRUE(newRecords.close(console));
      EXPECT_TRUE(reportFile.close(console));
    }
    report = dir.read("tlv.mm");
    const std::string written = dir.read("tlv.ged");
    // std::getline() gives the same lines with or without a final "\n", so a missing one has to be
    // caught here.
    EXPECT_TRUE(written.empty() || written.back() == '\n') << "every line ends";
    Lines lines;
    std::istringstream in(written);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // What the last write() put in "tlv.mm"; empty when it reported nothing.
  std::string report;
};

// The report line for a dropped family link of "Ann /Lee/" (the name padded to 35).
std::string memberOfOldFamily(RecordNumber n, const std::string& link) {
  // "Ann /Lee/" has 9 characters, and 26 spaces bring it to 35. The padding is fixed, so the
  // helper serves this name only.
  return std::to_string(n) + " - Ann /Lee/" + std::string(26, ' ') + " - member of old family " +
         link + "\n";
}

// "1 NOTE !BIRTH: " takes 15 characters, and 15 + 72 = 87 is the first length that is split; 86
// stays on one line. The cases cut k72 to meet the same limit behind longer words: "1 NOTE
// !OCCUPATION: " takes 20, so 67 more are split and 66 are not. It must stand before the tables
// that use it, since objects in a file are initialised in order.
const std::string k72(72, 'x');  // a source text that makes a birth note 87 characters long

struct StyleCase {
  const char* name;
  Lines body;      // after "0 @I7@ INDI" and "1 NAME Ann /Lee/"
  Lines expected;  // the same, as written
};

// A source becomes a note named after the last birth, christening, baptism, death or burial line
// before it; "1 RESI" does not change that name, and without such a line it is "!SOURCE:". At most
// two level-3 lines right after the source move up to level 2, and a level-2 line in between ends
// this. Quality lines go in any place. Tags are found even in the middle of a line, so "1 NOTE see
// 2 SOUR Will" is rewritten too.
const StyleCase kPafCases[] = {
    {"source under a birth",
     {"1 BIRT", "2 DATE 1900", "2 PLAC Boston", "2 SOUR Parish register"},
     {"1 BIRT", "2 DATE 1900", "2 PLAC Boston", "1 NOTE !BIRTH: Parish register"}},
    {"quality of a source is raised, then dropped",
     {"1 BIRT", "2 SOUR Parish register", "3 QUAY 2", "1 SEX F"},
     {"1 BIRT", "1 NOTE !BIRTH: Parish register", "1 SEX F"}},
    {"quality lines are dropped wherever they are",
     {"1 DEAT", "2 DATE 1950", "2 QUAY 1"},
     {"1 DEAT", "2 DATE 1950"}},
    {"only two lines under a source move up",
     {"1 DEAT", "2 SOUR Will", "3 CONT a", "3 CONT b", "3 CONT c"},
     {"1 DEAT", "1 NOTE !DEATH: Will", "2 CONT a", "2 CONT b", "3 CONT c"}},
    {"a level-3 line after a level-2 line stays",
     {"1 BURI", "2 SOUR Stone", "2 DATE 1950", "3 TIME 10"},
     {"1 BURI", "1 NOTE !BURIAL: Stone", "2 DATE 1950", "3 TIME 10"}},
    {"longest source on one line",
     {"1 BIRT", "2 SOUR " + k72.substr(1)},
     {"1 BIRT", "1 NOTE !BIRTH: " + k72.substr(1)}},
    {"long source on a line of its own",
     {"1 BIRT", "2 SOUR " + k72},
     {"1 BIRT", "1 NOTE !BIRTH:", "2 CONT " + k72}},
    {"long source of a christening",
     {"1 CHR", "2 SOUR " + k72.substr(6)},
     {"1 CHR", "1 NOTE !CHRISTENING:", "2 CONT " + k72.substr(6)}},
    {"occupation", {"1 OCCU Farmer"}, {"1 NOTE !OCCUPATION: Farmer"}},
    {"long occupation",
     {"1 OCCU " + k72.substr(5)},
     {"1 NOTE !OCCUPATION:", "2 CONT " + k72.substr(5)}},
    {"longest occupation on one line",
     {"1 OCCU " + k72.substr(6)},
     {"1 NOTE !OCCUPATION: " + k72.substr(6)}},
    {"baptism kinds",
     {"1 BAPM", "2 SOUR Church book", "1 BAPL", "2 SOUR Temple"},
     {"1 BAPM", "1 NOTE !BAPTISM: Church book", "1 BAPL", "1 NOTE !BAPTISM: Temple"}},
    {"adult christening",
     {"1 CHRA", "2 SOUR Church book"},
     {"1 CHRA", "1 NOTE !CHRISTENING: Church book"}},
    {"the last event names the source",
     {"1 BIRT", "1 DEAT", "1 RESI", "2 SOUR Census"},
     {"1 BIRT", "1 DEAT", "1 RESI", "1 NOTE !DEATH: Census"}},
    {"source before any event",
     {"2 SOUR Family bible", "1 BIRT", "2 SOUR Parish register"},
     {"1 NOTE !SOURCE: Family bible", "1 BIRT", "1 NOTE !BIRTH: Parish register"}},
    {"a tag inside a line counts",
     {"1 DEAT", "1 NOTE see 2 SOUR Will", "1 SEX F"},
     {"1 DEAT", "1 NOTE !DEATH: see 2 SOUR Will", "1 SEX F"}},
    {"Brother's Keeper forms stay",
     {"1 TITL Capt", "1 NOTE !BIRTH: Parish register"},
     {"1 TITL Capt", "1 NOTE !BIRTH: Parish register"}},
};

TEST_F(StyledWriterTest, PafStyle) {
  style = kPafStyle;
  for (const StyleCase& c : kPafCases) {
    SCOPED_TRACE(c.name);
    // The first two lines are common to all cases and come out unchanged.
    Lines expected{"0 @I7@ INDI", "1 NAME Ann /Lee/"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(write(loadIndividual(c.body)), expected);
    // No case has a family link, so there is nothing to report.
    EXPECT_EQ(report, "");
  }
}

// Lines are written with "\n" whatever line ends the file has; lines that stand in the file
// one after another are written together.
TEST_F(StyledWriterTest, PafStyleWithEveryLineEnd) {
  style = kPafStyle;
  for (const char* lineEnd : {"\r\n", "\r", "\n\r"}) {
    for (const StyleCase& c : kPafCases) {
      SCOPED_TRACE(std::string(c.name) + ", line end " + std::to_string(std::strlen(lineEnd)));
      // Built by hand because loadIndividual() ends its lines with "\n", the one line end that the
      // test above already covers.
      std::string bytes = "0 @I7@ INDI" + std::string(lineEnd) + "1 NAME Ann /Lee/" + lineEnd;
      for (const std::string& line : c.body) bytes += line + lineEnd;
      Lines expected{"0 @I7@ INDI", "1 NAME Ann /Lee/"};
      expected.insert(expected.end(), c.expected.begin(), c.expected.end());
      EXPECT_EQ(write(loadRecordNamed(bytes + "0 TRLR" + lineEnd, "I7")), expected);
    }
  }
}

// The reverse direction: a note that names an event becomes the event's line and a source below
// it, or a plain note for a christening. The text after the colon is taken with its space, hence
// the two spaces in "2 SOUR  Will"; with nothing after the colon one space is left. The first
// continuation line then becomes a note of its own, and later ones continue that note. A title
// gets a full stop only if it has none at all, so "Dr. med" stays.
const StyleCase kBrothersKeeperCases[] = {
    {"titles end in a full stop",
     {"1 TITL Capt", "1 TITL Dr. med"},
     {"1 TITL Capt.", "1 TITL Dr. med"}},
    {"birth note", {"1 NOTE !BIRTH: Parish register"}, {"1 BIRT", "2 SOUR  Parish register"}},
    {"death and burial notes",
     {"1 NOTE !DEATH: Will", "1 NOTE !BURIAL: Churchyard"},
     {"1 DEAT", "2 SOUR  Will", "1 BURI", "2 SOUR  Churchyard"}},
    {"occupation note", {"1 NOTE !OCCUPATION: Farmer"}, {"1 OCCU  Farmer"}},
    {"christening note and its continuation",
     {"1 NOTE !CHRISTENING: Parish book", "2 CONT page 4", "2 CONT page 5"},
     {"1 CHR", "1 NOTE  Parish book", "1 NOTE page 4", "2 CONT page 5"}},
    {"a note in two-line form",
     {"1 NOTE !BIRTH:", "2 CONT " + k72},
     {"1 BIRT", "2 SOUR ", "1 NOTE " + k72}},
    {"other lines stay",
     {"1 NOTE plain", "2 CONT more", "1 BIRT", "2 SOUR Parish register", "3 QUAY 2",
      "1 OCCU Farmer"},
     {"1 NOTE plain", "2 CONT more", "1 BIRT", "2 SOUR Parish register", "3 QUAY 2",
      "1 OCCU Farmer"}},
};

TEST_F(StyledWriterTest, BrothersKeeperStyle) {
  style = kBrothersKeeperStyle;
  for (const StyleCase& c : kBrothersKeeperCases) {
    SCOPED_TRACE(c.name);
    Lines expected{"0 @I7@ INDI", "1 NAME Ann /Lee/"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(write(loadIndividual(c.body)), expected);
    EXPECT_EQ(report, "");
  }
}

// Families are only filtered, whatever the style.
TEST_F(StyledWriterTest, FamiliesAreNotRewritten) {
  const std::string bytes =
      "0 @I1@ INDI\n"
      "0 @F2@ FAM\n1 HUSB @I1@\n1 MARR\n2 SOUR Church book\n3 QUAY 1\n1 TITL Capt\n"
      "1 NOTE !BIRTH: x\n1 OCCU y\n0 TRLR\n";
  // Holds lines that either style would rewrite in an individual's record.
  const Lines all{"0 @F2@ FAM", "1 HUSB @I1@", "1 MARR",           "2 SOUR Church book",
                  "3 QUAY 1",   "1 TITL Capt", "1 NOTE !BIRTH: x", "1 OCCU y"};
  Lines withoutQuality = all;
  // Index 4 is "3 QUAY 1", the one line of this family that kPafStyle drops.
  withoutQuality.erase(withoutQuality.begin() + 4);
  for (int chosen : {kPafStyle, kBrothersKeeperStyle}) {
    SCOPED_TRACE(chosen);
    style = static_cast<DestinationStyle>(chosen);
    EXPECT_EQ(write(loadRecordNamed(bytes, "F2")), style == kPafStyle ? withoutQuality : all);
  }
}

TEST_F(StyledWriterTest, WithoutStyleOnlyTheFiltersApply) {
  const Lines body{"1 BIRT",      "2 SOUR Parish register",         "3 QUAY 2",  "1 OCCU Farmer",
                   "1 TITL Capt", "1 NOTE !BIRTH: Parish register", "1 REFN 12", "1 FAMS @F3@",
                   "1 FAMS @F40@"};
  // Each of these values must act as no style: sources, quality, occupation, title and note lines
  // all come out as they went in.
  for (int chosen : {0, 3, -1}) {
    SCOPED_TRACE(chosen);
    style = static_cast<DestinationStyle>(chosen);
    // New families start at 40, so the link to F3 goes and the one to F40, the first new number,
    // stays.
    setNumbering(91, 40);
    EditableRecord lines(loadIndividual(body).record());
    // Lines count from 0 with the "0 @I7@ INDI" line, so the seventh line of `body` is number 8.
    lines.drop(8);  // "1 REFN 12" erased, as the translation does it
    EXPECT_EQ(
        write(lines),
        (Lines{"0 @I7@ INDI", "1 NAME Ann /Lee/", "1 BIRT", "2 SOUR Parish register", "3 QUAY 2",
               "1 OCCU Farmer", "1 TITL Capt", "1 NOTE !BIRTH: Parish register", "1 FAMS @F40@"}));
    // The report names the dropped link without its level, after the number of the individual, 7.
    EXPECT_EQ(report, memberOfOldFamily(7, "FAMS @F3@"));
  }
}

TEST_F(StyledWriterTest, ErasedLinesAreDroppedInEveryStyle) {
  for (int chosen : {kNoStyle, kPafStyle, kBrothersKeeperStyle}) {
    SCOPED_TRACE(chosen);
    style = static_cast<DestinationStyle>(chosen);
    EditableRecord lines(loadIndividual({"1 OCCU Farmer", "1 TITL Capt"}).record());
    lines.drop(2);
    lines.drop(3);
    EXPECT_EQ(write(lines), (Lines{"0 @I7@ INDI", "1 NAME Ann /Lee/"}));
  }
}

// One numbering, with what becomes of the individual and the family of kLinkFile under it. The
// report belongs to the individual alone.
struct LinkCase {
  const char* name;
  // Links to numbers from here on are kept and lower ones are dropped; 0 keeps every link.
  RecordNumber firstNewIndividual;
  RecordNumber firstNewFamily;
  // Numbers below the first new one whose links are kept all the same.
  std::vector<RecordNumber> missingIndividuals;
  std::vector<RecordNumber> missingFamilies;
  Lines individual;
  Lines family;
  std::string report;
};

// The numbers lie on both sides of the limits used below: F39 and F40 around 40, I90 and I91
// around 91. F12 and I5 are far below, to be kept only when they are listed as missing.
const std::string kLinkFile =
    "0 @I95@ INDI\n1 NAME Ann /Lee/\n1 FAMC @F12@\n1 FAMS @F39@\n1 FAMS @F40@\n"
    "0 @F41@ FAM\n1 HUSB @I95@\n1 WIFE @I5@\n1 CHIL @I90@\n1 CHIL @I91@\n0 TRLR\n";

// With limits 91 and 40 the individual loses F12 and F39, and the family loses I5 and I90. Listing
// 5 and 12 as missing brings back I5 and F12 but not I90 or F39, and F12 then leaves the report as
// well.
const LinkCase kLinkCases[] = {
    {"links to old records go",
     91,
     40,
     {},
     {},
     {"0 @I95@ INDI", "1 NAME Ann /Lee/", "1 FAMS @F40@"},
     {"0 @F41@ FAM", "1 HUSB @I95@", "1 CHIL @I91@"},
     memberOfOldFamily(95, "FAMC @F12@") + memberOfOldFamily(95, "FAMS @F39@")},
    {"links to numbers that file 2 skips stay",
     91,
     40,
     {5},
     {12},
     {"0 @I95@ INDI", "1 NAME Ann /Lee/", "1 FAMC @F12@", "1 FAMS @F40@"},
     {"0 @F41@ FAM", "1 HUSB @I95@", "1 WIFE @I5@", "1 CHIL @I91@"},
     memberOfOldFamily(95, "FAMS @F39@")},
    {"translation keeps every link",
     0,
     0,
     {},
     {},
     {"0 @I95@ INDI", "1 NAME Ann /Lee/", "1 FAMC @F12@", "1 FAMS @F39@", "1 FAMS @F40@"},
     {"0 @F41@ FAM", "1 HUSB @I95@", "1 WIFE @I5@", "1 CHIL @I90@", "1 CHIL @I91@"},
     ""},
};

TEST_F(StyledWriterTest, LinkFilters) {
  for (const LinkCase& c : kLinkCases) {
    for (int chosen : {kNoStyle, kPafStyle, kBrothersKeeperStyle}) {
      SCOPED_TRACE(std::string(c.name) + ", style " + std::to_string(chosen));
      // The outcome must not depend on the style, so each case runs under all three.
      style = static_cast<DestinationStyle>(chosen);
      setNumbering(c.firstNewIndividual, c.firstNewFamily, c.missingIndividuals, c.missingFamilies);
      EXPECT_EQ(write(loadRecordNamed(kLinkFile, "I95")), c.individual);
      EXPECT_EQ(report, c.report);
      // Opens the text again and reads past the individual to reach the family.
      EXPECT_EQ(write(loadRecordNamed(kLinkFile, "F41")), c.family);
      EXPECT_EQ(report, "") << "dropped members are not reported";
    }
  }
}

// A skipped family number keeps its link as it is: no PAF rewriting and no member filter.
TEST_F(StyledWriterTest, KeptFamilyLinkIsWrittenUnchanged) {
  style = kPafStyle;
  // Family 12 is below 40 but listed as missing. The line also holds "2 SOUR", which kPafStyle
  // would otherwise turn into a note, and a link to I5, which is below 91 and not listed, so
  // either step would show in the result.
  setNumbering(91, 40, {}, {12});
  EXPECT_EQ(write(loadIndividual({"1 FAMS @F12@ 2 SOUR x 1 CHIL @I5@"})),
            (Lines{"0 @I7@ INDI", "1 NAME Ann /Lee/", "1 FAMS @F12@ 2 SOUR x 1 CHIL @I5@"}));
}

TEST_F(StyledWriterTest, NoReportFileGiven) {
  // The link to F3 is below 40, so there is a dropped link that would normally be reported.
  setNumbering(91, 40);
  GedFileSlot& slot = loadIndividual({"1 FAMS @F3@", "1 SEX F"});
  const std::string ged = dir.pathOf("tlv.ged");
  OutputFile newRecords;
  ASSERT_TRUE(newRecords.create(console, ged.c_str(), "TLV.GED"));
  EditableRecord lines(slot.record());
  // Called directly because write() always passes a report file. With a null one the link is still
  // dropped, and only the report line is left out.
  writeStyledRecord(lines, style, NewRecordLinks(numbering), newRecords, nullptr);
  ASSERT_TRUE(newRecords.close(console));
  EXPECT_EQ(dir.read("tlv.ged"), "0 @I7@ INDI\n1 NAME Ann /Lee/\n1 SEX F\n");
}

}  // namespace
}  // namespace tolven
