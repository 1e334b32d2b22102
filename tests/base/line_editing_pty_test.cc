// The prompts of the real program on a pseudo-terminal: the answer is edited in place, earlier
// answers of the same kind of prompt come back with Up, Tab completes paths, command lines are
// kept from one run to the next, and the screen shows what it showed before apart from the
// editing: the prompt as the program wrote it, the answer after it, no bell.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "support/terminal_screen.h"

namespace tolven {
namespace {

using e2e::kShellJob;
using e2e::startOnTerminal;
using testutil::TempDir;
using testutil::TerminalDriver;
using testutil::TerminalScreen;

const char kFamily[] = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n0 TRLR\n";
const char kPath1[] = "1. Enter path to the newest .GED or ?: ";
const char kPath2[] = "2. Enter path to the oldest .GED or ?: ";
const char kCommand[] = "Enter command: ";

// A working directory with the manual and family.ged, and a scratch directory for the
// program's state and home: the real home is never touched.
struct Scratch {
  TempDir dir;
  TempDir state;
  Scratch() {
    dir.write("tolven.txt", "manual\n");
    dir.write("family.ged", kFamily);
    state.makeDir("home");
  }
  std::vector<std::string> env() const {
    return {"XDG_STATE_HOME=" + state.path(), "HOME=" + state.pathOf("home")};
  }
};

// The prompt is on the screen and the line editor reads the answer, so that what is typed
// now is drawn by the editor alone.
bool atPrompt(TerminalDriver& program, std::string_view prompt) {
  return program.waitFor(prompt) && program.waitForEditing();
}

// Both paths answered with `family` (the second the same file); true at the command prompt.
bool openFamily(TerminalDriver& program) {
  return atPrompt(program, kPath1) && (program.type("family\r"), atPrompt(program, kPath2)) &&
         (program.type("\r"), atPrompt(program, kCommand));
}

// Runs one search typed with `keys` (Enter added) and waits for its answer and the next prompt.
bool search(TerminalDriver& program, const std::string& keys, const std::string& target) {
  program.type(keys + "\r");
  return program.waitFor(target + " - not found\r\n") && atPrompt(program, kCommand);
}

TerminalScreen screenOf(const TerminalDriver& program) {
  TerminalScreen screen;
  screen.feed(program.output());
  return screen;
}

// The rows of the screen from the first one that is `first`; empty when there is none.
std::vector<std::string> rowsFrom(const TerminalScreen& screen, const std::string& first) {
  const std::vector<std::string> rows = screen.rows();
  const auto at = std::find(rows.begin(), rows.end(), first);
  return std::vector<std::string>(at, rows.end());
}

TEST(LineEditingPtyTest, UpRecallsTheCommandAndEnterRunsItAgain) {
  Scratch scratch;
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(openFamily(program)) << program.output();
  // Up before any command brings nothing back: the paths typed are answers of another kind.
  ASSERT_TRUE(search(program, "\x1b[ASxx", "xx")) << program.output();
  ASSERT_TRUE(search(program, "\x1b[A", "xx")) << program.output();
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);

  const TerminalScreen screen = screenOf(program);
  const std::vector<std::string> expected = {"Enter command: Sxx", "", "xx - not found", "",
                                             "Enter command: Sxx", "", "xx - not found", "",
                                             "Enter command: q"};
  EXPECT_EQ(rowsFrom(screen, "Enter command: Sxx"), expected) << screen.text();
  EXPECT_FALSE(screen.rang());
}

TEST(LineEditingPtyTest, EditingKeysChangeTheLineInPlace) {
  struct Case {
    const char* what;
    const char* keys;
    const char* target;  // the search that the edited line runs: "S" and this
  };
  const Case cases[] = {
      {"Left, then a letter", "Sac\x1b[Db", "abc"},
      {"Home, Right, End", "Seg\x1b[H\x1b[Cd\x1b[Ff", "degf"},
      {"Ctrl-A, Ctrl-E", "hij\x01S\x05k", "hijk"},
      {"Backspace", "Slmx\x7fn", "lmn"},
      {"Delete", "Sopxq\x1b[D\x1b[D\x1b[3~", "opq"},
      {"Ctrl-K", "Srsxyz\x1b[D\x1b[D\x1b[D\x0bt", "rst"},
      {"Ctrl-U", "junk\x15Suv", "uv"},
      {"Ctrl-W", "Swx junk\x17\x7f", "wx"},
      {"Ctrl-Y puts back what Ctrl-W took", "Sk junk\x17\x7f\x19", "kjunk"},
      {"Ctrl-D deletes at the cursor", "Sa3x\x1b[D\x04", "a3"},
      {"Alt-B",
       "Sfoo bar\x1b"
       "bX",
       "foo Xbar"},
      {"Ctrl-Left, Ctrl-Right", "Sone two\x1b[1;5D\x1b[1;5D\x1b[1;5C!", "one! two"},
      {"ESC is no abort and types nothing",
       "Syz\x1b"
       "1",
       "yz1"},
      {"ESC, then Enter", "Sab2\x1b", "ab2"},
      {"Down on the new line", "Smn\x1b[B", "mn"},
      {"an unknown key", "Sgh\x1b[15~i", "ghi"},
  };
  Scratch scratch;
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(openFamily(program)) << program.output();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(search(program, c.keys, c.target)) << program.output();
  }
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);

  // The screen shows each line as it was edited, right after its prompt, as if it had been
  // typed without a mistake.
  const TerminalScreen screen = screenOf(program);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string line = std::string("Enter command: S") + c.target;
    const std::vector<std::string> expected = {line, "", std::string(c.target) + " - not found"};
    std::vector<std::string> shown = rowsFrom(screen, line);
    shown.resize(std::min<std::size_t>(shown.size(), 3));
    EXPECT_EQ(shown, expected) << screen.text();
  }
  EXPECT_FALSE(screen.rang());
  EXPECT_EQ(program.output().find('\a'), std::string::npos);
}

