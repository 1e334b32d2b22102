// The S command of the real program: which records it finds, how it shows them page by page,
// and the answers at its prompts, checked byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"

namespace tolven::e2e {
namespace {

using Record = std::vector<std::string>;

std::string join(const std::vector<Record>& records) {
  std::string text;
  for (const Record& r : records) {
    for (const std::string& line : r) text += line + "\n";
  }
  return text;
}

// SECRET stands only here and Hidden only in the source below, so a search that finds either has
// read a record that it must skip.
const Record kHead = {"0 HEAD", "1 SOUR TOLVEN", "1 NOTE SECRET of the header"};
const Record kSource = {"0 @S1@ SOUR", "1 TITL Hidden source"};
const Record kAnn = {"0 @I1@ INDI", "1 NAME Ann /Jones/", "1 SEX F", "1 FAMS @F1@"};
// The lower-case "if" is in the NOTE line and "rained" only in its CONT line. Peter's "IF" below
// must not match "if".
const Record kJohn = {"0 @I2@ INDI", "1 NAME John /Smith/",    "1 SEX M",
                      "1 FAMS @F1@", "1 NOTE he said if only", "2 CONT it rained"};
const Record kJohnWithoutNotes = {"0 @I2@ INDI", "1 NAME John /Smith/", "1 SEX M", "1 FAMS @F1@"};
// I789 is also the start of Peter's I7890 and the child in the family, so a search for it meets
// three records.
const Record kMary = {"0 @I789@ INDI", "1 NAME Mary /Jones/", "1 FAMC @F1@"};
const Record kPeter = {"0 @I7890@ INDI", "1 NAME Peter /Brown/", "1 OCCU IF IN DOUBT"};
const Record kFamily = {"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@", "1 CHIL @I789@"};
const Record kTrailer = {"0 TRLR"};

std::string shown(const Record& r) {
  return recordScreen(r, "FAMILY.GED");
}

const std::string kEnd = "End of File\n";

// Gives each test a new directory with the default database in it. A test that needs other records
// replaces the file through write() before it calls screen().
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("tolven.txt", "");
    write(join({kHead, kSource, kAnn, kJohn, kMary, kPeter, kFamily, kTrailer}));
  }

  void write(const std::string& ged) { dir_.write("family.ged", ged); }

  // Runs `input` at the command prompt and returns what follows the first command prompt.
  std::string screen(const std::string& input, int exitCode = 0) {
    // Names "family" as file 1, without its extension, and leaves the second name empty, so
    // `input` starts at the command prompt. It should end with q, unless the end of the input is
    // itself under test.
    const RunResult result = runTolven(dir_, "family\n\n" + input);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, exitCode);
    return textAfter(afterBanner(result.output), kReady);
  }

  TempDir dir_;
};

