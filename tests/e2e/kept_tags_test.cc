// Tags as the real program hands them on: the extension tags of today's programs and the
// tags of later GEDCOM versions keep their whole text in every output, search and comparison,
// while the long forms of standard tags still read as those tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

using Lines = std::vector<std::string>;

std::string joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A family as Family Tree Maker and FamilySearch write it: links, relations, military
// service, photos, e-mail, FamilySearch identifiers.
const Lines kAnna = {"0 @I1@ INDI",        "1 NAME Anna /Berg/",       "1 SEX F",
                     "1 _FSFTID LZ5V-8QK", "1 EMAIL anna@example.org", "1 _PHOTO @M1@",
                     "1 FAMS @F1@"};
const Lines kNils = {"0 @I2@ INDI", "1 NAME Nils /Berg/", "1 SEX M",    "1 _MILT",
                     "2 DATE 1917", "2 PLAC Navy",        "1 FAMS @F1@"};
const Lines kFamily = {"0 @F1@ FAM",  "1 HUSB @I2@",     "1 WIFE @I1@",
                       "1 CHIL @I3@", "2 _FREL Natural", "2 _MREL Adopted"};
// Long forms of standard tags, in any case, read as those tags.
const Lines kKarin = {"0 @I3@ INDI",        "1 NAME Karin /Berg/",  "1 birth",
                      "2 DATE 3 MAY 1950",  "2 SOURCE Parish book", "2 _LINK https://a.example/b",
                      "1 occupation Clerk", "1 FAMC @F1@"};
const Lines kKarinRead = {"0 @I3@ INDI",       "1 NAME Karin /Berg/", "1 BIRT",
                          "2 DATE 3 MAY 1950", "2 SOUR Parish book",  "2 _LINK https://a.example/b",
                          "1 OCCU Clerk",      "1 FAMC @F1@"};

const Lines kPhoto = {"0 @M1@ OBJE", "1 FILE anna.jpg", "1 FORM jpg"};

const std::string kBergs =
    gedFile({joined(kAnna), joined(kNils), joined(kKarin), joined(kFamily), joined(kPhoto)});

// The lines of `text` that carry one of the extension tags above, or EMAIL.
Lines keptTagLines(const std::string& text) {
  Lines found;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find(" _") == 1 || line.find(" EMAIL") == 1) found.push_back(line);
    at = end + 1;
  }
  return found;
}

const Lines kKeptTagLines = {
    "1 _FSFTID LZ5V-8QK",          "1 EMAIL anna@example.org", "1 _PHOTO @M1@",  "1 _MILT",
    "2 _LINK https://a.example/b", "2 _FREL Natural",          "2 _MREL Adopted"};

// T in every style hands the tags on whole; with no rewriting the records go out as the
// reader reads them, and PAF's rewriting still knows the birth and the occupation.
TEST(KeptTagsTest, TranslationKeepsTagsWhole) {
  struct Case {
    const char* style;
    std::string record;  // a record that tlv.ged must hold as it stands
  };
  const Case cases[] = {
      {"3", joined(kAnna) + joined(kNils) + joined(kKarinRead) + joined(kFamily) + joined(kPhoto)},
      {"2", joined(kKarinRead)},
      {"1", joined({"0 @I3@ INDI", "1 NAME Karin /Berg/", "1 BIRT", "2 DATE 3 MAY 1950",
                    "1 NOTE !BIRTH: Parish book", "2 _LINK https://a.example/b",
                    "1 NOTE !OCCUPATION: Clerk", "1 FAMC @F1@"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("family.ged", kBergs);
    const RunResult result =
        runTolven(dir, "family.ged\n\nT\n" + std::string(c.style) + "\nN\nq\n");
    EXPECT_EQ(result.exitCode, 0);
    const std::string tlv = dir.read("tlv.ged");
    EXPECT_NE(tlv.find(c.record), std::string::npos) << tlv;
    EXPECT_EQ(keptTagLines(tlv), kKeptTagLines) << tlv;
  }
}

// C compares the whole tags: a change in a long tag's value, or in the tag past its fourth
// character, is a change of the record and is reported with the tag as it stands (a pointer
// after it shortened as after any tag); a new record carries its tags whole into tlv.ged.
TEST(KeptTagsTest, ComparisonSeesTagsWhole) {
  const Lines john = {
      "0 @I12@ INDI",  "1 NAME John /Smith/", "1 SEX M",      "1 BIRTH",       "2 DATE 12 DEC 1925",
      "2 PLAC Boston", "1 _FSFTID LZ5V-8QK",  "1 _MILT Navy", "1 _PHOTO @M1@", "1 FAMS @F3@"};
  auto johnWith = [&](std::size_t k, const std::string& line) {
    Lines lines = john;
    lines[k] = line;
    return lines;
  };
  const std::string head = "I12   John /Smith/                   SEX M  ";
  struct Case {
    const char* name;
    Lines oldJohn;
    std::string block;  // what the report holds after its head
  };
  const Case cases[] = {
      {"value of an extension tag changed", johnWith(6, "1 _FSFTID LZ5V-8QJ"),
       "\n   " + head + "    (first 7 - last 7)\n" +
           "   BIRT  12 DEC 1925    Boston\n"
           "*  _FSFTID LZ5V-8QK\n"
           "   _MILT Navy\n"
           "   _PHOTO  M1\n"
           "   FAMS  F3\n"},
      {"the tag changed past its fourth character", johnWith(7, "1 _MILTID Navy"),
       "\n   " + head + "    (first 8 - last 8)\n" +
           "   BIRT  12 DEC 1925    Boston\n"
           "   _FSFTID LZ5V-8QK\n"
           "*  _MILT Navy\n"
           "   _PHOTO  M1\n"
           "   FAMS  F3\n"},
      {"the same tags, whole", john, ""},
  };
  const std::string f3 = record({"0 @F3@ FAM", "1 HUSB @I12@"});
  const Lines newcomer = {"0 @I13@ INDI", "1 NAME Eva /Smith/", "1 _FSFTID GQ2K-7WM",
                          "1 EMAIL eva@example.org"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    runOnPair(dir, gedFile({joined(john), joined(newcomer), f3}), gedFile({joined(c.oldJohn), f3}),
              compareCommand("3"));
    EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("13", "4") + c.block);
    EXPECT_NE(dir.read("tlv.ged").find(joined(newcomer)), std::string::npos) << dir.read("tlv.ged");
  }
}

// S looks for a text in a line as it stands, tag and all.
TEST(KeptTagsTest, SearchFindsTheWholeTag) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kBergs);
  struct Case {
    const char* typed;
    std::string screen;
  };
  const std::string again = kSearchAgain;
  const Case cases[] = {
      {"S_FSFTID LZ5V\nn\n", recordScreen(kAnna, "FAMILY.GED") + again},
      {"SEMAIL anna\nn\n", recordScreen(kAnna, "FAMILY.GED") + again},
      {"S_MREL Adopted\nn\n", recordScreen(kFamily, "FAMILY.GED") + again},
      {"S_LINK https\nn\n", recordScreen(kKarinRead, "FAMILY.GED") + again},
      {"S_FSF LZ5V\n", "_FSF LZ5V - not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const RunResult result = runTolven(dir, "family\n\n" + std::string(c.typed) + "q\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(textAfter(afterBanner(result.output), kReady), "\n" + c.screen + kEnterCommand);
  }
}

}  // namespace
}  // namespace tolven::e2e
