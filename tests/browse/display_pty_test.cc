// The I and F display of the real program as a person at a terminal sees it: the person asked
// for in yellow, the others in grey, the screen cleared unless the item ends in "*"; and no
// colour or screen sequences at all when standard output goes to a pipe.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

using testutil::Streams;
using testutil::TerminalDriver;

// Waits for `text` after the previous match and gives what was written up to its end since
// the previous match; a text that names the miss when it does not come within 5 seconds.
std::string upTo(TerminalDriver& session, std::string_view text) {
  const std::size_t from = session.seen();
  if (session.waitFor(text, 5000)) return session.since(from).substr(0, session.seen() - from);
  if (session.outputEnded()) return "(the output ended before \"" + std::string(text) + "\")";
  return "(no \"" + std::string(text) + "\" in the output)";
}

const std::string kFile =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 FAMC @F1@\n1 FAMS @F2@\n"
    "0 @I3@ INDI\n1 NAME Cy /Lee/\n1 FAMC @F1@\n0 @I4@ INDI\n1 NAME Di /Ek/\n1 FAMS @F2@\n"
    "0 @F1@ FAM\n1 WIFE @I1@\n1 CHIL @I2@\n1 CHIL @I3@\n"
    "0 @F2@ FAM\n1 HUSB @I2@\n1 WIFE @I4@\n1 MARR\n2 DATE 1925\n0 TRLR\n";

const std::string kClear = "\x1b[2J\x1b[H";
const std::string kGreen = "\x1b[0;92m";
const std::string kCyan = "\x1b[0;96m";
const std::string kYellow = "\x1b[0;93m";
const std::string kGrey = "\x1b[0m";

void startSession(TerminalDriver& session) {
  ASSERT_TRUE(session.started());
  EXPECT_NE(upTo(session, "newest .GED or ?: "), "");
  session.type("family\n");
  EXPECT_NE(upTo(session, "oldest .GED or ?: "), "");
  session.type("\n");
  EXPECT_NE(upTo(session, "Enter command: "), "");
}

TEST(DisplayPtyTest, PersonInYellowOthersInGreyOnACleanScreen) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFile);
  TerminalDriver session = startOnTerminal(dir);
  startSession(session);

  session.type("I2\n");
  const std::string shown = upTo(session, "Enter command: ");
  // The progress lines, then the clear screen, then the display from the top-left corner.
  const std::size_t clear = shown.find(kClear);
  ASSERT_NE(clear, std::string::npos) << shown;
  EXPECT_NE(shown.rfind("   Filling in individuals", clear), std::string::npos) << shown;
  const std::string display = shown.substr(clear + kClear.size());
  for (const std::string& part : {
           kGreen + "FAMILY.GED",
           kCyan + "F1       ",
           kGrey + "H _____   _____________________    W I1     Ann /Lee/",
           kYellow + "  I2     Bo /Lee/                  " + kGrey + "  I3     Cy /Lee/",
           kCyan + "F2       1925",
           kYellow + "H I2     Bo /Lee/                  " + kGrey + "W I4     Di /Ek/",
           kYellow + "Birth =  __ ___ ____",
       }) {
    EXPECT_NE(display.find(part), std::string::npos) << part << "\nin\n" << display;
  }
  // The prompt comes back in the normal colour.
  EXPECT_NE(display.find(kGrey + "\r\nEnter command: "), std::string::npos) << display;

  // With "*" the screen is kept and the progress lines are left out; the colours stay.
  session.type("I2*\n");
  const std::string kept = upTo(session, "Enter command: ");
  EXPECT_EQ(kept.find(kClear), std::string::npos) << kept;
  EXPECT_EQ(kept.find("   Finding"), std::string::npos) << kept;
  EXPECT_NE(kept.find(kYellow + "H I2     Bo /Lee/"), std::string::npos) << kept;
  session.type("q\n");
}

TEST(DisplayPtyTest, NoSequencesWhenTheOutputIsNoTerminal) {
  TempDir dir;
  dir.write("tolven.txt", "");
  dir.write("family.ged", kFile);
  TerminalDriver session = startOnTerminal(dir, {.streams = Streams::kOutputToPipe});
  startSession(session);

  session.type("I2\n");
  const std::string shown = upTo(session, "Enter command: ");
  EXPECT_NE(shown.find("  I2     Bo /Lee/                    I3     Cy /Lee/"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("H I2     Bo /Lee/                  W I4     Di /Ek/"), std::string::npos)
      << shown;
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
  session.type("q\n");
}

}  // namespace
}  // namespace tolven::e2e
