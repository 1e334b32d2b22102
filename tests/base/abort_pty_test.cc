// The real program on a pseudo-terminal: ESC stops a walk through a file, the sequence that an
// arrow key sends does not, and the terminal is left in line mode with echo.
#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

using testutil::TerminalDriver;

// A file whose walk takes a good while: many individuals, none holding the string searched for.
std::string largeFile() {
  constexpr int kIndividuals = 200000;
  std::string ged = "0 HEAD\n1 CHAR ANSEL\n";
  ged.reserve(static_cast<std::size_t>(kIndividuals) * 120);
  for (int k = 1; k <= kIndividuals; ++k) {
    const std::string n = std::to_string(k);
    ged.append("0 @I").append(n).append("@ INDI\n1 NAME Person").append(n);
    ged.append(" /Family/\n1 SEX M\n1 BIRT\n2 DATE 12 JAN 1850\n2 PLAC Boston, MA\n1 FAMS @F");
    ged.append(n).append("@\n");
  }
  return ged.append("0 TRLR\n");
}

constexpr tcflag_t kLineModeFlags = ICANON | ECHO;

TEST(PtyTest, EscStopsAWalkAndArrowKeysDoNot) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("big.ged", largeFile());
  dir.write("small.ged", "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Jones/\n0 TRLR\n");
  TerminalDriver program = startOnTerminal(dir);
  ASSERT_TRUE(program.started());
  const termios before = program.initialSettings();
  ASSERT_EQ(before.c_lflag & kLineModeFlags, kLineModeFlags);

  ASSERT_TRUE(program.waitFor("1. Enter path to the newest .GED or ?: "));
  program.type("big\n");
  ASSERT_TRUE(program.waitFor("2. Enter path to the oldest .GED or ?: "));
  program.type("small\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));

  // ESC pressed while the search walks the file.
  std::size_t from = program.seen();
  program.type("SNOSUCHTEXT\n");
  program.type("\x1b");
  ASSERT_TRUE(program.waitFor("Run interupted")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("not found"), std::string::npos) << program.since(from);

  // Back at the prompt the terminal reads lines again: in line mode with echo, or in the line
  // editor's mode (no echo, reads wait for a key).
  EXPECT_TRUE(program.waitForKeyMode(false, 2000));

  // An arrow key pressed as a search of the small file starts is read whole and ignored: the
  // walk runs to its end, and none of the key's bytes reach the next command line.
  from = program.seen();
  program.type("2SNOSUCHTEXT\n\x1b[A");
  ASSERT_TRUE(program.waitFor("NOSUCHTEXT - not found")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("Run interupted"), std::string::npos) << program.since(from);

  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0) << program.since(from);
  const termios after = program.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

// ESC while T copies a file: the unfinished "tlv.ged" is deleted (an earlier translation was
// emptied when the copying began) and no output is claimed.
TEST(PtyTest, EscDeletesTheUnfinishedTranslation) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("big.ged", largeFile());
  dir.write("tlv.ged", "an earlier translation\n");
  TerminalDriver program = startOnTerminal(dir);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("1. Enter path to the newest .GED or ?: "));
  program.type("big\n");
  ASSERT_TRUE(program.waitFor("2. Enter path to the oldest .GED or ?: "));
  program.type("\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));

  const std::size_t from = program.seen();
  program.type("T\n");
  ASSERT_TRUE(program.waitFor("DESTINATION type  (1/2/?): ")) << program.since(from);
  program.type("1\n");
  ASSERT_TRUE(program.waitFor("Manipulate the REFN numbers? (Y/N/?)      ")) << program.since(from);
  // The ESC is waiting already when the copying starts, once "tlv.ged" has been created.
  program.type("N\n\x1b");
  ASSERT_TRUE(program.waitFor("Run interupted")) << program.since(from);
  ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
  EXPECT_EQ(program.since(from).find("Output is in file"), std::string::npos)
      << program.since(from);
  EXPECT_FALSE(dir.exists("tlv.ged"));

  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0) << program.since(from);
}

}  // namespace
}  // namespace tolven::e2e
