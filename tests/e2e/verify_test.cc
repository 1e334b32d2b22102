// The V command of the real program: the date, character and family-role findings and the
// branch listing, checked byte for byte on the screen and in "tlv.err".
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"

namespace tolven::e2e {
namespace {

using Lines = std::vector<std::string>;

// The typed answer comes from a pipe and is not part of the output, so in the expected screens the
// next text follows the closing blank directly.
const std::string kDateQuestion = "\nDo the last 4 digits of the date signify the year? (Y/N/?) ";
// The line ends are mixed on purpose of a byte-for-byte comparison: the heading empty line is a
// bare "\n", the other lines end in "\r\n", and the line about 1779/80 has an extra "\n" before
// its "\r\n". Evening them out would fail the "?" case.
const std::string kDateFormatHelp =
    "\n"
    "The dates in a GEDCOM file can be in many different formats.  For the date\r\n"
    "part of the verify to function correctly the last 4 digits of the date must\r\n"
    "be the year.   e.g.  12 DEC 1925,   December 12, 1925,   12-12-1925\r\n"
    "If the years are like 1779/80 1780 will be used for the checking.\n\r\n"
    "If the date is not in this format the date checking is bypassed.\r\n";
const std::string kBypassed = "Date checking by passed\n";
// Besides being expected text, this block is the mark at which dateFindings() stops, so its
// wording must match the screen even for tests that look at the date findings alone.
const std::string kBranchesStart =
    "\n"
    "Checking the tree for free floating branches\r\n"
    "Patience please - this takes several passes to complete.\r\n"
    "\r\n";
// Expected on the screen but not in "tlv.err": branchScreen() adds it and errorFile() does not.
const std::string kSaved = "\nScreen information is saved in file TLV.ERR\n";
const std::string kHint = "Use the 'nFxxx' command to display the families\n";
// The leading line end matters to the tests that look for "\nFamily" right after the findings in
// "tlv.err": it proves that nothing else was written between the last finding and this heading.
const std::string kBranchesHeading = "\nFamily branches in this file:\n";

// The two lines with which the checks begin.
std::string checksStart(const std::string& file = "NEW.GED") {
  // `file` is the name as the program shows it, in capitals, although it was typed in small
  // letters. A run that stops while loading the dates prints only the first of the two lines, so
  // such tests spell out their text instead of calling this.
  return "\nLoading Marriage dates from " + file +
         "\n\nChecking Birth, Death & Marriage dates against each other\n";
}

// A finding about an individual: its identifier in 5 columns, its name in 30, the text.
std::string finding(const std::string& id, const std::string& name, const std::string& text) {
  // Because padded() never cuts, a long identifier or name pushes the text to the right instead of
  // losing characters. "I1" with "Anders /Berg/" (13 characters) gets 3 and 17 blanks, so its text
  // starts after 37 columns. The width is counted in bytes, which is wrong for UTF-8 names; those
  // tests build their line themselves.
  return padded(id, 5) + " " + padded(name, 30) + " " + text + "\n";
}

// An illegal-character finding, whose own line end leaves an empty line after it.
std::string illegal(const std::string& id, const std::string& name, const std::string& c,
                    const std::string& value) {
  return finding(id, name, "Illegal char '" + c + "' - " + value) + "\n";
}

// A sex-role finding, followed by an empty line.
std::string role(const std::string& text) {
  return text + "\n\n";
}

// The pass lines for the given counts of adjustments.
std::string passes(std::initializer_list<int> adjustments) {
  // For {2, 2, 0} this gives "Pass 1 - adjustments 2", the notice about reaching zero, then "Pass
  // 2 - adjustments 2" and "Pass 3 - adjustments 0". The numbers are those of the passes in order,
  // so the list must include the closing 0.
  std::string text;
  int pass = 0;
  for (int n : adjustments) {
    text += "Pass " + std::to_string(++pass) + " - adjustments " + std::to_string(n) + "\n";
    // The notice belongs to the first pass whatever its count, so it is expected even when that
    // pass already made 0 adjustments.
    if (pass == 1) text += "When adjustments reach zero the check will be complete.\n";
  }
  return text;
}

// One label per line, filled with blanks to 6 columns: "F1" becomes "F1" and 4 blanks. The
// trailing blanks are part of the comparison, and a longer label such as "F152733931003" stays
// whole.
std::string labelLines(const Lines& labels) {
  std::string text;
  for (const std::string& label : labels) text += padded(label, 6) + "\n";
  return text;
}

// The screen of the branch finding from its help block to its end.
std::string branchScreen(const std::string& roles, std::initializer_list<int> adjustments,
                         const Lines& labels) {
  // Sex-role findings come before the pass lines, and the hint about displaying families is
  // expected only when more than one branch is listed. A list with one label therefore also checks
  // that the hint is absent.
  return kBranchesStart + roles + passes(adjustments) + kBranchesHeading + labelLines(labels) +
         kSaved + (labels.size() > 1 ? kHint : "");
}

// What "tlv.err" holds after its clock line.
std::string errorFile(const std::string& findings, const std::string& roles, const Lines& labels,
                      const std::string& file = "NEW.GED") {
  // The file repeats the findings, the roles and the branch list, but not the date question, the
  // progress lines, the passes or the closing messages of the screen. Callers must pass the same
  // `findings` and `roles` text that they expect on the screen.
  return "   Error check of " + file + "\n\n" + findings + roles + kBranchesHeading +
         labelLines(labels);
}

// Both outputs of one V command, kept as plain text because the scratch directory they came from
// is gone when verify() returns.
struct Verified {
  std::string screen;  ///< from the date question to the next command prompt
  std::string errors;  ///< "tlv.err" after its clock line
};

// Runs V on `ged` (opened as both files) with `typed` answered at the date question.
Verified verify(const std::string& ged, const std::string& typed = "y\n") {
  // Using one text for both files keeps their sizes equal, so runOnPair() does not add an answer
  // to the size question. `typed` may hold several lines, as in "?\nn\n", but must answer
  // everything V asks, since the next line of input is the "q" that quits.
  TempDir dir;
  const RunResult result = runOnPair(dir, ged, ged, "V\n" + typed);
  return {firstCommandScreen(result.output), afterClockLine(dir.read("tlv.err"))};
}

// The date findings of a screen: between the start of the checks and the branch finding.
std::string dateFindings(const std::string& screen) {
  // The start text is the one for NEW.GED, so this works for runs on the first file with the date
  // checks on, which is what verify() does by default.
  const std::string start = checksStart();
  const std::size_t from = screen.find(start);
  const std::size_t to = screen.find(kBranchesStart);
  // With a mark missing, the whole screen is returned inside a message. The caller's comparison
  // then fails and shows what was printed, rather than mistaking a stopped run for one without
  // findings. The order check also keeps the length below from wrapping around.
  if (from == std::string::npos || to == std::string::npos || to < from) {
    return "(no date checks in: " + screen + ")";
  }
  return screen.substr(from + start.size(), to - from - start.size());
}

// An individual record: "0 @id@ INDI", the name line, then `body`.
std::string person(const std::string& id, const std::string& name, const Lines& body) {
  // The lines in `body` carry their level and tag but no line end, which is added here. Their
  // order is kept, and the tests depend on it, as findings are expected in the order of the
  // record's lines.
  std::string text = "0 @" + id + "@ INDI\n1 NAME " + name + "\n";
  for (const std::string& line : body) text += line + "\n";
  return text;
}

// The date line comes directly after its event, as the program needs it: event("BIRT", "1900") is
// "1 BIRT", "2 DATE 1900". A line between the two makes the date count for nothing, which one of
// the date cases checks.
Lines event(const std::string& tag, const std::string& date) {
  return {"1 " + tag, "2 DATE " + date};
}

// Joins pieces of a record in reading order. A braced list cannot stand beside a "+", so the
// callers write Lines{...} for the lines that follow an event. The left side is taken by value and
// extended, leaving the caller's lists unchanged.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Families that name nobody: F1 married in 1900, F2 without a marriage date, F3 with a
// marriage year that cannot be used.
const std::string kMarriages = record({"0 @F1@ FAM", "1 MARR", "2 DATE 12 JUN 1900"}) +
                               record({"0 @F2@ FAM"}) +
                               record({"0 @F3@ FAM", "1 MARR", "2 DATE ABT 19"});

// Each case puts one individual, I1, in front of the same three families and compares the findings
// on the screen and in "tlv.err". Since these families name nobody, no sex-role finding can come
// between the date findings and the branch heading.
TEST(VerifyDatesTest, FindingsOfOneIndividual) {
  struct Case {
    const char* name;
    Lines body;
    std::string findings;  // after the prefix, one per line
  };
  // The limits are tested from both sides with F1, married in 1900: birth in 1886 gives 1900 -
  // 1886 = 14 and a finding, birth in 1885 gives 15 and none. Ages fill two columns, hence the
  // extra blank in "Was 0  years". Cases about birth and death alone link to F2, which has no
  // marriage date, so that "Has no families" does not appear as well. F9 in one case is in no
  // record.
  const Case cases[] = {
      {"born after death", event("BIRT", "1900") + event("DEAT", "1890") + Lines{"1 FAMC @F2@"},
       "Born 1900 Died 1890\n"},
      {"double year read as the later one",
       event("BIRT", "12 DEC 1779/80") + event("DEAT", "1779") + Lines{"1 FAMC @F2@"},
       "Born 1780 Died 1779\n"},
      {"unusable birth year", event("BIRT", "ABT 185") + Lines{"1 FAMC @F1@"},
       "Incorrect Birth Year    - ABT 185\n"},
      {"only the last unusable year, and no further check",
       event("BIRT", "SEE NOTE") + event("DEAT", "185"), "Incorrect Death Year    - 185\n"},
      {"all three unusable",
       event("BIRT", "SEE NOTE") + event("DEAT", "185") + event("MARR", "5 MAY"),
       "Incorrect Marriage Year - 5 MAY\n"},
      {"a single character is no date", event("BIRT", "5") + Lines{"1 FAMS @F1@"}, ""},
      {"spouse aged 0", event("BIRT", "1900") + Lines{"1 FAMS @F1@"},
       "Was 0  years old at Marriage\n"},
      {"spouse aged 14", event("BIRT", "3 MAR 1886") + Lines{"1 FAMS @F1@"},
       "Was 14 years old at Marriage\n"},
      {"spouse aged 15", event("BIRT", "1885") + Lines{"1 FAMS @F1@"}, ""},
      {"born after the marriage", event("BIRT", "1910") + Lines{"1 FAMS @F1@"},
       "Born 1910 after  Marriage 1900\n"},
      {"died before the marriage replaces the age",
       event("BIRT", "1890") + event("DEAT", "1895") + Lines{"1 FAMS @F1@"},
       "Died 1895 before Marriage 1900\n"},
      {"died before the marriage, no birth", event("DEAT", "1895") + Lines{"1 FAMS @F1@"},
       "Died 1895 before Marriage 1900\n"},
      {"born before the parents' marriage", event("BIRT", "1899") + Lines{"1 FAMC @F1@"},
       "Born 1899 before parent's Marriage 1900\n"},
      {"born in the parents' marriage year", event("BIRT", "1900") + Lines{"1 FAMC @F1@"}, ""},
      {"died before the parents' marriage replaces the birth",
       event("BIRT", "1890") + event("DEAT", "1895") + Lines{"1 FAMC @F1@"},
       "Died 1895 before parent's Marriage 1900\n"},
      {"families without a usable marriage year",
       event("BIRT", "1950") + Lines{"1 FAMS @F2@", "1 FAMC @F3@", "1 FAMS @F9@"}, ""},
      {"one finding per family line, in line order",
       event("BIRT", "1899") + Lines{"1 FAMC @F1@", "1 FAMS @F1@"},
       "Born 1899 before parent's Marriage 1900\nWas 1  years old at Marriage\n"},
      {"has no families", event("BIRT", "1900"), "Has no families\n"},
      {"a date must follow its event", {"1 BIRT", "2 PLAC Oslo", "2 DATE 1910", "1 FAMS @F1@"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Anna /Berg/";
    const Verified v = verify(gedFile({person("I1", name, c.body), kMarriages}));
    std::string expected;
    // Turns each line of the case into a full finding line with I1's prefix. Each non-empty text
    // must end with a line end: without one, find() gives npos, `end + 1` wraps to 0 and the loop
    // starts over without end. An empty text skips the loop and expects no findings.
    for (std::size_t at = 0; at < c.findings.size();) {
      const std::size_t end = c.findings.find('\n', at);
      expected += finding("I1", name, c.findings.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(dateFindings(v.screen), expected);
    // Comparing up to "\nFamily" checks that the file holds exactly these findings and no more,
    // while leaving the branch list itself to other tests.
    EXPECT_TRUE(v.errors.starts_with("   Error check of NEW.GED\n\n" + expected + "\nFamily"))
        << v.errors;
  }
}

// The tested line stands under "1 CHR", so its date is not taken for a birth, death or marriage
// and cannot add a year finding. The link to F2 likewise keeps "Has no families" away, leaving the
// illegal character as the one possible finding.
TEST(VerifyCharactersTest, NamePlaceAndDateLines) {
  struct Case {
    const char* name;
    std::string line;
    std::string shown;  // the illegal character, or empty for no finding
    std::string value;
  };
  // In the byte escapes, a hex escape takes in all hex digits that follow it. "\xA4N" works
  // because N is not one; a letter from A to F there would become part of the number. For the
  // character cut short, only its first byte "\xE2" is expected between the quotes, while the
  // value after it still shows both bytes.
  const Case cases[] = {
      {"comma in a date", "2 DATE December 12, 1925", ",", "December 12, 1925"},
      {"place of level 2 cut to its level by the year extraction", "2 PLAC Boston, Suffolk, MA", "",
       ""},
      {"place of another level checked whole", "3 PLAC Boston, MA", ",", "Boston, MA"},
      {"plain date", "2 DATE 12 DEC 1925", "", ""},
      {"calendar escape", "2 DATE @#DJULIAN@ 1 JAN 1700", "@", "@#DJULIAN@ 1 JAN 1700"},
      {"only the first illegal character", "2 DATE 1 JAN 1700; 2 JAN 1700", ";",
       "1 JAN 1700; 2 JAN 1700"},
      {"a tab", "2 DATE 1\t JAN 1700", "\t", "1\t JAN 1700"},
      {"beyond plain ASCII: a whole UTF-8 character", "2 DATE 1 J\xC3\xA4N 1700", "\xC3\xA4",
       "1 J\xC3\xA4N 1700"},
      {"beyond plain ASCII: a byte of another character set", "2 DATE 1 J\xE4N 1700", "\xE4",
       "1 J\xE4N 1700"},
      {"beyond plain ASCII: a UTF-8 character cut short", "2 DATE 1 JAN 1700 \xE2\x82", "\xE2",
       "1 JAN 1700 \xE2\x82"},
      {"other tags are not checked", "2 NOTE a, b; c", "", ""},
      {"nor long tags cut to four", "1 _MARNM Smith, Jr", "", ""},
  };
  const std::string name = "Anna /Berg/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verified v = verify(
        gedFile({person("I1", name, {"1 CHR", c.line, "1 BIRT", "2 PLAC Oslo", "1 FAMC @F2@"}),
                 kMarriages}));
    // An empty `shown` means no finding at all, so `value` is ignored for those cases.
    const std::string expected = c.shown.empty() ? "" : illegal("I1", name, c.shown, c.value);
    EXPECT_EQ(dateFindings(v.screen), expected);
    EXPECT_TRUE(v.errors.starts_with("   Error check of NEW.GED\n\n" + expected + "\nFamily"))
        << v.errors;
  }
}

// The same rule applies to the name line, where the name serves twice: it fills the name column
// and is repeated as the value after the illegal character. "John 2nd /Smith/" is reported for its
// "2", but the "1" that opens the line is not.
TEST(VerifyCharactersTest, DigitsInNames) {
  struct Case {
    const char* name;
    std::string shown;
  };
  const Case cases[] = {
      {"John 2nd /Smith/", "2"},
      {"John /Smith/", ""},  // the level digit is the line's first character
      {"John /Smith, Jr/", ","},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verified v = verify(gedFile({person("I1", c.name, {"1 FAMC @F2@"}), kMarriages}));
    EXPECT_EQ(dateFindings(v.screen),
              c.shown.empty() ? "" : illegal("I1", c.name, c.shown, c.name));
  }
}

// A name of UTF-8 text takes one column per character, a name of another character set one per
// byte; the illegal character is shown whole.
TEST(VerifyCharactersTest, NamesBeyondPlainAscii) {
  // Both names take 12 columns on the screen, and 30 - 12 leaves 18 blanks. finding() cannot be
  // used for the pair: the UTF-8 spelling has 13 bytes, so it would add only 17.
  const std::string blanks(18, ' ');
  struct Case {
    const char* name;
    std::string line;
    std::string shown;
  };
  const Case cases[] = {
      {"UTF-8", "J\xC3\xB6rg /Smith/", "\xC3\xB6"},
      {"Latin-1", "J\xF6rg /Smith/", "\xF6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verified v = verify(gedFile({person("I1", c.line, {"1 FAMC @F2@"}), kMarriages}));
    EXPECT_EQ(dateFindings(v.screen),
              "I1    " + c.line + blanks + " Illegal char '" + c.shown + "' - " + c.line + "\n\n");
  }
}

// A small family with one finding of each kind of the date checks, checked whole: the order of
// the findings within a record, names longer than their column kept whole, a source after the
// families that does not take the place of the family with its number, a source among the
// individuals that is no individual.
TEST(VerifyCommandTest, WholeRun) {
  // At 56 characters this is well past the 30 columns of the name, so its findings have a single
  // blank between the name and the text.
  const std::string longName = "Maria Magdalena Elisabeth Charlotta /von Lindqvist-Berg/";
  // The comma in I2's christening date stands between her death and her family link, so its
  // finding is expected between the two date findings. I4 links to no family and carries the label
  // of family 1, so the branch list still has one entry.
  const std::string ged = gedFile({
      person("I1", "Anders /Berg/",
             Lines{"1 SEX M"} + event("BIRT", "1890") + Lines{"1 FAMS @F1@"}),
      person("I2", longName,
             Lines{"1 SEX F"} + event("BIRT", "1910") + event("DEAT", "1895") +
                 Lines{"1 CHR", "2 DATE 3 MAY, 1910", "1 FAMS @F1@"}),
      record({"0 @S3@ SOUR", "1 TITL Parish register"}),
      person("I3", "Karin /Berg/", event("BIRT", "1899") + Lines{"1 SEX F", "1 FAMC @F1@"}),
      person("I4", "Nils /Berg/", event("BIRT", "1930")),
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 DATE 1900", "1 CHIL @I3@"}),
      record({"0 @S1@ SOUR", "1 TITL Church book"}),
  });
  // With F1 married in 1900, I1 born in 1890 was 10. I2 died in 1895, which replaces any remark on
  // her age, and I3 was born a year before the marriage of the parents.
  const std::string findings =
      finding("I1", "Anders /Berg/", "Was 10 years old at Marriage") +
      finding("I2", longName, "Born 1910 Died 1895") + illegal("I2", longName, ",", "3 MAY, 1910") +
      finding("I2", longName, "Died 1895 before Marriage 1900") +
      finding("I3", "Karin /Berg/", "Born 1899 before parent's Marriage 1900") +
      finding("I4", "Nils /Berg/", "Has no families");
  const Verified v = verify(ged);
  // Husband and wife have fitting sexes, so no role text is expected, and all four people start
  // with label 1, so a single pass with 0 adjustments ends the search.
  EXPECT_EQ(v.screen, kDateQuestion + checksStart() + findings + branchScreen("", {0}, {"F1"}));
  EXPECT_EQ(v.errors, errorFile(findings, "", {"F1"}));
}

TEST(VerifyCommandTest, AnswersAtTheDateQuestion) {
  // The individual has two findings, so a bypassed run is clearly different from a checked one. F1
  // names nobody, and I1, without a family line, gets the label of 1, which gives the one branch
  // in all cases.
  const std::string ged = gedFile({
      person("I1", "Anders /Berg/", event("BIRT", "1900") + event("DEAT", "1890")),
      record({"0 @F1@ FAM", "1 MARR", "2 DATE 1900"}),
  });
  const std::string findings = finding("I1", "Anders /Berg/", "Born 1900 Died 1890") +
                               finding("I1", "Anders /Berg/", "Has no families");
  const std::string branches = branchScreen("", {0}, {"F1"});
  struct Case {
    const char* name;
    std::string typed;
    std::string screen;
    std::string findings;
  };
  // Only the first letter of the answer counts, in either case, so "No" works like "n"; other
  // answers, the empty one included, start the checks. "?" needs a second answer, and the question
  // is printed again in full after the help.
  const Case cases[] = {
      {"y", "y\n", kDateQuestion + checksStart() + findings + branches, findings},
      {"empty", "\n", kDateQuestion + checksStart() + findings + branches, findings},
      {"anything but N", "x\n", kDateQuestion + checksStart() + findings + branches, findings},
      {"n bypasses the checks", "n\n", kDateQuestion + kBypassed + branches, ""},
      {"N", "No\n", kDateQuestion + kBypassed + branches, ""},
      {"? explains and asks again", "?\nn\n",
       kDateQuestion + kDateFormatHelp + kDateQuestion + kBypassed + branches, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verified v = verify(ged, c.typed);
    EXPECT_EQ(v.screen, c.screen);
    // Bypassing removes the findings but not the file: the heading and the branch list are still
    // written.
    EXPECT_EQ(v.errors, errorFile(c.findings, "", {"F1"}));
  }
}

TEST(VerifyCommandTest, FileWithoutFamilies) {
  const std::string ged = gedFile({
      person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F7@"}),
      person("I2", "Brita /Holm/", {"1 FAMS @F7@"}),
      person("I3", "Carl /Berg/", {"1 SEX M"}),
      record({"0 @S1@ SOUR", "1 TITL Church book"}),
  });
  // The checks need the families.
  Verified v = verify(ged);
  // The command ends here: the line announcing the checks is missing, and so is the whole branch
  // finding, which would otherwise follow.
  EXPECT_EQ(v.screen, kDateQuestion + "\nLoading Marriage dates from NEW.GED\n" +
                          "\nUnexpected End-of-File found in file NEW.GED\n"
                          "We found the EOF before finding the families\n");
  // The heading was already written when the run stopped, and it stays as the only content after
  // the clock line.
  EXPECT_EQ(v.errors, "   Error check of NEW.GED\n\n");

  // Without them the branch finding reads to the end: everyone keeps the mark of a family
  // that never names them, or the label of 1.
  v = verify(ged, "n\n");
  // Until a family names them, individuals carry their lowest family number plus a mark for their
  // sex: 30000 for a male, 20000 for others. I1 is male with F7, giving 30007; I2 has no sex line,
  // giving 20007; I3 has no family and gets 1. The labels come in the order of the individuals.
  const Lines labels = {"F30007", "F20007", "F1"};
  EXPECT_EQ(v.screen, kDateQuestion + kBypassed + branchScreen("", {0}, labels));
  EXPECT_EQ(v.errors, errorFile("", "", labels));
}

TEST(VerifyCommandTest, VerifiesTheFileOfThePrefix) {
  TempDir dir;
  // Only the first file has a family. The end-of-file message below can thus come only from
  // reading the second one, which is what the prefix in "2V" asks for. The first file is also the
  // longer one, so no size question comes up.
  const std::string newGed = gedFile(
      {person("I1", "Anders /Berg/", {"1 FAMS @F1@"}), record({"0 @F1@ FAM", "1 HUSB @I1@"})});
  const std::string oldGed = gedFile({person("I1", "Anders /Berg/", {})});
  const RunResult result = runOnPair(dir, newGed, oldGed, "2V\ny\n");
  EXPECT_EQ(firstCommandScreen(result.output),
            kDateQuestion + "\nLoading Marriage dates from OLD.GED\n" +
                "\nUnexpected End-of-File found in file OLD.GED\n"
                "We found the EOF before finding the families\n");
  EXPECT_EQ(afterClockLine(dir.read("tlv.err")), "   Error check of OLD.GED\n\n");
}

TEST(VerifyCommandTest, ErrorFileThatCannotBeWritten) {
  const std::string ged = gedFile({
      person("I1", "Anders /Berg/", event("BIRT", "1900") + event("DEAT", "1890")),
      record({"0 @F1@ FAM", "1 MARR", "2 DATE 1900"}),
  });
  {
    // The file is opened before the date question, so the error is the whole screen. The typed "y"
    // is then left for the next command prompt, beyond the text that firstCommandScreen() cuts
    // out.
    SCOPED_TRACE("a directory of that name");
    TempDir dir;
    dir.makeDir("tlv.err");
    const RunResult result = runOnPair(dir, ged, ged, "V\ny\n");
    EXPECT_EQ(firstCommandScreen(result.output), "Error opening file TLV.ERR\n");
  }
  {
    SCOPED_TRACE("a full disk");
    TempDir dir;
    // On Linux this device can be opened, but each write to it fails for lack of space. That
    // reaches the later error: the findings are already on the screen when the failure is
    // reported, and the branch finding is not started.
    std::filesystem::create_symlink("/dev/full", dir.pathOf("tlv.err"));
    const RunResult result = runOnPair(dir, ged, ged, "V\ny\n");
    EXPECT_EQ(
        firstCommandScreen(result.output),
        kDateQuestion + checksStart() + finding("I1", "Anders /Berg/", "Born 1900 Died 1890") +
            finding("I1", "Anders /Berg/", "Has no families") + "Error writing file TLV.ERR\n");
  }
}

// The branch finding, with the date checks bypassed.

// Four families in a chain whose numbers zigzag, F1 - F3 - F2 - F4: the lowest number needs
// two passes to reach the end of the chain.
const std::string kZigzag = gedFile({
    person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F1@", "1 FAMS @F3@"}),
    person("I2", "Brita /Berg/", {"1 SEX F", "1 FAMC @F3@", "1 FAMS @F2@"}),
    person("I3", "Carl /Holm/", {"1 SEX M", "1 FAMS @F2@", "1 FAMC @F4@"}),
    person("I4", "David /Holm/", {"1 SEX M", "1 FAMS @F4@"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@"}),
    record({"0 @F2@ FAM", "1 HUSB @I3@", "1 WIFE @I2@"}),
    record({"0 @F3@ FAM", "1 HUSB @I1@", "1 CHIL @I2@"}),
    record({"0 @F4@ FAM", "1 HUSB @I4@", "1 CHIL @I3@"}),
});

TEST(VerifyBranchesTest, Listings) {
  // `adjustments` does not own its numbers. They live as long as the table because each row is
  // written in place in its initializer; a list assigned to a row later would be left dangling.
  struct Case {
    const char* name;
    std::string ged;
    std::initializer_list<int> adjustments;
    Lines labels;
  };
  // The counts follow from starting each person at their lowest family number and lowering it
  // family by family, in file order. In the zigzag, I1 to I4 start at 1, 2, 2, 4. Pass 1 lowers I2
  // to 1 in F3 and I4 to 2 in F4; pass 2 lowers I3 to 1 in F2 and I4 to 1 in F4; pass 3 changes
  // nothing, hence 2, 2, 0. Changing the order of the family records would change these counts,
  // though not the labels.
  const Case cases[] = {
      {"one branch, several passes", kZigzag, {2, 2, 0}, {"F1"}},
      // F1 - F6 - F5 - F4 - F3 - F2: the label 1 moves one family further in each pass.
      {"a chain numbered against its links",
       gedFile({
           person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F1@", "1 FAMS @F6@"}),
           person("I2", "Bengt /Berg/", {"1 SEX M", "1 FAMC @F6@", "1 FAMS @F5@"}),
           person("I3", "Carl /Berg/", {"1 SEX M", "1 FAMC @F5@", "1 FAMS @F4@"}),
           person("I4", "David /Berg/", {"1 SEX M", "1 FAMC @F4@", "1 FAMS @F3@"}),
           person("I5", "Erik /Berg/", {"1 SEX M", "1 FAMC @F3@", "1 FAMS @F2@"}),
           person("I6", "Frida /Berg/", {"1 SEX F", "1 FAMC @F2@"}),
           record({"0 @F1@ FAM", "1 HUSB @I1@"}),
           record({"0 @F2@ FAM", "1 HUSB @I5@", "1 CHIL @I6@"}),
           record({"0 @F3@ FAM", "1 HUSB @I4@", "1 CHIL @I5@"}),
           record({"0 @F4@ FAM", "1 HUSB @I3@", "1 CHIL @I4@"}),
           record({"0 @F5@ FAM", "1 HUSB @I2@", "1 CHIL @I3@"}),
           record({"0 @F6@ FAM", "1 HUSB @I1@", "1 CHIL @I2@"}),
       }),
       {4, 1, 1, 1, 1, 0},
       {"F1"}},
      {"two unlinked families, in the order of their lowest individual",
       gedFile({
           person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F8@"}),
           person("I2", "Brita /Berg/", {"1 SEX F", "1 FAMS @F8@"}),
           person("I3", "Carl /Holm/", {"1 SEX M", "1 FAMS @F3@"}),
           person("I4", "Dora /Holm/", {"1 SEX F", "1 FAMC @F3@"}),
           record({"0 @F3@ FAM", "1 HUSB @I3@", "1 CHIL @I4@"}),
           record({"0 @F8@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}),
       }),
       {0},
       {"F8", "F3"}},
      {"individuals without families share the label of family 1",
       gedFile({
           person("I1", "Anders /Berg/", {"1 SEX M"}),
           person("I2", "Brita /Berg/", {"1 SEX F", "1 FAMS @F1@"}),
           person("I3", "Carl /Holm/", {"1 SEX M", "1 FAMS @F1@"}),
           record({"0 @F1@ FAM", "1 HUSB @I3@", "1 WIFE @I2@"}),
       }),
       {0},
       {"F1"}},
      {"a family naming a missing individual hides its branch",
       gedFile({
           person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F1@"}),
           person("I2", "Carl /Holm/", {"1 SEX M", "1 FAMS @F2@"}),
           person("I3", "Dora /Holm/", {"1 SEX F", "1 FAMC @F2@"}),
           record({"0 @F1@ FAM", "1 HUSB @I1@"}),
           record({"0 @F2@ FAM", "1 HUSB @I2@", "1 WIFE @I9@", "1 CHIL @I3@"}),
       }),
       {2, 0},
       {"F1"}},
      {"marks stay on those whose lowest family never names them",
       gedFile({
           person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F2@"}),
           person("I2", "Brita /Berg/", {"1 SEX F", "1 FAMS @F7@", "1 FAMS @F9@"}),
           person("I3", "Carl /Holm/", {"1 SEX M", "1 FAMS @F7@"}),
           person("I4", "Dora /Holm/", {"1 FAMS @F2@"}),
           record({"0 @F2@ FAM", "1 HUSB @I1@", "1 WIFE @I4@"}),
           record({"0 @F7@ FAM"}),
       }),
       {0},
       {"F2", "F20007", "F30007"}},
      // Numbers begin at 0 in some programs' files: family 0 is a branch like any other and
      // individual 0 is listed like any other.
      {"number 0",
       gedFile({
           person("I0000", "Anders /Berg/", {"1 SEX M", "1 FAMS @F0003@"}),
           person("I0001", "Brita /Holm/", {"1 SEX F", "1 FAMS @F0000@"}),
           person("I0002", "Carl /Holm/", {"1 SEX M", "1 FAMS @F0000@"}),
           record({"0 @F0000@ FAM", "1 HUSB @I0002@", "1 WIFE @I0001@"}),
           record({"0 @F0003@ FAM", "1 HUSB @I0000@"}),
       }),
       {0},
       {"F3", "F0"}},
      {"a source among the individuals does not take an individual's place",
       gedFile({
           person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F2@"}),
           record({"0 @S1@ SOUR", "1 TITL Church book"}),
           record({"0 @F2@ FAM", "1 HUSB @I1@"}),
       }),
       {0},
       {"F2"}},
  };
  // Answering "n" keeps date findings out, so these files need no dates, and the missing roles
  // text checks that no sex-role finding appears either.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Verified v = verify(c.ged, "n\n");
    EXPECT_EQ(v.screen, kDateQuestion + kBypassed + branchScreen("", c.adjustments, c.labels));
    EXPECT_EQ(v.errors, errorFile("", "", c.labels));
  }
}

TEST(VerifyBranchesTest, SexRoles) {
  // I3 is the wife in F2 although male, yet no finding is expected, since F1 named him first. The
  // two adjustments are I5 and I4, who start at 2 and are lowered to 1 through I3 when F2 is read.
  const std::string ged = gedFile({
      person("I1", "Anders /Berg/", {"1 FAMS @F1@"}),  // no sex line: taken as female
      person("I2", "Brita /Berg/", {"1 SEX M", "1 FAMS @F1@"}),
      // Male, first named as a child: only the first family that names him is compared.
      person("I3", "Carl /Berg/", {"1 SEX M", "1 FAMC @F1@", "1 FAMS @F2@"}),
      person("I4", "Dora /Holm/", {"1 SEX F", "1 FAMC @F2@"}),
      person("I5", "Erik /Holm/", {"1 SEX M ", "1 FAMS @F2@"}),  // not exactly "1 SEX M"
      record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 CHIL @I3@"}),
      record({"0 @F2@ FAM", "1 HUSB @I5@", "1 WIFE @I3@", "1 CHIL @I4@"}),
  });
  const std::string roles = role("I1 is a female in family F1 as Husband") +
                            role("I2 is a male in family F1 as Wife") +
                            role("I5 is a female in family F2 as Husband");
  const Verified v = verify(ged, "n\n");
  EXPECT_EQ(v.screen, kDateQuestion + kBypassed + branchScreen(roles, {2, 0}, {"F1"}));
  EXPECT_EQ(v.errors, errorFile("", roles, {"F1"}));
}

// Family numbers beyond what 64 bits hold are labels of their own, shown whole and compared
// by their values: the lower family of a branch gives its label although its digits sort
// after the other's as text, and a sex mark is added to the whole number (Gerd's family has
// no record). The numbers just below are shown as ever.
TEST(VerifyBranchesTest, FamilyNumbersPastSixtyFourBits) {
  const std::string big = "18446744073709551615";  // the largest number of 64 bits
  const std::string ged = gedFile({
      person("I1", "Anders /Berg/", {"1 SEX M", "1 FAMS @F" + big + "@"}),
      person("I2", "Brita /Berg/", {"1 SEX F", "1 FAMS @F" + big + "@"}),
      person("I3", "Carl /Holm/", {"1 FAMS @F18446744073709551616@"}),
      person("I4", "Dora /Holm/", {"1 SEX F", "1 FAMC @F18446744073709551616@"}),
      person("I5", "Erik /Lund/", {"1 SEX M", "1 FAMS @F100000000000000000000@"}),
      person("I6", "Frans /Lund/",
             {"1 SEX M", "1 FAMC @F100000000000000000000@", "1 FAMS @F18446744073709551699@"}),
      person("I7", "Gerd /Ek/", {"1 SEX F", "1 FAMS @F099999999999999999990@"}),
      person("I8", "Hans /Ek/", {"1 SEX M", "1 FAMS @F9223372036854775807@"}),
      record({"0 @F" + big + "@ FAM", "1 HUSB @I1@", "1 WIFE @I2@"}),
      record({"0 @F18446744073709551616@ FAM", "1 HUSB @I3@", "1 CHIL @I4@"}),
      record({"0 @F100000000000000000000@ FAM", "1 HUSB @I5@", "1 CHIL @I6@"}),
      record({"0 @F18446744073709551699@ FAM", "1 HUSB @I6@"}),
      record({"0 @F9223372036854775807@ FAM", "1 HUSB @I8@"}),
  });
  const std::string roles = role("I3 is a female in family F18446744073709551616 as Husband");
  const Lines labels = {"F" + big, "F18446744073709551616", "F18446744073709551699",
                        "F100000000000000019990", "F9223372036854775807"};
  const Verified v = verify(ged, "n\n");
  EXPECT_EQ(v.screen, kDateQuestion + kBypassed + branchScreen(roles, {1, 0}, labels));
  EXPECT_EQ(v.errors, errorFile("", roles, labels));
  // The date checks read the individuals' families for the branch finding on their way.
  EXPECT_EQ(verify(ged, "y\n").screen,
            kDateQuestion + checksStart() + branchScreen(roles, {1, 0}, labels));
}

// One file numbered from `base` on: the same people and families give the same findings, with
// their numbers moved by `base`, whether the numbers are small or beyond 16 and 32 bits.
std::string twinFile(unsigned long long base) {
  // `id` gives the bare form for person() and `link` the form between "@" signs: with base 65536,
  // the family 3 is "F65539" and "@F65539@". Adding to `base` keeps the sum in its 64-bit type.
  const auto id = [base](char kind, int n) { return kind + std::to_string(base + n); };
  const auto link = [&id](char kind, int n) { return "@" + id(kind, n) + "@"; };
  return gedFile({
      person(id('I', 1), "Anna /Berg/", {"1 SEX F", "1 FAMS " + link('F', 3)}),
      person(id('I', 2), "Bo /Berg/", {"1 SEX M", "1 FAMS " + link('F', 3)}),
      person(id('I', 3), "Carl /Berg/",
             Lines{"1 SEX M"} + event("BIRT", "1899") + Lines{"1 FAMC " + link('F', 3)}),
      person(id('I', 4), "Cilla /Holm/", event("BIRT", "1890") + Lines{"1 FAMS " + link('F', 8)}),
      person(id('I', 5), "Dan /Holm/", {"1 SEX M", "1 FAMS " + link('F', 8)}),
      person(id('I', 6), "Eva /Lund/", {"1 SEX F", "1 FAMS " + link('F', 7)}),
      person(id('I', 7), "Frans /Lund/", {"1 SEX M"}),
      record({"0 " + link('F', 3) + " FAM", "1 HUSB " + link('I', 2), "1 WIFE " + link('I', 1),
              "1 MARR", "2 DATE 1900", "1 CHIL " + link('I', 3)}),
      record({"0 " + link('F', 7) + " FAM", "1 MARR", "2 DATE 1950"}),
      record({"0 " + link('F', 8) + " FAM", "1 HUSB " + link('I', 4), "1 WIFE " + link('I', 5),
              "1 MARR", "2 DATE 1900"}),
      // A source with the number of a family, after the families: it does not take the place
      // of that family's marriage year.
      record({"0 " + link('S', 3) + " SOUR", "1 TITL Church book"}),
  });
}

TEST(VerifyBranchesTest, LargeNumbersGiveTheSameFindings) {
  // 65536 is the first number that does not fit in 16 bits: cut to that size, 65539 would be 3
  // again and look right in the wrong place. The last base is beyond 32 bits as well.
  for (unsigned long long base : {0ULL, 65536ULL, 152733931000ULL}) {
    SCOPED_TRACE(base);
    const auto n = [base](unsigned long long k) { return std::to_string(base + k); };
    // Identifiers such as "I152733931003" are longer than their 5 columns, so finding() leaves
    // them whole and the rest of the line moves right.
    const std::string findings =
        finding("I" + n(3), "Carl /Berg/", "Born 1899 before parent's Marriage 1900") +
        finding("I" + n(4), "Cilla /Holm/", "Was 10 years old at Marriage") +
        finding("I" + n(7), "Frans /Lund/", "Has no families");
    // Cilla has no sex line and counts as female, which makes her a finding as husband; Dan is the
    // male wife of the same family.
    const std::string roles = role("I" + n(4) + " is a female in family F" + n(8) + " as Husband") +
                              role("I" + n(5) + " is a male in family F" + n(8) + " as Wife");
    // Eva keeps the female mark of her family F7 (base + 7), which never names her.
    const Lines labels = {"F" + n(3), "F" + n(8), "F" + n(20007), "F1"};
    // Three labels move with the base, but the last does not: Frans has no family, and the label
    // he gets is the plain number 1. The order is that of the first individual with each label:
    // Anna, Cilla, Eva, Frans.
    const Verified v = verify(twinFile(base));
    EXPECT_EQ(v.screen,
              kDateQuestion + checksStart() + findings + branchScreen(roles, {0}, labels));
    EXPECT_EQ(v.errors, errorFile(findings, roles, labels));
  }
}

// Records in any order and identifiers of any form.

// A tree whose husbands and wives are judged in the family of lowest number that names them:
// Carl (male) is a child of F1 and the wife in F2, Dan (male) the wife in F4, Erik (no sex
// line) the husband in F2 and a child of F4. F5 is a branch of its own; Lars has no family.
const std::vector<std::string> kTreeInOrder = {
    person("I1", "Anders /Berg/",
           Lines{"1 SEX M"} + event("BIRT", "1850") + Lines{"1 FAMS @F1@", "1 FAMS @F3@"}),
    person("I2", "Brita /Berg/", Lines{"1 SEX F"} + event("BIRT", "1855") + Lines{"1 FAMS @F1@"}),
    person("I3", "Carl /Berg/",
           Lines{"1 SEX M"} + event("BIRT", "1870") + Lines{"1 FAMC @F1@", "1 FAMS @F2@"}),
    person("I4", "Dan /Holm/", {"1 SEX M", "1 FAMS @F4@"}),
    person("I5", "Erik /Holm/", Lines{"1 FAMS @F2@", "1 FAMC @F4@"} + event("DEAT", "1890")),
    person("I6", "Frida /Holm/", Lines{"1 SEX F"} + event("BIRT", "1894") + Lines{"1 FAMC @F2@"}),
    person("I7", "Gun /Ek/", {"1 SEX F", "1 FAMS @F3@"}),
    person("I8", "Hans /Ek/", {"1 SEX M", "1 FAMS @F4@"}),
    person("I9", "Ivar /Lund/", {"1 SEX M", "1 FAMS @F5@"}),
    person("I10", "Jenny /Lund/", {"1 SEX F", "1 FAMS @F5@"}),
    person("I11", "Lars /Ek/", {"1 SEX M"}),
    record({"0 @F1@ FAM", "1 HUSB @I1@", "1 WIFE @I2@", "1 MARR", "2 DATE 1875", "1 CHIL @I3@"}),
    record({"0 @F2@ FAM", "1 HUSB @I5@", "1 WIFE @I3@", "1 MARR", "2 DATE 1895", "1 CHIL @I6@"}),
    record({"0 @F3@ FAM", "1 HUSB @I1@", "1 WIFE @I7@"}),
    record({"0 @F4@ FAM", "1 HUSB @I8@", "1 WIFE @I4@", "1 CHIL @I5@"}),
    record({"0 @F5@ FAM", "1 HUSB @I9@", "1 WIFE @I10@"}),
    record({"0 @S1@ SOUR", "1 TITL Church book"}),
};

// The file of the records in the order of `order` (indices into kTreeInOrder).
std::string treeFile(const std::vector<std::size_t>& order) {
  std::string text = "0 HEAD\n1 CHAR ASCII\n";
  for (std::size_t k : order) text += kTreeInOrder[k];
  return text + "0 TRLR\n";
}

// The lines of `text` that `keep` accepts, sorted.
template <typename Keep>
Lines sortedLines(const std::string& text, Keep keep) {
  Lines lines;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find('\n', from);
    const std::string line = text.substr(from, end == std::string::npos ? end : end - from);
    if (keep(line)) lines.push_back(line);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool isRoleFinding(const std::string& line) {
  return line.find("male in family F") != std::string::npos;
}

// The labels that the screen lists, in their order.
Lines listedLabels(const std::string& screen) {
  const std::size_t at = screen.find(kBranchesHeading);
  if (at == std::string::npos) return {"(no listing)"};
  const std::size_t from = at + kBranchesHeading.size();
  Lines labels;
  for (std::size_t k = from; k < screen.size() && screen[k] != '\n';) {
    const std::size_t end = screen.find('\n', k);
    labels.push_back(screen.substr(k, end - k));
    k = end + 1;
  }
  return labels;
}

// The same tree in other orders, and with identifiers of other forms: the branch finding's
// screen and its part of "tlv.err" (sex-role findings, passes, labels) as in the file in order,
// and (where the identifiers keep their width) the same date findings, as a set.
TEST(VerifyAnyOrderTest, SameFindingsAndLabelsAsTheFileInOrder) {
  const std::vector<std::size_t> inOrder = {0, 1,  2,  3,  4,  5,  6,  7, 8,
                                            9, 10, 11, 12, 13, 14, 15, 16};
  const Lines roles = {"I4 is a male in family F4 as Wife",
                       "I5 is a female in family F2 as Husband"};
  const Lines labels = {"F1    ", "F5    "};
  // In the order of their families.
  const std::string rolesTold =
      role("I5 is a female in family F2 as Husband") + role("I4 is a male in family F4 as Wife");
  struct Case {
    const char* name;
    std::vector<std::size_t> order;
    // Renames the identifiers of the file: "I" and "F" as the issue's programs write them.
    std::regex individual{"@I([0-9]+)@"};
    const char* individualAs = "@I$1@";
    std::regex family{"@F([0-9]+)@"};
    const char* familyAs = "@F$1@";
    bool sameDateFindings = true;
  };
  const std::regex anyIndividual("@I([0-9]+)@");
  const std::regex anyFamily("@F([0-9]+)@");
  const Case cases[] = {
      {"in order", inOrder},
      {"families in descending order", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 14, 13, 12, 11, 16}},
      {"individuals among the families",
       {0, 11, 1, 12, 2, 13, 3, 14, 4, 15, 5, 6, 7, 8, 9, 10, 16}},
      {"everything shuffled", {16, 14, 9, 2, 15, 12, 0, 10, 13, 5, 11, 3, 7, 1, 8, 4, 6}},
      {"individuals as P<n>, families as <n>U, shuffled",
       {4, 13, 8, 11, 0, 16, 6, 15, 1, 14, 3, 12, 10, 2, 9, 5, 7},
       anyIndividual,
       "@P$1@",
       anyFamily,
       "@$1U@"},
      {"individuals as bare numbers, families as F00<n>, in order", inOrder, anyIndividual, "@$1@",
       anyFamily, "@F00$1@", false},
  };
  for (const std::string& answer : {std::string("y\n"), std::string("n\n")}) {
    const Verified reference = verify(treeFile(inOrder), answer);
    EXPECT_EQ(sortedLines(reference.screen, isRoleFinding), roles);
    EXPECT_EQ(listedLabels(reference.screen), labels);
    const std::string branches = textAfter(reference.screen, kBranchesStart);
    EXPECT_TRUE(branches.starts_with(rolesTold)) << branches;
    const Lines referenceDates =
        sortedLines(dateFindings(reference.screen), [](auto&) { return true; });
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", answer " + answer);
      std::string ged = treeFile(c.order);
      ged = std::regex_replace(ged, c.individual, c.individualAs);
      ged = std::regex_replace(ged, c.family, c.familyAs);
      const Verified v = verify(ged, answer);
      EXPECT_EQ(textAfter(v.screen, kBranchesStart), branches);
      EXPECT_TRUE(v.errors.ends_with(rolesTold + kBranchesHeading + labelLines({"F1", "F5"})))
          << v.errors;
      if (answer == "y\n" && c.sameDateFindings) {
        // "P3   " stands where "I3   " stood.
        const std::string dates =
            std::regex_replace(dateFindings(v.screen), std::regex("(^|\n)P"), "$1I");
        EXPECT_EQ(sortedLines(dates, [](auto&) { return true; }), referenceDates);
      }
    }
  }
}

// Identifiers without digits are known by their text: the marriage year of @FAMILY@, the roles
// in it, and its label.
TEST(VerifyAnyOrderTest, IdentifiersWithoutDigits) {
  const std::string ged = gedFile({
      person("FATHER", "John /Smith/", {"1 SEX M", "1 FAMS @FAMILY@"}),
      person("MOTHER", "Mary /Smith/", {"1 SEX M", "1 FAMS @FAMILY@"}),
      person("CHILD", "Ann /Smith/", event("BIRT", "1940") + Lines{"1 FAMC @FAMILY@"}),
      record({"0 @FAMILY@ FAM", "1 HUSB @FATHER@", "1 WIFE @MOTHER@", "1 MARR", "2 DATE 1950",
              "1 CHIL @CHILD@"}),
      person("OTHER", "Otto /Ek/", {"1 SEX M", "1 FAMS @UNION@"}),
      record({"0 @UNION@ FAM", "1 HUSB @OTHER@"}),
  });
  const std::string findings =
      finding("CHILD", "Ann /Smith/", "Born 1940 before parent's Marriage 1950");
  const std::string roles = role("IMOTHER is a male in family FFAMILY as Wife");
  const Lines labelsShown = {"FFAMILY", "FUNION"};
  const Verified v = verify(ged);
  EXPECT_EQ(v.screen,
            kDateQuestion + checksStart() + findings + branchScreen(roles, {0}, labelsShown));
  EXPECT_EQ(v.errors, errorFile(findings, roles, labelsShown));
}

// A damaged identifier that begins with a NUL byte is an identifier like any other: V runs to
// its end on it (the branch finding used to end the program).
TEST(VerifyAnyOrderTest, IdentifierBeginningWithANulByte) {
  std::string ged = gedFile({
      person("I1", "Ann /Lee/", {"1 SEX F", "1 FAMS @F1@"}),
      record({"0 @F1@ FAM", "1 WIFE @I1@"}),
  });
  ged.replace(ged.find("@I1@ INDI"), 2, std::string("@\0", 2));
  TempDir dir;
  const RunResult result = runOnPair(dir, ged, ged, "V\ny\n");
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find(kBranchesStart), std::string::npos) << result.output;
}

std::string fileText(const std::string& path) {
  // Binary mode keeps the line ends of the file as they are, so the program sees the same bytes.
  std::ifstream in(path, std::ios::binary);
  // A fatal assertion is not possible in a function that returns a value, so a missing file is
  // recorded as a failure and the test goes on with an empty text.
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two files that come with the program.
TEST(VerifyExamplesTest, BundledExamples) {
  // The path is built from the source directory given at build time, so the test does not depend
  // on where it is started. The examples are only read here; the program works on copies in the
  // scratch directory.
  const std::string examples = std::string(TOLVEN_SOURCE_DIR) + "/examples/";
  const std::string newGed = fileText(examples + "new.ged");
  const std::string oldGed = fileText(examples + "old.ged");
  // These expectations, and the pass counts below, are tied to the contents of the example files,
  // so editing an example means working them out again.
  const std::string findings = illegal("I19", "Anna /Vogel/", ",", "February 12, 1854") +
                               finding("I20", "Margaret /Dwyer/", "Was 13 years old at Marriage");
  const std::string roles = role("I18 is a female in family F8 as Husband");
  {
    SCOPED_TRACE("newest");
    TempDir dir;
    const RunResult result = runOnPair(dir, newGed, oldGed, "V\ny\n");
    // Two branches are listed, so this run also expects the hint about displaying the families.
    EXPECT_EQ(firstCommandScreen(result.output), kDateQuestion + checksStart() + findings +
                                                     branchScreen(roles, {11, 0}, {"F1", "F8"}));
    EXPECT_EQ(afterClockLine(dir.read("tlv.err")), errorFile(findings, roles, {"F1", "F8"}));
  }
  {
    SCOPED_TRACE("oldest");
    TempDir dir;
    const RunResult result = runOnPair(dir, newGed, oldGed, "2V\ny\n");
    // The older file is expected to give no date, character or role findings and a single branch,
    // so the hint is absent here.
    EXPECT_EQ(firstCommandScreen(result.output),
              kDateQuestion + checksStart("OLD.GED") + branchScreen("", {10, 0}, {"F1"}));
    EXPECT_EQ(afterClockLine(dir.read("tlv.err")), errorFile("", "", {"F1"}, "OLD.GED"));
  }
}

}  // namespace
}  // namespace tolven::e2e