TEST(LineEditingPtyTest, TabCompletesPathsAndASecondTabListsTheChoices) {
  Scratch scratch;
  scratch.dir.write("Example.ged", kFamily);
  scratch.dir.write("exa-notes.txt", "not offered\n");
  scratch.dir.write("old1.ged", kFamily);
  scratch.dir.write("old2.ged", kFamily);
  scratch.dir.write("older/x.ged", kFamily);
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(atPrompt(program, kPath1));
  // One match (a text file is not offered), completed in the case of its name.
  program.type("exa\t\r");
  ASSERT_TRUE(atPrompt(program, kPath2)) << program.output();
  // Three matches: the first Tab completes what they share, the second lists them, and the
  // answer goes on after the list.
  program.type("OL\t\t1\r");
  ASSERT_TRUE(atPrompt(program, kCommand)) << program.output();
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);

  const TerminalScreen screen = screenOf(program);
  const std::vector<std::string> expected = {
      std::string(kPath1) + "Example.ged",
      std::string(kPath2) + "old",
      "old1.ged  old2.ged  older/",
      std::string(kPath2) + "old1",
  };
  std::vector<std::string> shown = rowsFrom(screen, expected.front());
  shown.resize(std::min<std::size_t>(shown.size(), expected.size()));
  EXPECT_EQ(shown, expected) << screen.text();
  EXPECT_FALSE(screen.rang());
}

TEST(LineEditingPtyTest, TabCompletesInTheHomeDirectory) {
  Scratch scratch;
  scratch.state.write("home/Family-at-home.ged", kFamily);
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(atPrompt(program, kPath1));
  program.type("~/fa\t\r");
  ASSERT_TRUE(atPrompt(program, kPath2)) << program.output();
  program.type("\r");
  ASSERT_TRUE(atPrompt(program, kCommand)) << program.output();
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);
  const std::vector<std::string> rows = screenOf(program).rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), std::string(kPath1) + "~/Family-at-home.ged"),
            rows.end())
      << screenOf(program).text();
}

TEST(LineEditingPtyTest, AnswersLongerThanThePromptAllowsAreCutAsBefore) {
  Scratch scratch;
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
  ASSERT_TRUE(program.started());
  // A path wraps on the screen as the terminal's own echo wraps it; a path is kept up to
  // 4095 characters.
  ASSERT_TRUE(atPrompt(program, kPath1));
  const std::string longPath(4200, 'x');
  program.type(longPath + "\r");
  ASSERT_TRUE(program.waitFor("Error opening file " + std::string(4095, 'X') + ".GED\r\n"))
      << program.output().substr(program.output().size() - 200);
  ASSERT_TRUE(atPrompt(program, kPath1));
  const std::size_t from = program.output().size();
  program.type(std::string(100, 'y') + "\r");
  ASSERT_TRUE(program.waitFor("Error opening file " + std::string(100, 'Y') + ".GED\r\n"));
  TerminalScreen wrapped;
  wrapped.feed(std::string(kPath1) + program.since(from));
  const std::vector<std::string> expected = {
      std::string(kPath1) + std::string(41, 'y'), std::string(59, 'y'),
      "Error opening file " + std::string(61, 'Y'), std::string(39, 'Y') + ".GED"};
  std::vector<std::string> shown = wrapped.rows();
  shown.resize(std::min<std::size_t>(shown.size(), expected.size()));
  EXPECT_EQ(shown, expected) << wrapped.text();

  // A command line is kept up to 19 characters: the search looks for the first 18 after the
  // S, and Up brings back the line as it was kept.
  ASSERT_TRUE(atPrompt(program, kPath1));
  program.type("family\r");
  ASSERT_TRUE(atPrompt(program, kPath2));
  program.type("\r");
  ASSERT_TRUE(atPrompt(program, kCommand));
  ASSERT_TRUE(search(program, "Sabcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqr"));
  ASSERT_TRUE(search(program, "\x1b[A", "abcdefghijklmnopqr"));
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);
  const TerminalScreen screen = screenOf(program);
  const std::vector<std::string> rows = screen.rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Enter command: Sabcdefghijklmnopqrstuvwxyz"),
            rows.end())
      << screen.text();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Enter command: Sabcdefghijklmnopqr"), rows.end())
      << screen.text();
}

