// Sessions of the real program on a pair of small GEDCOM files, for the commands that work on
// both files (C and N), and the texts that those commands print.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <regex>
#include <string>
#include <string_view>

#include "support/run_binary.h"
#include "support/screens.h"

namespace tolven::e2e {

/// One record: its lines, each followed by a line end.
inline std::string record(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

/// The short header of gedFile, which C and T copy to the top of "tlv.ged".
inline const std::string kGedHead = "0 HEAD\n1 CHAR ASCII\n";

/// A GEDCOM file: a short header, the records, the trailer.
inline std::string gedFile(std::initializer_list<std::string> records) {
  std::string text = kGedHead;
  for (const std::string& r : records) text += r;
  return text + "0 TRLR\n";
}

/// `text` padded with blanks to `width` characters (never cut).
inline std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

/// Runs the program on `newGed` (typed as "new.ged") and `oldGed` ("old.ged") in `dir`, with
/// the manual in reach, answers the size question with "y" when it comes, types `commands`
/// and quits.
inline RunResult runOnPair(const TempDir& dir, const std::string& newGed, const std::string& oldGed,
                           const std::string& commands) {
  dir.write("tolven.txt", "manual\n");
  dir.write("new.ged", newGed);
  dir.write("old.ged", oldGed);
  std::string input = "new.ged\nold.ged\n";
  if (oldGed.size() > newGed.size()) input += "y\n";
  input += commands + "q\n";
  RunResult result = runTolven(dir, input);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  return result;
}

inline const std::string& kCommandPrompt = kEnterCommand;

/// What the first command printed: the text after the first command prompt up to the next one
/// (or to the end of the output).
inline std::string firstCommandScreen(const std::string& output) {
  return textBetween(output, kCommandPrompt);
}

/// Checks the first line of a "tlv.mm", the start-up clock ("Www Mmm dd hh:mm:ss yyyy"), and
/// returns what follows it; a missing or malformed clock line gives a text that names it.
inline std::string afterClockLine(const std::string& report) {
  return afterFirstLine(
      report, "[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}", "clock");
}

// The C command's screens.

/// Typed at the command prompt: the command, the destination style and the REFN answer.
inline std::string compareCommand(const std::string& style = "1", const std::string& refn = "N",
                                  const std::string& command = "C") {
  return command + "\n" + style + "\n" + refn + "\n";
}

inline const std::string kCompareQuestions =
    "\nCompare two GEDCOM files\n"
    "\nDestination Database Types\n"
    "   1. PAF\n"
    "   2. Brother's Keeper\n"
    "\nDESTINATION type  (1/2/?): "
    "Do you want to ignore the REFN lines? (Y/N/?) \n";

inline const std::string kFindingNumbers = "   Finding new individual & family numbers\n";

inline const std::string kComparisonComplete =
    "   Comparison complete\n"
    "\n"
    "Mis-compares are listed in file     TLV.MM\r\n"
    "New people & families are in file   TLV.GED\r\n";

inline const std::string kDifferentFilesHelp =
    "\n"
    "This comparison function requires the path names of TWO different files.\r\n"
    "Please restart the program and enter the 2 different file names.\r\n";

/// The scan of file 2 for the first new numbers, as the screen shows it when it succeeds.
inline std::string numbersFound(const std::string& firstIndividual,
                                const std::string& firstFamily) {
  return kFindingNumbers + "   New individuals start at I" + firstIndividual +
         "\n   New families    start at F" + firstFamily + "\n";
}

/// The whole screen of a C command that found the numbers itself and ran to its end.
inline std::string compareScreen(const std::string& firstIndividual,
                                 const std::string& firstFamily) {
  return kCompareQuestions + numbersFound(firstIndividual, firstFamily) +
         "   Starting the comparison\n" + kComparisonComplete;
}

/// The last `n` characters of `text` (all of it when it is shorter).
inline std::string lastChars(const std::string& text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

/// The second line of "tlv.mm" and the empty line under it.
inline std::string reportHead(const std::string& firstIndividual, const std::string& firstFamily) {
  return "   New Individuals = I" + firstIndividual + "   New Families = F" + firstFamily + "\n\n";
}

}  // namespace tolven::e2e