TEST_F(SearchTest, FindsAndSteps) {
  struct Case {
    const char* name;
    const char* input;
    std::string screen;
  };
  const std::string& again = kSearchAgain;
  const std::string& prompt = kEnterCommand;
  // Most searches end in one of two ways: y runs on to "End of File", while n returns to the
  // prompt without it. In "si789" the i becomes a capital because a digit follows, so "I789"
  // matches; in "sif" it stays as typed. The cut to 19 characters counts the command letter: "s"
  // and the 18 characters of "Nobody-at-all-here" remain. After the family only the trailer is
  // left, and + gives the end of the file instead of showing it.
  const Case cases[] = {
      {"each match in turn, then the end", "SJones\ny\nY\n",
       shown(kAnn) + again + shown(kMary) + again + kEnd + prompt},
      {"lower-case command letter", "sJones\nn\n", shown(kAnn) + again + prompt},
      {"case kept: lower", "Sjones\n", "jones - not found\n" + prompt},
      {"case kept: upper", "SJONES\n", "JONES - not found\n" + prompt},
      {"i and a digit: individual, its links and longer numbers", "si789\ny\ny\ny\n",
       shown(kMary) + again + shown(kPeter) + again + shown(kFamily) + again + kEnd + prompt},
      {"i and a letter unchanged", "sif\ny\n", shown(kJohn) + again + kEnd + prompt},
      {"header never searched", "SSECRET\n", "SECRET - not found\n" + prompt},
      {"records before the first individual never searched", "SHidden\n",
       "Hidden - not found\n" + prompt},
      {"empty string", "S\n", kNothingToSearch + prompt},
      {"empty string from the answer", "SAnn\ns\n",
       shown(kAnn) + again + kNothingToSearch + prompt},
      {"+ shows the next record, y searches on after it", "SAnn\n+\ny\n",
       shown(kAnn) + again + shown(kJohn) + again + kEnd + prompt},
      {"= as +", "SAnn\n=\nn\n", shown(kAnn) + again + shown(kJohn) + again + prompt},
      {"+ after the last record", "SCHIL\n+\n", shown(kFamily) + again + kEnd + prompt},
      {"new search from the top", "SPeter\nsJohn\nn\n",
       shown(kPeter) + again + shown(kJohn) + again + prompt},
      {"new search not found", "SAnn\nsSmithson\n",
       shown(kAnn) + again + "Smithson - not found\n" + prompt},
      {"new search with i and a digit", "SAnn\nsi7890\ny\n",
       shown(kAnn) + again + shown(kPeter) + again + kEnd + prompt},
      {"answer cut to 19 characters", "SAnn\nsNobody-at-all-here-or-there\n",
       shown(kAnn) + again + "Nobody-at-all-here - not found\n" + prompt},
      {"help", "SAnn\n?\n?x\nn\n",
       shown(kAnn) + again + kSearchAgainHelp + again + kSearchAgainHelp + again + prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The added q ends the program at the command prompt, so that screen() sees a normal exit.
    EXPECT_EQ(screen(std::string(c.input) + "q\n"), "\n" + c.screen);
  }
}

TEST_F(SearchTest, AnyOtherAnswerEndsTheSearch) {
  // The answer is used up by the search prompt and not run as a command, so a single command
  // prompt follows, without "End of File".
  for (const char* answer : {"n", "N", "", "x", "-"}) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(screen("SJones\n" + std::string(answer) + "\nq\n"),
              "\n" + shown(kAnn) + kSearchAgain + kEnterCommand);
  }
}

TEST_F(SearchTest, IgnoredNoteLinesAreNeitherSearchedNorShown) {
  const std::string& ignored = kNoteLinesIgnored;
  const std::string& prompt = kEnterCommand;
  // The first ! turns the ignoring on and the second turns it off. While it is on, the message
  // comes back before each command prompt, also after a search; once it is off, the same search
  // finds John with his notes.
  EXPECT_EQ(screen("!\nSrained\n!\nSrained\nn\nq\n"), ignored + prompt + "\nrained - not found\n" +
                                                          ignored + prompt + prompt + "\n" +
                                                          shown(kJohn) + kSearchAgain + prompt);
  // John is found by his name this time, and both the NOTE line and the CONT line under it are
  // missing from the screen.
  EXPECT_EQ(screen("!\nSif\nSSmith\nn\nq\n"), ignored + prompt + "\nif - not found\n" + ignored +
                                                  prompt + "\n" + shown(kJohnWithoutNotes) +
                                                  kSearchAgain + ignored + prompt);
}

