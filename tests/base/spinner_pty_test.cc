// The spinner of the real program on a pseudo-terminal: a frame drawn while a command works is
// blanked by the command's next text, so that none is left on the screen after the command.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>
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

const char kFamily[] =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 BIRT\n2 DATE 1900\n2 PLAC Salem, MA\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 BIRT\n2 DATE 1898\n1 FAMS @F1@\n"
    "0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n1 MARR\n2 DATE 1920\n0 TRLR\n";

TEST(SpinnerPtyTest, NoFrameIsLeftOnTheScreenAfterACommand) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("family.ged", kFamily);
  TerminalDriver program = startOnTerminal(dir, kShellJob);
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("1. Enter path to the newest .GED or ?: "));
  program.type("family\n");
  ASSERT_TRUE(program.waitFor("2. Enter path to the oldest .GED or ?: "));
  program.type("\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));

  // The spinner moves when a check for ESC finds the clock in a later second than the check
  // before it: a command started more than a second after the last one draws a frame at its
  // first check, however small its file. The first search only starts the spinner's clock.
  const char* const commands[] = {"SNOSUCHTEXT\n", "R\nAnn Lee\n\n\n\nannlee\n", "V\nY\n"};
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    ::usleep(1100 * 1000);
    program.type(command);
    ASSERT_TRUE(program.waitFor("Enter command: ")) << program.output();
  }
  program.type("q\n");
  EXPECT_EQ(program.waitForExit(), 0);

  const std::regex frame(R"(\([-\\|/]\)\r)");
  const auto drawn =
      std::distance(std::sregex_iterator(program.output().begin(), program.output().end(), frame),
                    std::sregex_iterator());
  ASSERT_GE(drawn, 2) << "R and V each drew a frame:\n" << program.output();
  TerminalScreen screen;
  screen.feed(program.output());
  for (const std::string& row : screen.rows()) {
    EXPECT_FALSE(std::regex_search(row, std::regex(R"(\([-\\|/]\))"))) << screen.text();
  }
}

}  // namespace
}  // namespace tolven
