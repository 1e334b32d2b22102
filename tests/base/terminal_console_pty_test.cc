// The real program on a pseudo-terminal under a job-control shell: signals that end it leave
// the terminal as it was, Ctrl-Z and fg keep ESC working, Ctrl-C stops a command as ESC does,
// and control bytes from the files reach the terminal in caret form only.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace tolven {
namespace {

using e2e::kShellJob;
using e2e::startOnTerminal;
using testutil::TempDir;
using testutil::TerminalDriver;

// A file whose walk takes a good while: many individuals and their families, none holding the
// text searched for. Written once and linked into each test's directory as big.ged and
// copy.ged.
void linkLargePair(const TempDir& dir) {
  static const TempDir shared;
  static const std::string path = [] {
    constexpr int kIndividuals = 250000;
    std::string ged = "0 HEAD\n1 CHAR ANSEL\n";
    ged.reserve(static_cast<std::size_t>(kIndividuals) * 130);
    for (int k = 1; k <= kIndividuals; ++k) {
      const std::string n = std::to_string(k);
      ged.append("0 @I").append(n).append("@ INDI\n1 NAME Person").append(n);
      ged.append(" /Family/\n1 SEX M\n1 BIRT\n2 DATE 12 JAN 1850\n2 PLAC Boston, MA\n1 FAMS @F");
      ged.append(n).append("@\n");
    }
    for (int k = 1; k <= kIndividuals; ++k) {
      const std::string n = std::to_string(k);
      ged.append("0 @F").append(n).append("@ FAM\n1 HUSB @I").append(n).append("@\n");
    }
    return shared.write("big.ged", ged.append("0 TRLR\n"));
  }();
  std::filesystem::create_hard_link(path, dir.pathOf("big.ged"));
  std::filesystem::create_hard_link(path, dir.pathOf("copy.ged"));
  dir.write("tolven.txt", "manual\n");
}

// Both paths answered; true at the first command prompt.
bool openPair(TerminalDriver& program, const std::string& file1, const std::string& file2) {
  return program.waitFor("1. Enter path to the newest .GED or ?: ") &&
         (program.type(file1 + "\n"), program.waitFor("2. Enter path to the oldest .GED or ?: ")) &&
         (program.type(file2 + "\n"), program.waitFor("Enter command: "));
}

void expectSameSettings(const termios& after, const termios& before) {
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

TEST(TerminalTest, EndingSignalsLeaveTheTerminalAsItWas) {
  struct Case {
    const char* name;
    int sig;
    bool duringWalk;  // sent while a search walks the file in key mode; else at the prompt
  };
  const Case cases[] = {
      {"SIGTERM", SIGTERM, true},
      {"SIGHUP", SIGHUP, true},
      {"SIGQUIT", SIGQUIT, true},
      {"SIGALRM", SIGALRM, true},
      {"SIGUSR1", SIGUSR1, true},
      {"SIGUSR2", SIGUSR2, true},
      {"Ctrl-C at the prompt", SIGINT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    linkLargePair(dir);
    TerminalDriver program = startOnTerminal(dir, kShellJob);
    ASSERT_TRUE(program.started());
    const termios before = program.initialSettings();
    ASSERT_TRUE(openPair(program, "big", "copy"));
    if (c.duringWalk) {
      program.type("SNOSUCHTEXT\n");
      ASSERT_TRUE(program.waitForKeyMode(true));
      program.signal(c.sig);
    } else {
      ASSERT_TRUE(program.waitForKeyMode(false));
      program.type("\x03");
    }
    EXPECT_EQ(program.waitForExit(), 128 + c.sig) << program.output();
    EXPECT_EQ(program.output().find("not found"), std::string::npos) << "the walk had ended";
    expectSameSettings(program.settings(), before);
  }
}

TEST(TerminalTest, SignalsIgnoredAtStartStayIgnoredAndSigpipeIsIgnored) {
  TempDir dir;
  linkLargePair(dir);
  TerminalDriver program =
      startOnTerminal(dir, {.jobControl = true, .ignoredSignals = {SIGUSR1, SIGTERM}});
  ASSERT_TRUE(program.started());
  const termios before = program.initialSettings();
  ASSERT_TRUE(openPair(program, "big", "copy"));
  program.type("SNOSUCHTEXT\n");
  ASSERT_TRUE(program.waitForKeyMode(true));
  for (int sig : {SIGUSR1, SIGTERM, SIGPIPE}) program.signal(sig);
  ASSERT_TRUE(program.waitFor("NOSUCHTEXT - not found")) << program.output();
  ASSERT_TRUE(program.waitFor("Enter command: "));
  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0);
  expectSameSettings(program.settings(), before);
}

TEST(TerminalTest, CtrlZRestoresTheTerminalAndEscStillStopsTheCommandAfterFg) {
  TempDir dir;
  linkLargePair(dir);
  TerminalDriver program = startOnTerminal(dir, kShellJob);
  ASSERT_TRUE(program.started());
  const termios before = program.initialSettings();
  ASSERT_TRUE(openPair(program, "big", "copy"));
  const std::size_t from = program.seen();
  program.type("SNOSUCHTEXT\n");
  ASSERT_TRUE(program.waitForKeyMode(true));

  program.type("\x1a");
  ASSERT_TRUE(program.waitUntilStopped()) << program.since(from);
  // Stopped: the terminal is back in line mode for the shell.
  expectSameSettings(program.settings(), before);

  // fg: the shell puts its own settings back and continues the job, which returns to key mode.
  program.setSettings(before);
  program.signal(SIGCONT);
  ASSERT_TRUE(program.waitForKeyMode(true)) << program.since(from);
  program.type("\x1b");
  ASSERT_TRUE(program.waitFor("Run interupted")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("not found"), std::string::npos) << program.since(from);

  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0);
  expectSameSettings(program.settings(), before);
}

TEST(TerminalTest, CtrlCStopsACommandAsEscDoes) {
  TempDir dir;
  linkLargePair(dir);
  TerminalDriver program = startOnTerminal(dir, kShellJob);
  ASSERT_TRUE(program.started());
  const termios before = program.initialSettings();
  ASSERT_TRUE(openPair(program, "big", "copy"));
  const std::size_t from = program.seen();
  // The first new numbers typed: the comparison walks at once, and finds nothing new.
  program.type("C1\n1\nN\nI999999\nF999999\n");
  ASSERT_TRUE(program.waitForKeyMode(true));
  program.type("\x03");
  // The terminal shows each "\n" as "\r\n".
  ASSERT_TRUE(program.waitFor("Run interupted\r\n   Comparison complete\r\n"))
      << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(dir.read("tlv.ged"), "0 HEAD\n1 CHAR ANSEL\n0 TRLR\n");

  // Back at the prompt, Ctrl-C ends the program again.
  ASSERT_TRUE(program.waitForKeyMode(false));
  program.type("\x03");
  EXPECT_EQ(program.waitForExit(), 128 + SIGINT);
  expectSameSettings(program.settings(), before);
}

TEST(TerminalTest, ControlBytesFromTheFilesAreShownInCaretForm) {
  const std::string note = "1 NOTE \x1b]0;owned\x07 and \x1b[2J, del \x7f tab\t end";
  const std::string shownNote = "1 NOTE ^[]0;owned^G and ^[[2J, del ^? tab^I end";
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged",
            "0 HEAD\n0 @I1@ INDI\n1 NAME Eve /Tricks/\n0 @I2@ INDI\n1 NAME Tom /Tricks/\n" + note +
                "\n0 @F1@ FAM\n1 WIFE @I1@\n0 TRLR\n");
  dir.write("old.ged",
            "0 HEAD\n0 @I1@ INDI\n1 NAME Eve /Tricks/\n0 @F1@ FAM\n1 WIFE @I1@\n0 TRLR\n");