TEST_F(SearchTest, LongLinesAreCutTo78CharactersAndADollar) {
  // "1 NOTE " has 7 characters, so the lines are 7 + 72 = 79 and 7 + 73 = 80 long. The first still
  // fits as it is; the second is cut to 78 characters and the dollar, which makes 79 again.
  const std::string line79 = "1 NOTE " + std::string(72, 'a');
  const std::string line80 = "1 NOTE " + std::string(73, 'b');
  // The string stands after the 78th character only.
  const std::string hidden = "1 NOTE " + std::string(72, 'c') + "ZZZ" + "ddd";
  const Record first = {"0 @I1@ INDI", line79, line80};
  const Record second = {"0 @I2@ INDI", hidden};
  write(join({kHead, first, second, kTrailer}));

  EXPECT_EQ(screen("Saaa\nq\n"), "\n" + shown({first[0], line79, line80.substr(0, 78) + "$"}) +
                                     kSearchAgain + kEnterCommand);
  // ZZZ starts at the 80th character and is not on the screen, yet the record is found: the search
  // reads the full line, and the cut applies only to what is shown.
  EXPECT_EQ(screen("SZZZ\ny\nq\n"), "\n" + shown({second[0], hidden.substr(0, 78) + "$"}) +
                                        kSearchAgain + kEnd + kEnterCommand);
}

TEST_F(SearchTest, LongRecordsArePaged) {
  // A record of n lines whose name line holds "P<n>".
  auto record = [](int id, int n) {
    // These two lines come first and the loop numbers its lines from 3, so the record has exactly
    // n lines.
    Record r = {"0 @I" + std::to_string(id) + "@ INDI", "1 NAME P" + std::to_string(n) + " /Page/"};
    for (int k = 3; k <= n; ++k) r.push_back("1 OCCU work " + std::to_string(k));
    return r;
  };
  const Record r22 = record(1, 22), r23 = record(2, 23), r46 = record(3, 46);
  const Record after = {"0 @I4@ INDI", "1 NAME After"};
  write(join({kHead, r22, r23, r46, after, kTrailer}));

  // Lines [from, to) of a record as shown.
  auto lines = [](const Record& r, std::size_t from, std::size_t to) {
    // The first line goes through shown(), which brings the top of the record screen with it; a
    // later page has no such top and starts with its lines.
    std::string text = from == 0 ? shown({r[0]}) : "";
    for (std::size_t k = std::max<std::size_t>(from, 1); k < to; ++k) text += r[k] + "\n\r";
    return text;
  };
  struct Case {
    const char* name;
    const char* input;
    std::string screen;
  };
  const std::string& page = kContinuePage;
  const std::string& again = kSearchAgain;
  const std::string& prompt = kEnterCommand;
  // The first page holds 22 lines and a later one 23, so 46 lines split into 22 + 23 + 1 with two
  // page prompts. An empty line, y or x turns the page, n leaves the record but not the search,
  // and q leaves both. Only the first letter counts, as "quit" shows.
  const Case cases[] = {
      {"22 lines in one page", "SP22\nn\n", lines(r22, 0, 22) + again + prompt},
      {"23 lines", "SP23\n\nn\n", lines(r23, 0, 22) + page + lines(r23, 22, 23) + again + prompt},
      {"46 lines", "SP46\ny\nx\nn\n",
       lines(r46, 0, 22) + page + lines(r46, 22, 45) + page + lines(r46, 45, 46) + again + prompt},
      {"Q back to the command prompt", "SP46\nQ\n", lines(r46, 0, 22) + page + prompt},
      {"q as Q", "SP46\nquit\n", lines(r46, 0, 22) + page + prompt},
      {"N to the search-again prompt", "SP46\nN\nn\n", lines(r46, 0, 22) + page + again + prompt},
      {"the search goes on after a record left with n", "SPage\ny\nn\ny\nn\nn\n",
       lines(r22, 0, 22) + again + lines(r23, 0, 22) + page + again + lines(r46, 0, 22) + page +
           again + prompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(screen(std::string(c.input) + "q\n"), "\n" + c.screen);
  }
  SCOPED_TRACE("input ends at the page prompt");
  // No q follows here: the program has to end by itself with exit code 0 and print nothing after
  // the page prompt.
  EXPECT_EQ(screen("SP23\n"), "\n" + lines(r23, 0, 22) + page);
}

}  // namespace
}  // namespace tolven::e2e
