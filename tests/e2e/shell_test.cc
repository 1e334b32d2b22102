// The shell of the real program, seen from outside: start-up, the path prompts, the size
// question and the parsing of command lines, checked byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/screens.h"

namespace tolven::e2e {
namespace {

const std::string kFamily =
    "0 HEAD\n"
    "1 SOUR TEST\n"
    "0 @I1@ INDI\n"
    "1 NAME Ann /Jones/\n"
    "0 TRLR\n";
const std::vector<std::string> kAnn = {"0 @I1@ INDI", "1 NAME Ann /Jones/"};

// A second, larger file, and one of exactly the size of kFamily.
const std::string kLarger = kFamily + "0 @I2@ INDI\n1 NAME Bob /Jones/\n";
const std::string kSameSize =
    "0 HEAD\n"
    "1 SOUR TEST\n"
    "0 @I1@ INDI\n"
    "1 NAME Ann /Smith/\n"
    "0 TRLR\n";

// The screen of "SAnn" answered with "n": the record of Ann as shown for `file`.
std::string annShown(const std::string& file) {
  return "\n" + recordScreen(kAnn, file) + kSearchAgain + kEnterCommand;
}

struct Outcome {
  std::string screen;  // the output after the banner line
  int exitCode;
};

Outcome run(const TempDir& dir, const std::string& input,
            const std::vector<std::string>& env = {}) {
  const RunResult result = runTolven(dir, input, env);
  EXPECT_FALSE(result.timedOut);
  return {afterBanner(result.output), result.exitCode};
}

// A copy of the program in prog/, started in work/ (by its absolute path, or by a path
// relative to work/ as "../build/tolven" is typed in a folder beside the build).
TEST(ShellStartTest, WarnsOnlyWhenTheManualIsOutOfReach) {
  struct Case {
    const char* name;
    std::string manualAt;  // where tolven.txt is put; empty: nowhere
    bool onPath;           // bin/ is added to PATH
    bool relativeStart;    // started as "../prog/tolven"
    bool warned;
  };
  const Case cases[] = {
      {"nowhere", "", false, false, true},
      {"current directory", "work/tolven.txt", false, false, false},
      {"beside the program", "prog/tolven.txt", false, false, false},
      {"beside the program started by a relative path", "prog/tolven.txt", false, true, false},
      {"a directory on PATH", "bin/tolven.txt", true, false, false},
      {"a directory off PATH", "bin/tolven.txt", false, false, true},
      {"a directory named tolven.txt", "work/tolven.txt/x", false, false, true},
      {"a directory named tolven.txt beside the program", "prog/tolven.txt/x", false, false, true},
  };
  TempDir copy;
  const std::string program = copy.pathOf("tolven");
  std::filesystem::copy_file(TOLVEN_BINARY, program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.makeDir("work");
    dir.makeDir("prog");
    std::filesystem::create_hard_link(program, dir.pathOf("prog/tolven"));
    if (!c.manualAt.empty()) dir.write(c.manualAt, "manual\n");
    std::vector<std::string> env;
    if (c.onPath) env.push_back("PATH=/usr/bin:" + dir.pathOf("bin") + ":/bin");
    const RunResult result =
        runCommand({c.relativeStart ? "../prog/tolven" : dir.pathOf("prog/tolven")},
                   dir.pathOf("work"), "q\n", env);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(afterBanner(result.output),
              kCredit + (c.warned ? kMissingHelpFile : "") + "\n" + kAskNewest);
    EXPECT_EQ(result.exitCode, 0);
  }
}

// Each answer ends the program the moment its input runs out, whatever prompt is waiting.
TEST(ShellStartTest, EndOfInputAtAnyPromptEndsWithExitZero) {
  struct Case {
    const char* name;
    std::string input;
    std::string screen;
  };
  const std::string start = kCredit + "\n";
  const Case cases[] = {
      {"first path", "", start + kAskNewest},
      {"second path", "family\n", start + kAskNewest + kAskOldest},
      {"size question", "family\nlarger\n", start + kAskNewest + kAskOldest + kLargerWarning},
      {"command", "family\n\n", kReady},
      {"search again", "family\n\nSAnn\n",
       kReady + "\n" + recordScreen(kAnn, "FAMILY.GED") + kSearchAgain},
      {"last line without line end", "family\n\nSAnn",
       kReady + "\n" + recordScreen(kAnn, "FAMILY.GED") + kSearchAgain},
  };
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFamily);
  dir.write("larger.ged", kLarger);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = run(dir, c.input);
    EXPECT_EQ(out.screen, c.screen);
    EXPECT_EQ(out.exitCode, 0);
  }
}

