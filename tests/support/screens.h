// The texts that the program prints, byte for byte as they reach a pipe (no colour escapes):
// help lines end in "\r\n", and the coloured messages carry their own "\r".
#pragma once

#include <string>
#include <vector>

namespace tolven::e2e {

/// The line under the banner.
inline const std::string kCredit = "GEDCOM comparison and verification for genealogists\n";

inline const std::string kMissingHelpFile =
    "\n"
    "This program should be delivered with the help instructions in a file named\r\n"
    "TOLVEN.TXT.  We could not locate this file in any of your PATH directories.\r\n"
    "A copy comes with every TOLVEN distribution, beside the program itself.\n\r\n";

inline const std::string kAskNewest = "1. Enter path to the newest .GED or ?: ";
inline const std::string kAskOldest = "2. Enter path to the oldest .GED or ?: ";

inline const std::string kTwoFilesHelp =
    "\n"
    "TOLVEN requires the path names of two GEDCOM files to do a comparison.\r\n"
    "If you are not planning on doing a comparison, the second file name can\r\n"
    "be identical to the first file (just hit enter on the second question).\r\n"
    "The 'newest' file is always the largest file.\n\r\n";

inline const std::string kNoIndividuals =
    "End-of-file encountered while searching for '0 @I'\n"
    "This is probably not a GEDCOM file\n";

inline const std::string kLargerWarning =
    "\nThe second file specified is larger than the first\n"
    "\nDo you wish to continue? (Y/N/?) ";

inline const std::string kNewestLargerHelp =
    "\n"
    "In most cases the newest file used in the comparison will be larger than\r\n"
    "the older file.  This is to be expected since new people will have been\r\n"
    "added to the database.  If you get these files crossed at this point\r\n"
    "the output of the comparison will be GAR-BAGE!!!\r\n";

/// The command list with the ESC hint under it.
inline const std::string kCommandList =
    "\n"
    "Commands Available:\r\n"
    "   C    - Compare two .GED files\r\n"
    "  nIxxx - Display an individual's 'Child of' & 'Spouse of' families\r\n"
    "  nFxxx - Display a family\r\n"
    "  nL    - List names, notes, sources or REFN\r\n"
    "   N    - Compare by Reference number\r\n"
    "   M    - Merge a returned copy with the copy you sent\r\n"
    "  nR    - Create a file for the Roots Surname List (RSL)\r\n"
    "  nSxxx - Search for string and display raw .GED record\r\n"
    "  nT    - Translate file to a PAF or Brother's Keeper style .GED\r\n"
    "  nV    - Verify the GEDCOM file and check for branches\r\n"
    "   !    - Toggle the 'Don't read NOTE lines' flag\r\n"
    "   Q    - Quit\n\r\n"
    "Use the ESC key to abort any command\n\r";

inline const std::string kFilePrefixHelp =
    "\n"
    "The 'n' in the command is an optional field of either a 1 or 2 that\r\n"
    "specifies which GED file to use.  The default is '1' if the file is not\r\n"
    "specified. (i.e newest and largest file)\r\n";

inline const std::string kEnterCommand = "\nEnter command: ";
inline const std::string kNoteLinesIgnored = "\n\r'NOTE' lines ignored\n\r";
inline const std::string kDuh = "\nDUH . . .   I say 'What?'\n";

/// What a run prints from the credit line to the first command prompt when the manual is in
/// reach and both paths are answered at the first try.
inline const std::string kReady =
    kCredit + "\n" + kAskNewest + kAskOldest + kCommandList + kEnterCommand;

// The search command.
inline const std::string kSearchAgain = "\n\rSearch again? (y/+/s/n/?): ";
inline const std::string kContinuePage = "\nContinue (Y/N/Q) ";
inline const std::string kNothingToSearch = "We must have something to search for\n";
inline const std::string kSearchAgainHelp =
    "\n"
    "At this point we can:\r\n"
    "   Y - Display the next occurance of the string\r\n"
    "   + - Display the next GEDCOM item\r\n"
    "   S - Start a new search from the top of this file   e.g. si789\r\n"
    "   N - Exit the search display routine\r\n";

/// A record as the search shows it: the level-0 line in 40 columns with the file's name beside
/// it, then the other lines.
inline std::string recordScreen(const std::vector<std::string>& lines, const std::string& file) {
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k == 0) {
      text += lines[0] + std::string(lines[0].size() < 40 ? 40 - lines[0].size() : 0, ' ') + " " +
              file + "\n\r";
    } else {
      text += lines[k] + "\n\r";
    }
  }
  return text;
}

}  // namespace tolven::e2e
