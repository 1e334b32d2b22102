// The I and F commands of the real program: an individual with the family in which the
// individual is a child and the families in which the individual is a spouse, or one family,
// checked byte for byte on the screen text as it reaches a pipe.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

// Carl (I3) is a child in F1 and a husband in F2 and F3. F1 has three children, one of whom
// (I9) has no record; F2 has a marriage place only, F3 no marriage data, F4 no husband and F5
// no wife. Gustav (I7) belongs to no family.
const std::string kFamily = gedFile({
    record({"0 @I1@ INDI", "1 NAME Anders /Berg/", "1 SEX M", "1 BIRT", "2 DATE 14 MAR 1820",
            "1 DEAT", "2 DATE 2 NOV 1888", "1 FAMS @F1@", "1 FAMS @F5@"}),
    record({"0 @I2@ INDI", "1 NAME Brita /Holm/", "1 FAMS @F1@"}),
    record({"0 @I3@ INDI", "1 NAME Carl /Berg/", "1 BIRT", "2 DATE 2 FEB 1846", "2 PLAC Vaxjo",
            "1 FAMC @F1@", "1 FAMS @F2@", "1 NOTE Carl's note", "1 FAMS @F3@"}),
    record({"0 @I4@ INDI", "1 NAME Dora /Lund/", "1 FAMS @F2@"}),
    record({"0 @I5@ INDI", "1 NAME Eva /Strand/", "1 FAMS @F3@", "1 FAMS @F4@"}),
    record({"0 @I6@ INDI", "1 NAME Frida /Berg/", "1 FAMC @F2@"}),
    record({"0 @I7@ INDI", "1 NAME Gustav /Ek/", "1 SEX M"}),
    record({"0 @I8@ INDI", "1 NAME Hilda /Berg/", "1 FAMC @F1@"}),
    record({"0 @I10@ INDI", "1 NAME Ivar /Berg/", "1 FAMC @F1@", "1 FAMS @F77@"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 DATE 20 OCT 1845",
            "2 PLAC Vaxjo, Sweden", "1 CHIL @I3@", "1 CHIL @I8@", "1 CHIL @I9@"}),
    record({"0 @F2@ FAM", "1 HUSB @I3@", "1 WIFE @I4@", "1 MARR", "2 PLAC Salem", "1 CHIL @I6@"}),
    record({"0 @F3@ FAM", "1 HUSB @I3@", "1 WIFE @I5@"}),
    record({"0 @F4@ FAM", "1 WIFE @I5@", "1 MARR", "2 DATE 1900"}),
    record({"0 @F5@ FAM", "1 HUSB @I1@", "1 CHIL @I8@"}),
});