TEST(ShellStartTest, SizeQuestionWhenTheSecondFileIsLarger) {
  struct Case {
    const char* answers;
    std::string screen;  // after the two path prompts
  };
  const std::string goesOn = kCommandList + kEnterCommand;
  const Case cases[] = {
      {"y\nq\n", kLargerWarning + goesOn},
      {"Yes\nq\n", kLargerWarning + goesOn},
      {"?\ny\nq\n", kLargerWarning + kNewestLargerHelp + kLargerWarning + goesOn},
      {"?x\nn\n", kLargerWarning + kNewestLargerHelp + kLargerWarning},
      {"n\n", kLargerWarning},
      {"\n", kLargerWarning},
      {"x\ny\n", kLargerWarning},
  };
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFamily);
  dir.write("larger.ged", kLarger);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    const Outcome out = run(dir, std::string("family\nlarger\n") + c.answers);
    EXPECT_EQ(out.screen, kCredit + "\n" + kAskNewest + kAskOldest + c.screen);
    EXPECT_EQ(out.exitCode, 0);
  }
}

TEST(ShellStartTest, NoSizeQuestionWhenTheSecondFileIsNotLarger) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFamily);
  dir.write("same.ged", kSameSize);
  dir.write("larger.ged", kLarger);
  for (const char* input : {"family\nsame\nq\n", "larger\nfamily\nq\n", "larger\n\nq\n"}) {
    SCOPED_TRACE(input);
    const Outcome out = run(dir, input);
    EXPECT_EQ(out.screen, kReady);
    EXPECT_EQ(out.exitCode, 0);
  }
}

TEST(ShellPathTest, AnswersAtThePathPrompts) {
  struct Case {
    const char* name;
    std::string input;
    std::string screen;  // after the credit line and the blank line under it
    int exitCode = 0;
  };
  const Case cases[] = {
      {"q at the first prompt", "q\n", kAskNewest},
      {"empty first answer", "\n", kAskNewest},
      {"q at the second prompt", "family\nq\n", kAskNewest + kAskOldest},
      {"Q is a file name", "Q\nq\n", kAskNewest + "Error opening file Q.GED\n" + kAskNewest},
      {"help at the first prompt", "?abc\nq\n", kAskNewest + kTwoFilesHelp + kAskNewest},
      {"help at the second prompt", "family\n?\nq\n",
       kAskNewest + kAskOldest + kTwoFilesHelp + kAskOldest},
      {"missing file", "nosuch\nfamily\nq\n",
       kAskNewest + "Error opening file NOSUCH.GED\n" + kAskNewest + kAskOldest},
      {"missing second file", "family\nnosuch\nq\n",
       kAskNewest + kAskOldest + "Error opening file NOSUCH.GED\n" + kAskOldest},
      {"a directory", "folder\nq\n", kAskNewest + "Error opening file FOLDER.GED\n" + kAskNewest},
      {"first default path", "1\nq\n",
       kAskNewest + "Error opening file \\GENEAL\\GEDCOM\\MORVO-1.GED\n" + kAskNewest},
      {"second default path", "family\n2\nq\n",
       kAskNewest + kAskOldest + "Error opening file \\GENEAL\\GEDCOM\\MORVO-2.GED\n" + kAskOldest},
      {"file without individuals", "header\n", kAskNewest + kNoIndividuals},
      {"second file without individuals", "family\nheader\n",
       kAskNewest + kAskOldest + kNoIndividuals},
  };
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFamily);
  dir.write("header.ged", "0 HEAD\n1 SOUR TEST\n0 @S1@ SOUR\n0 TRLR\n");
  dir.makeDir("folder.ged");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = run(dir, c.input);
    EXPECT_EQ(out.screen, kCredit + "\n" + c.screen);
    EXPECT_EQ(out.exitCode, c.exitCode);
  }
}

// Which file a path answer opens and the name the program gives it: the search shows that
// name beside each record it finds, for file 1 and, with the prefix 2, for file 2.
TEST(ShellPathTest, OpensTheFileAndNamesItWithoutDirectories) {
  struct Case {
    const char* name;
    const char* file;           // where the family file lies; OTHER.GED lies beside tolven.txt
    std::string first, second;  // the two path answers
    std::string firstName, secondName;
  };
  const Case cases[] = {
      {"lower-case name", "family.ged", "family", "", "FAMILY.GED", "FAMILY.GED"},
      {"extension typed", "family.ged", "family.ged", "FAMILY", "FAMILY.GED", "FAMILY.GED"},
      {"mixed-case file", "Family.Ged", "FAMILY", "family", "FAMILY.GED", "FAMILY.GED"},
      {"longer extension", "family.gedcom", "FAMILY.GEDCOM", "", "FAMILY.GEDCOM", "FAMILY.GEDCOM"},
      {"backslashes", "sub/dir/family.ged", "sub\\dir\\family", "other", "FAMILY.GED", "OTHER.GED"},
      {"slashes", "sub/family.ged", "SUB/family", "./sub\\FAMILY.GED", "FAMILY.GED", "FAMILY.GED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("tolven.txt", "");
    dir.write(c.file, kFamily);
    dir.write("other.ged", "0 @I1@ INDI\n1 NAME Ann /Jones/\n0 TRLR\n");
    const Outcome out = run(dir, c.first + "\n" + c.second + "\nSAnn\nn\n2SAnn\nn\nq\n");
    EXPECT_EQ(out.screen, kReady + annShown(c.firstName) + annShown(c.secondName));
    EXPECT_EQ(out.exitCode, 0);
  }
}

TEST(ShellPathTest, AbsolutePathWithBackslashes) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("Data/family.ged", kFamily);
  std::string typed = dir.pathOf("data/FAMILY");
  std::replace(typed.begin(), typed.end(), '/', '\\');
  const Outcome out = run(dir, typed + "\n\nSAnn\nn\nq\n");
  EXPECT_EQ(out.screen, kReady + annShown("FAMILY.GED"));
  EXPECT_EQ(out.exitCode, 0);
}

