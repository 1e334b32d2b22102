// Every command's long walk on a pseudo-terminal, one row per command: ESC (and Ctrl-C) stops
// it with "Run interupted", the terminal reads lines with echo again at the next prompt, the
// command keeps its own rule for what it has written so far, and the terminal is left as it
// was found. Every output file of a command is refused when it is one of the open inputs.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace tolven::e2e {
namespace {

using testutil::TerminalDriver;

struct AbortRow {
  const char* name;
  /// Typed at the command prompt: the command and its answers. The stop key follows as soon
  /// as the terminal is in key mode, that is once the walk checks for keys.
  std::string command;
  /// The files that the command writes.
  std::vector<std::string> outputs;
  /// What the command says when it has written its files to the end.
  std::string success;
  /// The command's rule after a stopped walk: the screen from the command on, the directory.
  std::function<void(const std::string&, const TempDir&)> afterStop;
};

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

const std::vector<AbortRow>& abortRows() {
  static const std::vector<AbortRow> rows = {
      // With the first new numbers typed, the first walk is the comparison itself.
      {"C",
       "C1\n1\nN\nI100001\nF2\n",
       {"tlv.mm", "tlv.ged"},
       "Comparison complete",
       [](const std::string& screen, const TempDir& dir) {
         // The comparison finishes as usual: both files closed, the new records ended.
         EXPECT_TRUE(holds(screen, "Comparison complete")) << screen;
         EXPECT_TRUE(holds(dir.read("tlv.mm"), "New Individuals = I")) << dir.read("tlv.mm");
         EXPECT_TRUE(dir.read("tlv.ged").ends_with("0 TRLR\n"));
       }},
      // Three copies of one file: the walk in step over all three.
      {"M",
       "M\nbase\n1\nN\n",
       {"tlv.mrg", "tlv.ged"},
       "Merge complete",
       [](const std::string& screen, const TempDir& dir) {
         // The report holds its head and what was found; the counts are not claimed.
         EXPECT_FALSE(holds(screen, "Merge complete")) << screen;
         EXPECT_TRUE(holds(dir.read("tlv.mrg"), "   Base   = BASE.GED\n")) << dir.read("tlv.mrg");
         EXPECT_FALSE(holds(dir.read("tlv.mrg"), "Counts")) << dir.read("tlv.mrg");
         EXPECT_TRUE(dir.read("tlv.ged").ends_with("0 TRLR\n"));
       }},
      {"N",
       "N\n",
       {"tlv.mm"},
       "Differences are listed",
       [](const std::string& screen, const TempDir& dir) {
         EXPECT_FALSE(holds(screen, "We found the EOF")) << screen;
         EXPECT_TRUE(holds(dir.read("tlv.mm"), "Compare by Reference Number"));
       }},
      {"S",
       "SNOSUCHTEXT\n",
       {},
       "not found",
       [](const std::string& screen, const TempDir&) {
         EXPECT_FALSE(holds(screen, "not found")) << screen;
       }},
      {"V",
       "V\nY\n",
       {"tlv.err"},
       "Screen information is saved",
       [](const std::string& screen, const TempDir& dir) {
         // The findings so far stay in the file; the end of the checks is not claimed.
         EXPECT_FALSE(holds(screen, "Screen information is saved")) << screen;
         EXPECT_TRUE(holds(dir.read("tlv.err"), "Error check of BIG.GED"));
       }},
      {"I",
       "I100000\n",
       {},
       "Birth =",
       [](const std::string& screen, const TempDir&) {
         EXPECT_FALSE(holds(screen, "not found")) << screen;
         EXPECT_FALSE(holds(screen, "Birth =")) << screen;
       }},
      {"F",
       "F1\n",
       {},
       "not found",
       [](const std::string& screen, const TempDir&) {
         EXPECT_FALSE(holds(screen, "not found")) << screen;
         EXPECT_FALSE(holds(screen, "H I1")) << screen;
       }},
      {"L",
       "L\n1\n",
       {"tlv.lst"},
       "Output is in file TLV.LST",
       [](const std::string& screen, const TempDir& dir) {
         // What was listed up to the stop stays in the file.
         EXPECT_TRUE(holds(screen, "Output is in file TLV.LST")) << screen;
         EXPECT_FALSE(holds(screen, "We found the EOF")) << screen;
         EXPECT_TRUE(dir.exists("tlv.lst"));
       }},
      {"R",
       "R\nAnn Lee\n\n\n\nannlee\n",
       {"tlv.rsl"},
       "Output is in file TLV.RSL",
       [](const std::string& screen, const TempDir& dir) {
         // The file is written from the persons counted up to the stop.
         EXPECT_TRUE(holds(screen, "Output is in file TLV.RSL")) << screen;
         EXPECT_TRUE(dir.read("tlv.rsl").starts_with("Ann Lee\n")) << dir.read("tlv.rsl");
       }},
      {"T",
       "T\n1\nN\n",
       {"tlv.ged"},
       "Output is in file TLV.GED",
       [](const std::string& screen, const TempDir& dir) {
         // An unfinished translation is removed.
         EXPECT_FALSE(holds(screen, "Output is in file")) << screen;
         EXPECT_FALSE(dir.exists("tlv.ged"));
       }},
  };
  return rows;
}

// A file whose walks take a good while (the stop key must land in them): many individuals with
// reference numbers and a state in their birth place, none holding the string searched for,
// and one family at the end.
const std::string& largeFile() {
  static const std::string ged = [] {
    constexpr int kIndividuals = 100000;
    std::string text = "0 HEAD\n1 CHAR ANSEL\n";
    text.reserve(static_cast<std::size_t>(kIndividuals) * 110);
    for (int k = 1; k <= kIndividuals; ++k) {
      const std::string n = std::to_string(k);
      text.append("0 @I").append(n).append("@ INDI\n1 NAME Person").append(n);
      text.append(" /Family/\n1 SEX M\n1 BIRT\n2 DATE 12 JAN 1850\n2 PLAC Salem, MA\n1 REFN ");
      text.append(n);
      text.append("\n1 FAMS @F1@\n");
    }
    return text.append("0 @F1@ FAM\n1 HUSB @I1@\n0 TRLR\n");
  }();
  return ged;
}

// The program started on the pair big.ged and copy.ged (the same records) in `dir`, at its
// first command prompt.
void startOnPair(TerminalDriver& program) {
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(program.waitFor("1. Enter path to the newest .GED or ?: "));
  program.type("big\n");
  ASSERT_TRUE(program.waitFor("2. Enter path to the oldest .GED or ?: "));
  program.type("copy\n");
  ASSERT_TRUE(program.waitFor("Enter command: "));
}

void writePair(const TempDir& dir) {
  dir.write("tolven.txt", "");
  dir.write("big.ged", largeFile());
  dir.write("copy.ged", largeFile());
  dir.write("base.ged", largeFile());
}

// Runs each row's walk and stops it with `key`.
void stopEveryWalk(const std::string& key) {
  for (const AbortRow& row : abortRows()) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    writePair(dir);
    TerminalDriver program = startOnTerminal(dir, kShellJob);
    const termios& before = program.initialSettings();
    startOnPair(program);

    const std::size_t from = program.seen();
    program.type(row.command);
    ASSERT_TRUE(program.waitForKeyMode(true)) << program.since(from);
    program.type(key);
    ASSERT_TRUE(program.waitFor("Run interupted")) << program.since(from);
    ASSERT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
    EXPECT_TRUE(program.waitForKeyMode(false, 2000));
    row.afterStop(program.since(from), dir);
    EXPECT_TRUE(dir.read("big.ged") == largeFile() && dir.read("copy.ged") == largeFile());

    program.type("q\n");
    EXPECT_EQ(program.waitForExit(), 0) << program.since(from);
    const termios after = program.settings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
  }
}