  TerminalDriver program = startOnTerminal(dir, kShellJob);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(openPair(program, "new", "old"));
  const std::size_t from = program.seen();
  program.type("STom\n");
  ASSERT_TRUE(program.waitFor("Search again? (y/+/s/n/?): ")) << program.since(from);
  program.type("n\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));
  program.type("C\n1\nN\n");
  ASSERT_TRUE(program.waitFor("Comparison complete")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: "));
  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0);

  // The terminal shows each "\n" as "\r\n".
  const std::string screen = program.since(from);
  EXPECT_NE(screen.find(shownNote + "\r\n\r"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("\x1b]"), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\x07'), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\x7f'), std::string::npos) << screen;
  // The console's own colours still reach the terminal: the matching line in yellow.
  EXPECT_NE(screen.find("\x1b[0;93m1 NAME Tom /Tricks/\r\n\r"), std::string::npos) << screen;
  // The file written keeps the bytes.
  EXPECT_NE(dir.read("tlv.ged").find(note + "\n"), std::string::npos) << dir.read("tlv.ged");

  // Output that is not a terminal keeps them as well.
  const e2e::RunResult piped = e2e::runTolven(dir, "new\nold\nSTom\nn\nq\n");
  EXPECT_NE(piped.output.find(note + "\n\r"), std::string::npos) << piped.output;
}

}  // namespace
}  // namespace tolven