// The spinner turns at most once a second, and only for a terminal: two walks more than a
// second apart would turn it, yet piped output stays free of it.
TEST(ShellSpinnerTest, NeverDrawnIntoAPipe) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFamily);
  const RunResult result = runTolvenPaced(dir, {"family\n\nSAnn\nn\n", "SAnn\nn\nq\n"}, 1100);
  EXPECT_EQ(afterBanner(result.output), kReady + annShown("FAMILY.GED") + annShown("FAMILY.GED"));
  EXPECT_EQ(result.exitCode, 0);
}

class ShellCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("tolven.txt", "");
    dir_.write("new.ged", kFamily);
    dir_.write("old.ged", kSameSize);
  }

  // The screen after the first command prompt for the command lines in `input`.
  Outcome session(const std::string& input) {
    Outcome out = run(dir_, "new\nold\n" + input);
    out.screen = textAfter(out.screen, kReady);
    return out;
  }

  TempDir dir_;
};

TEST_F(ShellCommandTest, QuitForms) {
  for (const char* input : {"q\n", "Q\n", "Quit\n", "\n", "qS\nX\n"}) {
    SCOPED_TRACE(input);
    const Outcome out = session(input);
    EXPECT_EQ(out.screen, "");
    EXPECT_EQ(out.exitCode, 0);
  }
}

TEST_F(ShellCommandTest, CommandLines) {
  struct Case {
    const char* input;
    std::string screen;
  };
  const std::string again = kCommandList + kEnterCommand;
  const std::string newAnn = "\n" + recordScreen(kAnn, "NEW.GED") + kSearchAgain + kEnterCommand;
  const std::string oldAnn = "\n" + recordScreen({"0 @I1@ INDI", "1 NAME Ann /Smith/"}, "OLD.GED") +
                             kSearchAgain + kEnterCommand;
  const Case cases[] = {
      {"X\n", kDuh + again},
      {"1Q\n", kDuh + again},
      {"2q\n", kDuh + again},
      {"1\n", kDuh + again},
      {"2\n", kDuh + again},
      {"12\n", kDuh + again},
      {"?\n", again},
      {"?\n?\n", again + again},
      {"!\n", kNoteLinesIgnored + kEnterCommand},
      {"!\nX\n",
       kNoteLinesIgnored + kEnterCommand + kDuh + kCommandList + kNoteLinesIgnored + kEnterCommand},
      {"!\n!\n", kNoteLinesIgnored + kEnterCommand + kEnterCommand},
      {"nI12\n", kFilePrefixHelp + again},
      {"ni12\n", kFilePrefixHelp + again},
      {"1nS\n", kFilePrefixHelp + again},
      {"SAnn\nn\n", newAnn},
      {"1SAnn\nn\n", newAnn},
      {"2SAnn\nn\n", oldAnn},
      {"12sAnn\nn\n", oldAnn},
      {"21SAnn\n", kDuh + again},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Outcome out = session(std::string(c.input) + "q\n");
    EXPECT_EQ(out.screen, c.screen);
    EXPECT_EQ(out.exitCode, 0);
  }
}

// "N" alone is the compare by reference number, never the hint about a literal "n" prefix.
TEST_F(ShellCommandTest, NAloneIsACommandNotAPrefix) {
  for (const char* input : {"N\n", "1N\n", "n\n"}) {
    SCOPED_TRACE(input);
    const Outcome out = session(input);
    EXPECT_EQ(out.screen.find(kFilePrefixHelp), std::string::npos) << out.screen;
    EXPECT_EQ(out.exitCode, 0);
  }
}

// A command line keeps 19 characters; the rest of the line is dropped, not read as the next
// command.
TEST_F(ShellCommandTest, LongCommandLineIsCut) {
  const Outcome out = session("SNobody-at-all-here-or-there\nq\n");
  EXPECT_EQ(out.screen, "\nNobody-at-all-here - not found\n" + kEnterCommand);
  EXPECT_EQ(out.exitCode, 0);
}

}  // namespace
}  // namespace tolven::e2e