TEST(LineEditingPtyTest, CommandLinesAreKeptFromOneRunToTheNext) {
  Scratch scratch;
  const std::string history = "tolven/history";
  {
    TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(openFamily(program)) << program.output();
    ASSERT_TRUE(search(program, "Sfirst", "first"));
    ASSERT_TRUE(search(program, "Ssecond", "second"));
    program.type("q\r");
    EXPECT_EQ(program.waitForExit(), 0);
  }
  // The command lines only: neither the paths nor the answers of other prompts.
  EXPECT_EQ(scratch.state.read(history), "Sfirst\nSsecond\nq\n");
  {
    TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(openFamily(program)) << program.output();
    ASSERT_TRUE(search(program, "\x1b[A\x1b[A\x1b[A", "first")) << program.output();
    program.type("q\r");
    EXPECT_EQ(program.waitForExit(), 0);
  }
  EXPECT_EQ(scratch.state.read(history), "Sfirst\nSsecond\nq\nSfirst\nq\n");

  // TOLVEN_HISTORY=off: no file is read or written.
  Scratch off;
  off.state.write(history, "Searlier\n");
  std::vector<std::string> env = off.env();
  env.push_back("TOLVEN_HISTORY=off");
  TerminalDriver program = startOnTerminal(off.dir, kShellJob, env);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(openFamily(program)) << program.output();
  ASSERT_TRUE(search(program, "\x1b[ASnew", "new")) << program.output();
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);
  EXPECT_EQ(off.state.read(history), "Searlier\n");
}

TEST(LineEditingPtyTest, CtrlDOnAnEmptyLineEndsTheProgram) {
  for (const char* prompt : {kPath1, kCommand}) {
    SCOPED_TRACE(prompt);
    Scratch scratch;
    TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
    ASSERT_TRUE(program.started());
    const termios before = program.initialSettings();
    if (prompt == kCommand) {
      ASSERT_TRUE(openFamily(program)) << program.output();
    } else {
      ASSERT_TRUE(atPrompt(program, prompt));
    }
    program.type("\x04");
    EXPECT_EQ(program.waitForExit(), 0) << program.output();
    EXPECT_EQ(program.settings().c_lflag, before.c_lflag);
  }
}

TEST(LineEditingPtyTest, CtrlZAtAPromptKeepsTheAnswerForFg) {
  Scratch scratch;
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, scratch.env());
  ASSERT_TRUE(program.started());
  const termios before = program.initialSettings();
  ASSERT_TRUE(openFamily(program)) << program.output();
  program.type("Sab\x1a");
  ASSERT_TRUE(program.waitUntilStopped()) << program.output();
  // Stopped: the terminal is back in line mode with echo for the shell.
  EXPECT_EQ(program.settings().c_lflag, before.c_lflag);
  const std::size_t from = program.output().size();

  // fg: the prompt and the answer so far are shown again, and editing goes on.
  program.setSettings(before);
  program.signal(SIGCONT);
  ASSERT_TRUE(program.waitFor("Enter command: Sab")) << program.since(from);
  ASSERT_TRUE(program.waitForEditing());
  ASSERT_TRUE(search(program, "c", "abc")) << program.since(from);
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);
  EXPECT_EQ(program.settings().c_lflag, before.c_lflag);
}

// A terminal that cannot move its cursor keeps its own line input, as before: the bytes of an
// arrow key reach the command line.
TEST(LineEditingPtyTest, ADumbTerminalReadsLinesItself) {
  Scratch scratch;
  std::vector<std::string> env = scratch.env();
  env.push_back("TERM=dumb");
  TerminalDriver program = startOnTerminal(scratch.dir, kShellJob, env);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor(kPath1));
  program.type("family\r\r\x1b[A\r");
  ASSERT_TRUE(program.waitFor("DUH . . .   I say 'What?'")) << program.output();
  ASSERT_TRUE(program.waitFor(kCommand));
  EXPECT_TRUE(program.waitForKeyMode(false));
  EXPECT_EQ(program.settings().c_lflag, program.initialSettings().c_lflag);
  program.type("q\r");
  EXPECT_EQ(program.waitForExit(), 0);
  EXPECT_FALSE(scratch.state.exists("tolven"));
}

}  // namespace
}  // namespace tolven