// File 2: an older state, in which Carl has not married yet.
const std::string kOlder = gedFile({
    record({"0 @I1@ INDI", "1 NAME Anders /Berg/", "1 FAMS @F1@"}),
    record({"0 @I3@ INDI", "1 NAME Carl /Berg/", "1 FAMC @F1@"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 CHIL @I3@"}),
});

const std::string kNoHusband = "H _____   _____________________";
const std::string kNoWife = "W _____   _____________________";

// Lines of the display as they reach a pipe.
std::string shown(const std::string& text) {
  return text + "\n\r";
}
std::string couple(const std::string& husband, const std::string& wife) {
  return shown(padded(husband, 35) + wife);
}
std::string children(const std::string& first, const std::string& second = "") {
  return shown("  " + padded(first, 33) + (second.empty() ? "" : "  " + padded(second, 33)));
}
std::string lifeLine(const std::string& birth, const std::string& death) {
  return shown("Birth =  " + padded(birth, 24) + "  Death =  " + death);
}

const std::string kFinding = "   Finding the individual\n";
const std::string kFilling = "   Filling in individuals\n";
std::string locating(const std::string& family) {
  return "   Locating family " + family + "\n";
}

// Carl's display, without the progress lines.
const std::string kCarl =
    shown("FAMILY.GED") + shown("F1       20 OCT 1845               Vaxjo, Sweden") +
    couple("H I1     Anders /Berg/", "W I2     Brita /Holm/") +
    children("I3     Carl /Berg/", "I8     Hilda /Berg/") + children("I9") +
    shown("F2       Salem") + couple("H I3     Carl /Berg/", "W I4     Dora /Lund/") +
    children("I6     Frida /Berg/") + shown("F3       ") +
    couple("H I3     Carl /Berg/", "W I5     Eva /Strand/") + lifeLine("2 FEB 1846", "__ ___ ____");
const std::string kCarlProgress =
    kFinding + locating("F1") + locating("F2") + locating("F3") + kFilling;

class DisplayTest : public ::testing::Test {
 protected:
  // The screen of the first command of `input`, up to the next command prompt.
  std::string screen(const std::string& input, const std::string& newer = kFamily,
                     const std::string& older = kOlder, int timeoutMs = 10000) {
    dir_.write("tolven.txt", "");
    dir_.write("family.ged", newer);
    dir_.write("old.ged", older);
    // Without a file 2 of its own, the same file is taken twice.
    std::string typed = older.empty() ? "family\n\n" : "family\nold\n";
    if (older.size() > newer.size()) typed += "y\n";
    const RunResult result = runTolven(dir_, typed + input + "\nq\n", {}, timeoutMs);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0);
    output_ = result.output;
    return textBetween(textAfter(result.output, kCommandList), kEnterCommand);
  }

  TempDir dir_;
  std::string output_;
};

TEST_F(DisplayTest, IndividualWithParentAndSpouseFamilies) {
  EXPECT_EQ(screen("I3"), kCarlProgress + kCarl);
  // Standard output is no terminal: no colours, no clearing of the screen.
  EXPECT_EQ(output_.find('\x1b'), std::string::npos);
  // The prompt comes back in the usual way.
  EXPECT_EQ(lastChars(output_, kEnterCommand.size()), kEnterCommand);
}

TEST_F(DisplayTest, Screens) {
  struct Case {
    const char* input;
    std::string screen;
  };
  const Case cases[] = {
      // The asterisk switches the progress lines off; everything after it is ignored.
      {"I3*", kCarl},
      {"I3*anything", kCarl},
      {"i3", kCarlProgress + kCarl},
      {"1I3", kCarlProgress + kCarl},
      // Blanks typed after the number are not part of it.
      {"I3 ", kCarlProgress + kCarl},
      {"I3 *", kCarl},
      // Two spouse families in the order of the FAMS lines, the person in each.
      {"I1*", shown("FAMILY.GED") + shown("F1       20 OCT 1845               Vaxjo, Sweden") +
                  couple("H I1     Anders /Berg/", "W I2     Brita /Holm/") +
                  children("I3     Carl /Berg/", "I8     Hilda /Berg/") + children("I9") +
                  shown("F5       ") + couple("H I1     Anders /Berg/", kNoWife) +
                  children("I8     Hilda /Berg/") + lifeLine("14 MAR 1820", "2 NOV 1888")},
      // Only spouse families; only a parent family.
      {"I5*", shown("FAMILY.GED") + shown("F3       ") +
                  couple("H I3     Carl /Berg/", "W I5     Eva /Strand/") +
                  shown(padded("F4", 9) + padded("1900", 26)) +
                  couple(kNoHusband, "W I5     Eva /Strand/") +
                  lifeLine("__ ___ ____", "__ ___ ____")},
      {"I6", kFinding + locating("F2") + kFilling + shown("FAMILY.GED") + shown("F2       Salem") +
                 couple("H I3     Carl /Berg/", "W I4     Dora /Lund/") +
                 children("I6     Frida /Berg/") + lifeLine("__ ___ ____", "__ ___ ____")},
      // One family, without a birth and death line.
      {"F2", locating("F2") + kFilling + shown("FAMILY.GED") + shown("F2       Salem") +
                 couple("H I3     Carl /Berg/", "W I4     Dora /Lund/") +
                 children("I6     Frida /Berg/")},
      {"F4*", shown("FAMILY.GED") + shown(padded("F4", 9) + padded("1900", 26)) +
                  couple(kNoHusband, "W I5     Eva /Strand/")},
      {"F5*", shown("FAMILY.GED") + shown("F5       ") + couple("H I1     Anders /Berg/", kNoWife) +
                  children("I8     Hilda /Berg/")},
      // The file prefix 2: the oldest file.
      {"2I3", kFinding + locating("F1") + kFilling + shown("OLD.GED") + shown("F1       ") +
                  couple("H I1     Anders /Berg/", kNoWife) + children("I3     Carl /Berg/") +
                  lifeLine("__ ___ ____", "__ ___ ____")},
      {"2F2", locating("F2") + "@F2@ - not found\n"},
      // What is not there.
      {"I7", kFinding + "This person is an orphan - No spouse, No parents\n"},
      {"I99", kFinding + "I99 - not found\n"},
      {"I99*", "I99 - not found\n"},
      {"I12X", kFinding + "I12X - not found\n"},
      {"F99", locating("F99") + "@F99@ - not found\n"},
      // A family that is not there ends the command, although others were found before it.
      {"I10", kFinding + locating("F1") + locating("F77") + "@F77@ - not found\n"},
      // The item checks look at the second character only.
      {"I", "Item must have a number.  e.g. I123, F23\n"},
      {"F", "Item must have a number.  e.g. I123, F23\n"},
      {"IX", "Item must be a number.  e.g. I123, F46\n"},
      {"F-1", "Item must be a number.  e.g. I123, F46\n"},
      {"I*", "Item must be a number.  e.g. I123, F46\n"},
      {"I 3", "Item must be a number.  e.g. I123, F46\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(screen(c.input), c.screen);
  }
}

TEST_F(DisplayTest, NoteFlagLeavesTheDisplayAlone) {
  EXPECT_EQ(screen("!\nI3*"), kNoteLinesIgnored);
  EXPECT_EQ(textAfter(output_, kNoteLinesIgnored + kEnterCommand),
            kCarl + kNoteLinesIgnored + kEnterCommand);
}

// Files as other programs write them: families not in number order and individuals among
// the families; identifiers of seven characters and more, and a long family reference.
TEST_F(DisplayTest, FilesOutOfOrderAndLongIdentifiers) {
  const std::string file = gedFile({
      record({"0 @I1@ INDI", "1 NAME Anna /Ek/", "1 FAMC @F7@", "1 FAMS @F9@",
              "1 FAMS @F152733931780@"}),
      record({"0 @I123456@ INDI", "1 NAME Bo /Ek/", "1 FAMS @F7@"}),
      record({"0 @F9@ FAM", "1 HUSB @I123456789012@", "1 WIFE @I1@"}),
      record({"0 @I123456789012@ INDI", "1 NAME Carl Gustaf Adolf /Lindqvist-Nilsson/",
              "1 FAMS @F9@"}),
      record({"0 @F7@ FAM", "1 HUSB @I123456@", "1 CHIL @I1@"}),
      record({"0 @F152733931780@ FAM", "1 WIFE @I1@", "1 CHIL @I2@"}),
      record({"0 @I2@ INDI", "1 NAME Dan /Ek/", "1 FAMC @F152733931780@"}),
  });
  EXPECT_EQ(screen("I1", file, ""),
            kFinding + locating("F7") + locating("F9") + locating("F152733931780") + kFilling +
                shown("FAMILY.GED") + shown("F7       ") +
                // Seven characters fill the identifier's columns: the name follows a blank.
                couple("H I123456 Bo /Ek/", kNoWife) + children("I1     Anna /Ek/") +
                shown("F9       ") +
                // Too long for its column: the wife goes on the next line, in her column.
                shown("H I123456789012 Carl Gustaf Adolf /Lindqvist-Nilsson/") +
                shown(std::string(35, ' ') + "W I1     Anna /Ek/") + shown("F152733931780") +
                couple(kNoHusband, "W I1     Anna /Ek/") + children("I2     Dan /Ek/") +
                lifeLine("__ ___ ____", "__ ___ ____"));
}

// Identifiers as other programs write them (@P12@, @12I@, @181U@, @FATHER@), an individual
// among the families and a family before the first individual. An item is the kind letter
// and the identifier as the file writes it, or a number: the first record of that kind whose
// identifier's first digits it is (both Anna and Bo have 12; Anna stands first).
TEST_F(DisplayTest, IdentifiersOfAnyFormAndRecordsInAnyOrder) {
  const std::string file = gedFile({
      record({"0 @F3@ FAM", "1 CHIL @I7@"}),
      record({"0 @P12@ INDI", "1 NAME Anna /Ek/", "1 BIRT", "2 DATE 1901", "1 FAMC @181U@",
              "1 FAMS @FAMILY@"}),
      record({"0 @12I@ INDI", "1 NAME Bo /Ek/", "1 FAMS @181U@"}),
      record({"0 @181U@ FAM", "1 HUSB @12I@", "1 MARR", "2 DATE 1900", "1 CHIL @P12@"}),
      record({"0 @FATHER@ INDI", "1 NAME Carl /Ek/", "1 FAMS @FAMILY@"}),
      record({"0 @FAMILY@ FAM", "1 HUSB @FATHER@", "1 WIFE @P12@"}),
      record({"0 @I7@ INDI", "1 NAME Dora /Ek/", "1 FAMC @F3@"}),
  });
  const std::string head = shown("FAMILY.GED");
  const std::string bosFamily = shown(padded("181U", 9) + padded("1900", 26)) +
                                couple("H 12I    Bo /Ek/", kNoWife) + children("P12    Anna /Ek/");
  const std::string carlsFamily =
      shown("FAMILY   ") + couple("H FATHER Carl /Ek/", "W P12    Anna /Ek/");
  const std::string dorasFamily =
      shown(padded("F3", 9)) + couple(kNoHusband, kNoWife) + children("I7     Dora /Ek/");
  const std::string noDates = lifeLine("__ ___ ____", "__ ___ ____");
  const std::string anna = head + bosFamily + carlsFamily + lifeLine("1901", "__ ___ ____");
  const std::string annaProgress = kFinding + locating("181U") + locating("FAMILY") + kFilling;
  struct Case {
    const char* input;
    std::string screen;
  };
  const Case cases[] = {
      {"IP12", annaProgress + anna},
      {"I12", annaProgress + anna},
      {"I12I*", head + bosFamily + noDates},
      {"IFATHER*", head + carlsFamily + noDates},
      {"I7*", head + dorasFamily + noDates},
      {"F181U", locating("F181U") + kFilling + head + bosFamily},
      {"F181", locating("F181") + kFilling + head + bosFamily},
      {"FFAMILY*", head + carlsFamily},
      {"F3*", head + dorasFamily},
      // Neither an identifier nor a number.
      {"IX", "Item must be a number.  e.g. I123, F46\n"},
      {"FX", "Item must be a number.  e.g. I123, F46\n"},
      {"I99", kFinding + "I99 - not found\n"},
      {"F99", locating("F99") + "@F99@ - not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(screen(c.input, file, ""), c.screen);
  }
}

// No limit to the members shown: a family of 60 children, a person of 40 marriages.
TEST_F(DisplayTest, EveryMemberOfBigFamilies) {
  std::string records = record({"0 @I1@ INDI", "1 NAME Adam /Many/"});
  for (int f = 1; f <= 40; ++f) records += "1 FAMS @F" + std::to_string(f) + "@\n";
  for (int k = 100; k < 160; ++k) {
    records += record({"0 @I" + std::to_string(k) + "@ INDI",
                       "1 NAME Child" + std::to_string(k) + " /Many/", "1 FAMC @F1@"});
  }
  records += record({"0 @F1@ FAM", "1 HUSB @I1@"});
  for (int k = 100; k < 160; ++k) records += "1 CHIL @I" + std::to_string(k) + "@\n";
  for (int f = 2; f <= 40; ++f) {
    records += record({"0 @F" + std::to_string(f) + "@ FAM", "1 HUSB @I1@"});
  }
  const std::string text = "0 HEAD\n" + records + "0 TRLR\n";

  std::string expected =
      shown("FAMILY.GED") + shown("F1       ") + couple("H I1     Adam /Many/", kNoWife);
  for (int k = 100; k < 160; k += 2) {
    expected +=
        children("I" + std::to_string(k) + "   Child" + std::to_string(k) + " /Many/",
                 "I" + std::to_string(k + 1) + "   Child" + std::to_string(k + 1) + " /Many/");
  }
  for (int f = 2; f <= 40; ++f) {
    expected += shown(padded("F" + std::to_string(f), 9)) + couple("H I1     Adam /Many/", kNoWife);
  }
  EXPECT_EQ(screen("I1*", text, ""), expected + lifeLine("__ ___ ____", "__ ___ ____"));
}

// A man of 340 marriages with 340 children in each (a 6 MB file): shown whole within a
// bound that a name pass costing the records times the entries would be far beyond. The
// last child's record stands after the families.
TEST_F(DisplayTest, HundredsOfFamiliesOfHundredsOfChildren) {
  constexpr int kFamilies = 340;
  constexpr int kChildren = 340;
  const auto id = [](int n) { return "I" + std::to_string(n); };
  // A member as shown: the identifier in seven columns, a blank at least, the name.
  const auto member = [](const std::string& identifier, const std::string& name) {
    return identifier + std::string(identifier.size() < 7 ? 7 - identifier.size() : 1, ' ') + name;
  };
  std::string individuals = record({"0 @I1@ INDI", "1 NAME Adam /Many/"});
  for (int f = 1; f <= kFamilies; ++f) individuals += "1 FAMS @F" + std::to_string(f) + "@\n";
  std::string families;
  std::string lastChild;
  std::string expected = shown("FAMILY.GED");
  int next = 2;
  for (int f = 1; f <= kFamilies; ++f) {
    const std::string family = "F" + std::to_string(f);
    const std::string wife = id(next++);
    individuals += record({"0 @" + wife + "@ INDI", "1 NAME W" + wife + " /Wed/"});
    families += record({"0 @" + family + "@ FAM", "1 HUSB @I1@", "1 WIFE @" + wife + "@"});
    expected += shown(padded(family, 9)) + couple("H " + member("I1", "Adam /Many/"),
                                                  "W " + member(wife, "W" + wife + " /Wed/"));
    for (int c = 0; c < kChildren; c += 2) {
      std::string pair[2];
      for (std::string& child : pair) {
        child = id(next++);
        families += "1 CHIL @" + child + "@\n";
        const std::string text = record({"0 @" + child + "@ INDI", "1 NAME K" + child + " /Kid/"});
        if (next - 1 == 1 + kFamilies * (kChildren + 1)) {
          lastChild = text;
        } else {
          individuals += text;
        }
        child = member(child, "K" + child + " /Kid/");
      }
      expected += children(pair[0], pair[1]);
    }
  }
  const std::string text = "0 HEAD\n" + individuals + families + lastChild + "0 TRLR\n";
  EXPECT_EQ(screen("I1*", text, "", 20000), expected + lifeLine("__ ___ ____", "__ ___ ____"));
}

// Entries too long for their columns keep their whole text and the columns stay in line; a
// long place goes on in its column; names in UTF-8 are padded by their characters.
TEST_F(DisplayTest, LongEntriesKeepTheColumns) {
  const std::string file = gedFile({
      record({"0 @I1@ INDI", "1 NAME Ann /Lee/", "1 FAMS @F1@"}),
      record({"0 @I2@ INDI", "1 NAME Charlotte Augusta Matilda /Hanover/"}),
      record({"0 @I3@ INDI", "1 NAME Bo /Lee/"}),
      record({"0 @I4@ INDI", "1 NAME Cy /Lee/"}),
      record({"0 @I5@ INDI", "1 NAME Jos\xc3\xa9 /Gr\xc3\xbc\x62\x65r/"}),
      record({"0 @I6@ INDI", "1 NAME Eva /Lee/"}),
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 MARR", "2 DATE 9 JUN 1660",
              "2 PLAC Saint-Jean-de-Luz, 64483, Pyr\xc3\xa9n\xc3\xa9\x65s-Atlantiques, "
              "Nouvelle-Aquitaine, FRANCE",
              "1 CHIL @I2@", "1 CHIL @I3@", "1 CHIL @I4@", "1 CHIL @I5@", "1 CHIL @I6@"}),
  });
  const std::string place = std::string(35, ' ');
  EXPECT_EQ(screen("F1*", file, ""),
            shown("FAMILY.GED") +
                shown(padded("F1", 9) + padded("9 JUN 1660", 26) + "Saint-Jean-de-Luz, 64483,") +
                shown(place + "Pyr\xc3\xa9n\xc3\xa9\x65s-Atlantiques, Nouvelle-Aquitaine,") +
                shown(place + "FRANCE") + couple("H I1     Ann /Lee/", kNoWife) +
                children("I2     Charlotte Augusta Matilda /Hanover/") +
                children("I3     Bo /Lee/", "I4     Cy /Lee/") +
                shown("  I5     Jos\xc3\xa9 /Gr\xc3\xbc\x62\x65r/" + std::string(13, ' ') +
                      "  I6     Eva /Lee/" + std::string(17, ' ')));
}

}  // namespace
}  // namespace tolven::e2e
