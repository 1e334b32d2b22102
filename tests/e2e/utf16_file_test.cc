// UTF-16 files (the character set UNICODE of GEDCOM) given to the real program: they are read
// as the UTF-8 text they hold, so that every command gives on a UTF-16 copy, of either byte
// order, with a byte order mark or without one, what it gives on the UTF-8 form: the same
// screens and the same output files, in UTF-8.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "support/command_scripts.h"
#include "support/run_binary.h"
#include "support/screens.h"
#include "support/two_files.h"
#include "support/utf16_text.h"

namespace tolven::e2e {
namespace {

using testutil::utf16Of;

struct Copy {
  const char* name;
  bool bigEndian;
  bool byteOrderMark;
};
constexpr Copy kCopies[] = {
    {"little-endian with a byte order mark", false, true},
    {"big-endian with a byte order mark", true, true},
    {"little-endian without a byte order mark", false, false},
    {"big-endian without a byte order mark", true, false},
};

std::string copyOf(const std::string& utf8, const Copy& copy) {
  return utf16Of(utf8, copy.bigEndian, copy.byteOrderMark);
}

// An example file of the source tree with letters beyond ASCII in its names, places and notes
// (two, three and four bytes of UTF-8).
std::string example(const std::string& name) {
  std::ifstream in(std::string(TOLVEN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty()) << name;
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"Vaxjo", "V\xC3\xA4xj\xC3\xB6"},
           {"/Brandt/", "/Br\xC3\xA4ndt/"},
           {"Ireland", "\xC3\x89ire \xE2\x98\x98"},
           {"notebook", "notebook \xF0\x9F\x93\x96"},
       }) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      at += to.size();
    }
  }
  return text;
}

// What a run printed and wrote, with the clock lines masked.
struct Outcome {
  int exitCode;
  std::string screen;
  std::vector<std::pair<std::string, std::string>> files;
  bool operator==(const Outcome&) const = default;
};