TEST(AbortTableTest, EscStopsEveryWalk) {
  stopEveryWalk("\x1b");
}

// Ctrl-C during a command stops it as ESC does.
TEST(AbortTableTest, CtrlCStopsEveryWalk) {
  stopEveryWalk("\x03");
}

// Every output is checked against the open inputs: each output file in turn is made a link to
// file 2, and the command must refuse it and leave file 2 as it was.
TEST(AbortTableTest, OutputThatIsAnInputIsRefused) {
  for (const AbortRow& row : abortRows()) {
    for (const std::string& output : row.outputs) {
      SCOPED_TRACE(std::string(row.name) + ", " + output);
      TempDir dir;
      writePair(dir);
      ASSERT_EQ(::symlink("copy.ged", dir.pathOf(output).c_str()), 0);
      TerminalDriver program = startOnTerminal(dir, kShellJob);
      startOnPair(program);
      const std::size_t from = program.seen();
      program.type(row.command);
      std::string shown = output;
      for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_TRUE(program.waitFor("Error opening file " + shown)) << program.since(from);
      EXPECT_TRUE(program.waitFor("Enter command: ")) << program.since(from);
      EXPECT_FALSE(holds(program.since(from), row.success)) << program.since(from);
      program.type("q\n");
      EXPECT_EQ(program.waitForExit(), 0);
      EXPECT_TRUE(dir.read("copy.ged") == largeFile()) << "file 2 was changed";
    }
  }
}

}  // namespace
}  // namespace tolven::e2e
