// The shell's command table, run in-process on a scripted console: every letter of the command
// list runs its command, in either case and on the file its prefix names; every other
// character is answered as an unknown command and brings the command list back; "!" changes
// what the commands read, "?" only shows the list; a literal "n" before a command gives the
// hint about the file prefix and runs nothing.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/shell.h"
#include "support/screens.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace tolven {
namespace {

using e2e::kCommandList;
using e2e::kDuh;
using e2e::kEnterCommand;
using e2e::kFilePrefixHelp;
using e2e::kNoteLinesIgnored;
using testutil::TempDir;

const char kNewFile[] =
    "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 7\n1 NOTE a secret\n1 FAMS @F1@\n"
    "0 @I2@ INDI\n1 NAME Bo /Lee/\n1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I2@\n1 WIFE @I1@\n0 TRLR\n";
const char kOldFile[] = "0 HEAD\n0 @I1@ INDI\n1 NAME Ann /Lee/\n1 REFN 7\n0 TRLR\n";

// The letters that start a command (in either case), besides "Q" and the prefixes "1" and
// "2". "D" is the display's letter in the table: "DI1" reaches the display as "I1" does.
const std::string kCommandLetters = "CDFILMNRSTV!?";

class CommandTableTest : public ::testing::Test {
 protected:
  // The commands write their files into the current folder: the scratch folder, for the
  // test's time.
  void SetUp() override {
    dir_.write("tolven.txt", "");
    dir_.write("new.ged", kNewFile);
    dir_.write("old.ged", kOldFile);
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(home_); }

  // The screen from the first command prompt on, for `lines` typed there with new.ged and
  // old.ged open; the program ends when the lines run out.
  static std::string screenOf(const std::vector<std::string>& lines) {
    ScriptedConsole console;
    console.setInteractive(false);
    console.typeLine("new");
    console.typeLine("old");
    for (const std::string& line : lines) console.typeLine(line);
    EXPECT_EQ(runProgram(console), 0);
    const std::string& output = console.output();
    const std::size_t prompt = output.find(kEnterCommand);
    if (prompt == std::string::npos) return "<no command prompt in: " + output + ">";
    return output.substr(prompt + kEnterCommand.size());
  }

  TempDir dir_;
  std::filesystem::path home_ = std::filesystem::current_path();
};

TEST_F(CommandTableTest, EachCommandLetterRunsItsCommandInEitherCase) {
  struct Row {
    const char* typed;
    std::string opening;  // what the command shows first
  };
  const Row rows[] = {
      {"C", "\nCompare two GEDCOM files\n\nDestination Database Types\n"},
      {"I1", "   Finding the individual\n   Locating family F1\n"},
      {"F1", "   Locating family F1\n   Filling in individuals\nNEW.GED\n"},
      // The display's own letter in the table: typed, it reaches the display too.
      {"DI1", "   Finding the individual\n   Locating family F1\n"},
      {"L", "\nListing types available:\n"},
      {"M",
       "\nMerge a returned copy with the copy you sent\nPath of the copy you sent out (base): "},
      {"N", "\nCompare by reference number\n7 - I1 "},
      {"R", "Create a file for submission to the Roots Surname List\n"},
      {"SAnn", "\n0 @I1@ INDI                              NEW.GED\n"},
      {"T", "\nTranslate NEW.GED to a new TLV.GED file\n"},
      {"V", "\nDo the last 4 digits of the date signify the year? (Y/N/?) "},
      {"!", kNoteLinesIgnored + kEnterCommand},
      {"?", kCommandList + kEnterCommand},
  };
  for (const Row& row : rows) {
    std::string lower = row.typed;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    for (const std::string& typed : {std::string(row.typed), lower}) {
      SCOPED_TRACE(typed);
      const std::string screen = screenOf({typed});
      EXPECT_TRUE(screen.starts_with(row.opening)) << screen;
    }
  }
}

TEST_F(CommandTableTest, ThePrefixChoosesTheFileTheCommandWorksOn) {
  struct Case {
    const char* typed;
    std::string opening;
  };
  const Case cases[] = {
      {"1T", "\nTranslate NEW.GED to a new TLV.GED file\n"},
      {"2T", "\nTranslate OLD.GED to a new TLV.GED file\n"},
      {"2SAnn", "\n0 @I1@ INDI                              OLD.GED\n"},
      {"12sAnn", "\n0 @I1@ INDI                              OLD.GED\n"},
      {"2F1", "   Locating family F1\n@F1@ - not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string screen = screenOf({c.typed});
    EXPECT_TRUE(screen.starts_with(c.opening)) << screen;
  }
}

TEST_F(CommandTableTest, EveryOtherCharacterIsAnUnknownCommand) {
  for (int c = ' '; c <= '~'; ++c) {
    const char letter = static_cast<char>(c);
    if (letter == 'Q' || letter == 'q' ||
        kCommandLetters.find(static_cast<char>(std::toupper(c))) != std::string::npos)
      continue;
    // With an argument after it, and alone ("1" and "2" alone are a prefix and no letter;
    // "11" and "21" a prefix and the letter "1").
    for (const std::string& typed : {std::string(1, letter) + "1", std::string(1, letter)}) {
      SCOPED_TRACE("\"" + typed + "\"");
      EXPECT_EQ(screenOf({typed}), kDuh + kCommandList + kEnterCommand);
    }
  }
}

// "!" switches the reading of NOTE lines off and on again for the commands that follow; "?"
// shows the list and changes nothing else.
TEST_F(CommandTableTest, BangTogglesWhatTheCommandsReadAndQuestionMarkOnlyShowsTheList) {
  const std::string found =
      "\n0 @I1@ INDI                              NEW.GED\n\r"
      "1 NAME Ann /Lee/\n\r1 REFN 7\n\r1 NOTE a secret\n\r1 FAMS @F1@\n\r";
  EXPECT_EQ(screenOf({"Ssecret", "n", "?", "Ssecret", "n"}),
            found + e2e::kSearchAgain + kEnterCommand + kCommandList + kEnterCommand + found +
                e2e::kSearchAgain + kEnterCommand);
  EXPECT_EQ(screenOf({"!", "Ssecret", "!", "Ssecret", "n"}),
            kNoteLinesIgnored + kEnterCommand + "\nsecret - not found\n" + kNoteLinesIgnored +
                kEnterCommand + kEnterCommand + found + e2e::kSearchAgain + kEnterCommand);
}

// A literal "n" typed before any command letter, in either case and after a "1" or "2", gives
// the hint and runs nothing; "N" alone is the compare by reference number.
TEST_F(CommandTableTest, ALiteralNBeforeACommandOnlyGivesThePrefixHint) {
  for (const char letter : kCommandLetters) {
    for (const char* prefix : {"n", "N", "1n", "2N"}) {
      const std::string typed = prefix + std::string(1, letter) + "1";
      SCOPED_TRACE(typed);
      EXPECT_EQ(screenOf({typed}), kFilePrefixHelp + kCommandList + kEnterCommand);
    }
  }
  EXPECT_FALSE(std::filesystem::exists("tlv.mm")) << "N ran";
  for (const char* typed : {"N", "n", "1N"}) {
    SCOPED_TRACE(typed);
    EXPECT_TRUE(screenOf({typed}).starts_with("\nCompare by reference number\n")) << typed;
  }
}

}  // namespace
}  // namespace tolven