std::string masked(const std::string& text) {
  static const std::regex clock(
      "[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
  return std::regex_replace(text, clock, "CLOCK");
}

Outcome runScript(const testutil::CommandScript& script, const std::string& file1,
                  const std::string& file2) {
  TempDir dir;
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", file1);
  std::string typed = "new.ged\n";
  if (script.second == testutil::SecondFile::kSame) {
    typed += "\n";
  } else {
    dir.write("old.ged", file2);
    typed += "old.ged\n";
    if (file2.size() > file1.size()) typed += "y\n";
  }
  if (script.second == testutil::SecondFile::kCopyAndBase) dir.write("c.ged", file1);
  for (const std::string& line : script.lines) typed += line + "\n";
  const RunResult run = runTolven(dir, typed);
  EXPECT_FALSE(run.timedOut) << script.name;
  Outcome outcome{run.exitCode, masked(run.output), {}};
  for (const char* name : {"tlv.mm", "tlv.ged", "tlv.err", "tlv.lst", "tlv.rsl", "tlv.mrg"}) {
    if (dir.exists(name)) outcome.files.emplace_back(name, masked(dir.read(name)));
  }
  return outcome;
}

TEST(Utf16FileTest, EveryCommandGivesWhatItGivesOnTheUtf8Form) {
  const std::string newer = example("new.ged");
  const std::string older = example("old.ged");
  for (const testutil::CommandScript& script : testutil::commandScripts()) {
    const std::string& other = script.second == testutil::SecondFile::kOther ? older : newer;
    Outcome expected = runScript(script, newer, other);
    ASSERT_EQ(expected.exitCode, 0) << script.name;
    for (auto& [name, bytes] : expected.files) {
      if (name == "tlv.ged") bytes = testutil::withUtf8Charset(bytes);
    }
    for (const Copy& copy : {kCopies[0], kCopies[3]}) {
      EXPECT_TRUE(runScript(script, copyOf(newer, copy), copyOf(other, copy)) == expected)
          << script.name << ", " << copy.name;
    }
  }
}

// A family whose names and notes hold letters beyond ASCII.
std::string family(const std::string& extra = "") {
  return gedFile({
      record({"0 @I1@ INDI", "1 NAME Zo\xC3\xAB /M\xC3\xBCller/", "1 SEX F", "1 FAMS @F1@"}),
      record({"0 @I2@ INDI", "1 NAME J\xC3\xBCrgen /M\xC3\xBCller/", "1 SEX M", "1 FAMS @F1@",
              "1 NOTE \xE2\x82\xAC 5, \xF0\x9D\x84\x9E"}),
      extra,
      record({"0 @F1@ FAM", "1 HUSB @I2@", "1 WIFE @I1@"}),
  });
}

TEST(Utf16FileTest, CompareAgainstTheUtf8FormFindsNothing) {
  const std::string utf8 = family();
  for (const Copy& copy : kCopies) {
    SCOPED_TRACE(copy.name);
    for (bool utf16First : {true, false}) {
      TempDir dir;
      const RunResult run = utf16First ? runOnPair(dir, copyOf(utf8, copy), utf8, compareCommand())
                                       : runOnPair(dir, utf8, copyOf(utf8, copy), compareCommand());
      EXPECT_EQ(firstCommandScreen(afterBanner(run.output)), compareScreen("3", "2"));
      EXPECT_EQ(afterClockLine(dir.read("tlv.mm")), reportHead("3", "2"));
      // The header of file 1, whose CHAR line says UTF-8 when it was read as UTF-16.
      EXPECT_EQ(dir.read("tlv.ged"),
                utf16First ? "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n" : kGedHead + "0 TRLR\n");
    }
  }
}

TEST(Utf16FileTest, NewRecordsAreWrittenInUtf8) {
  const std::string added =
      record({"0 @I3@ INDI", "1 NAME \xC3\x85sa /\xE5\xB1\xB1\xE7\x94\xB0/", "1 SEX F"});
  for (const Copy& copy : kCopies) {
    SCOPED_TRACE(copy.name);
    TempDir dir;
    const RunResult run = runOnPair(dir, copyOf(family(added), copy), family(), compareCommand());
    EXPECT_EQ(firstCommandScreen(afterBanner(run.output)), compareScreen("3", "2"));
    EXPECT_EQ(dir.read("tlv.ged"), "0 HEAD\n1 CHAR UTF-8\n" + added + "0 TRLR\n");
  }
}

TEST(Utf16FileTest, SearchFindsANameWithLettersBeyondAscii) {
  for (const Copy& copy : kCopies) {
    SCOPED_TRACE(copy.name);
    TempDir dir;
    dir.write("tolven.txt", "manual\n");
    dir.write("unicode.ged", copyOf(family(), copy));
    const RunResult run = runTolven(dir, "unicode\n\nSJ\xC3\xBCrgen\nn\nq\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.output.find(
                  recordScreen({"0 @I2@ INDI", "1 NAME J\xC3\xBCrgen /M\xC3\xBCller/", "1 SEX M",
                                "1 FAMS @F1@", "1 NOTE \xE2\x82\xAC 5, \xF0\x9D\x84\x9E"},
                               "UNICODE.GED") +
                  kSearchAgain),
              std::string::npos)
        << run.output;
  }
}

// A file with an odd count of bytes: its last byte is passed over, and the user told so once,
// however many walks reach the end: when the file is chosen, for a small file (whose end the
// conversion meets at once), or at the end of the first walk that reaches the end of a file
// larger than the reader's buffer.
TEST(Utf16FileTest, AnOddByteAtTheEndIsToldOnce) {
  std::string many;
  for (int n = 3; n < 150000; ++n) many += record({"0 @I" + std::to_string(n) + "@ INDI"});
  const std::string told = "File NEW.GED ends inside a character: its last byte is passed over\n";
  for (const bool large : {false, true}) {
    const std::string utf8 = family(large ? many : "");
    for (const Copy& copy : kCopies) {
      SCOPED_TRACE(testing::Message() << copy.name << (large ? ", large" : ", small"));
      TempDir dir;
      const RunResult run = runOnPair(dir, copyOf(utf8, copy) + "\x0A", utf8,
                                      "SM\xC3\xBCller\nn\n" + compareCommand());
      const std::size_t at = run.output.find(told);
      EXPECT_NE(at, std::string::npos) << run.output;
      EXPECT_EQ(run.output.find(told, at + 1), std::string::npos) << run.output;
      if (large) {
        EXPECT_GT(at, run.output.find("Starting the comparison"));
        EXPECT_NE(run.output.find(kComparisonComplete, at), std::string::npos) << run.output;
      } else {
        EXPECT_LT(at, run.output.find(kAskOldest));
        EXPECT_NE(run.output.find(compareScreen("3", "2")), std::string::npos) << run.output;
      }
      EXPECT_EQ(dir.read("tlv.ged"), "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n");
    }
  }
}

}  // namespace
}  // namespace tolven::e2e
