/*
 * Keeps the program's explanatory texts in one flat, read-only table and finds a block by counting
 * closing marks, with no stored offsets. A block's enumerator value is the number of "!" lines
 * that stand before it, so the enum in the header and the table must keep the same order. A lookup
 * walks from the top of the table to the block, then on to its closing mark, and hands out a view
 * of the lines between. The display function takes its lines from that same lookup and adds the
 * colours. Nothing here changes after start-up, so calls may come in any order.
 */
#include "base/help.h"

#include <array>

#include "base/console.h"

namespace tolven {

namespace {

// A block ends at a line beginning "!"; a line beginning "#" turns the rest of its block red;
// a line that ends in "\n" is followed on screen by an empty line.
constexpr std::array<const char*, 151> kHelpLines = {
    // HELP_TWO_FILES
    "TOLVEN requires the path names of two GEDCOM files to do a comparison.",
    "If you are not planning on doing a comparison, the second file name can",
    "be identical to the first file (just hit enter on the second question).",
    "The 'newest' file is always the largest file.\n",
    "!",
    // HELP_FILE_PREFIX
    "#",
    "The 'n' in the command is an optional field of either a 1 or 2 that",
    "specifies which GED file to use.  The default is '1' if the file is not",
    "specified. (i.e newest and largest file)",
    "!",
    // HELP_COMPARE_OUTPUTS
    "Mis-compares are listed in file     TLV.MM",
    "New people & families are in file   TLV.GED",
    "!",
    // HELP_BRANCHES
    "Checking the tree for free floating branches",
    "Patience please - this takes several passes to complete.",
    "!",
    // HELP_DATE_FORMAT
    "The dates in a GEDCOM file can be in many different formats.  For the date",
    "part of the verify to function correctly the last 4 digits of the date must",
    "be the year.   e.g.  12 DEC 1925,   December 12, 1925,   12-12-1925",
    "If the years are like 1779/80 1780 will be used for the checking.\n",
    "If the date is not in this format the date checking is bypassed.",
    "!",
    // HELP_DIFFERENT_FILES
    "This comparison function requires the path names of TWO different files.",
    "Please restart the program and enter the 2 different file names.",
    "!",
    // HELP_IGNORE_REFN
    "Sometimes the received GEDCOM file has had all the REFN lines changed.",
    "This means that every entry will be a miscompare.  Answering 'Y' to this",
    "question causes the comparison to treat the REFN lines as if they do not",
    "exist.  The TLV.MM file will now only contain the actual differences.",
    "!",
    // HELP_REFN_FORMAT
    "The reference numbers will be created in this format:  XXX-nnnn\n",
    "Where XXX is a from 1 to 5 letter combination of your choosing and the",
    "'nnnn' are computer generated characters between 0 and Z.  This is enough",
    "for over a million numbers.\n",
    "To start the numbers at some sequence enter the full number required.",
    "For example:   KPL-8B00\n",
    "To erase the REFN lines completely, enter a space ' '.",
    "!",
    // HELP_OVERWRITE_REFN
    "It is possible to write a complete set of new reference numbers",
    "or to preserve any reference numbers that are already on the file.",
    "!",
    // HELP_REFN_START
    "When entering a starting reference number there must be 4 alpha-numeric",
    "claracters to the RIGHT of the '-'",
    "!",
    // HELP_DESTINATION
    "Enter the style of GEDCOM output required.  While the major software",
    "packages support the GEDCOM standard they all have their little quirks.\n",
    "  1. PAF does not have Source fields for dates or Occupation fields.",
    "     These will be changed to NOTE lines in all .GED output if a 1 is entered.\n",
    "  2. Brother's Keeper needs a title to end in a period, especially if the",
    "     title will follow the name.  This avoids getting several people with",
    "     the last name of Deacon or Captain.  If a 2 is entered the TITL lines",
    "     in the .GED outputs will end in periods.",
    "!",
    // HELP_MANIPULATE_REFN
    "While translating the file the reference numbers can be changed, added to",
    "or eliminated completely.  Answering Yes allows you to manipulate these",
    "lines.",
    "!",
    // HELP_MISSING_HELP_FILE
    "#",
    "This program should be delivered with the help instructions in a file named",
    "TOLVEN.TXT.  We could not locate this file in any of your PATH directories.",
    "A copy comes with every TOLVEN distribution, beside the program itself.\n",
    "!",
    // HELP_SEARCH_AGAIN
    "At this point we can:",
    "   Y - Display the next occurance of the string",
    "   + - Display the next GEDCOM item",
    "   S - Start a new search from the top of this file   e.g. si789",
    "   N - Exit the search display routine",
    "!",
    // HELP_NEWEST_LARGER
    "In most cases the newest file used in the comparison will be larger than",
    "the older file.  This is to be expected since new people will have been",
    "added to the database.  If you get these files crossed at this point",
    "the output of the comparison will be GAR-BAGE!!!",
    "!",
    // HELP_NAMETAG
    "The names in the RSL are cross-referenced to the submitter's list by a short",
    "(less than 8 characters) 'nametag' of your choosing.  If the nametag is",
    "already in use a new one will be assigned.\n",
    "!",
    // HELP_BASE_FILE
    "The merge needs a third file: the copy of your database that you sent out",
    "(the base).  The copy that came back and your newest copy are both compared",
    "with it, so that their changes are told apart from yours.",
    "An empty answer returns to the command prompt.\n",
    "!",
    // HELP_MERGE_OUTPUTS
    "The merge report is in file         TLV.MRG",
    "Their new people & families are in  TLV.GED",
    "!",
    // HELP_COMMANDS
    "Commands Available:",
    "   C    - Compare two .GED files",
    "  nIxxx - Display an individual's 'Child of' & 'Spouse of' families",
    "  nFxxx - Display a family",
    "  nL    - List names, notes, sources or REFN",
    "   N    - Compare by Reference number",
    "   M    - Merge a returned copy with the copy you sent",
    "  nR    - Create a file for the Roots Surname List (RSL)",
    "  nSxxx - Search for string and display raw .GED record",
    "  nT    - Translate file to a PAF or Brother's Keeper style .GED",
    "  nV    - Verify the GEDCOM file and check for branches",
    "   !    - Toggle the 'Don't read NOTE lines' flag",
    "   Q    - Quit\n",
    "!",
    // US_STATE_CODES
    "AL",
    "AK",
    "AZ",
    "AR",
    "CA",
    "CO",
    "CT",
    "DE",
    "DC",
    "FL",
    "GA",
    "HI",
    "ID",
    "IL",
    "IN",
    "IA",
    "KS",
    "KY",
    "LA",
    "ME",
    "MD",
    "MA",
    "MI",
    "MN",
    "MS",
    "MO",
    "MT",
    "NE",
    "NV",
    "NH",
    "NJ",
    "NM",
    "NY",
    "NC",
    "ND",
    "OH",
    "OK",
    "OR",
    "PA",
    "RI",
    "SC",
    "SD",
    "TN",
    "TX",
    "UT",
    "VT",
    "VA",
    "WA",
    "WI",
    "WV",
    "WY",
    "!",
};

// Where each block begins: the line after the (block)-th closing "!".
std::size_t blockStart(HelpBlock block) {
  std::size_t k = 0;
  // HELP_TWO_FILES has the value 0, so the loop does not run and the block starts at index 0. For
  // HELP_COMPARE_OUTPUTS, value 2, the marks at indices 4 and 9 are counted and the result is 10.
  // The loop is bounded by the count of marks alone, not by the table's size, so `block` must be
  // one of the enumerators.
  for (int seen = 0; seen < block; ++k) {
    // Only the first character is tested. The line about the "!" command in HELP_COMMANDS
    // therefore begins with blanks; moved to the left margin, it would close its block early and
    // shift each block after it by one.
    if (kHelpLines[k][0] == '!') ++seen;
  }
  // The step to the next line still runs after the last mark is counted, so `k` is already past
  // that "!" and needs no adjustment.
  return k;
}

}  // namespace

// The span points into the constant table, which lasts for the whole run: a caller may keep it and
// must not free it. A leading "#" line is part of the result, so a caller that prints the lines
// itself has to deal with it.
std::span<const char* const> helpBlockLines(HelpBlock block) {
  const std::size_t start = blockStart(block);
  // The scan has no other stop than a "!" line, so the table's last entry must remain one. For
  // US_STATE_CODES it goes from index 99 to the final "!" at 150, which gives the 51 codes.
  std::size_t end = start;
  while (kHelpLines[end][0] != '!') ++end;
  // `end` is the index of the "!" itself, so the difference leaves the mark out. A block with
  // nothing before its mark would give an empty span.
  return std::span<const char* const>(kHelpLines).subspan(start, end - start);
}

void showHelpBlock(Console& console, HelpBlock block) {
  console.colour(kWhite);
  console.say("\n");
  // Lines are shown in table order, and the colour set before the loop holds until a "#" line
  // changes it.
  for (const char* line : helpBlockLines(block)) {
    if (line[0] == '#') {
      // Nothing in the loop goes back to white, which is why the red lasts to the end of the
      // block. A "#" placed further down would leave the lines above it white.
      console.colour(kLightRed);
      continue;
    }
    // The line is passed as an argument because a format has to be known at compile time. A table
    // line with its own "\n" thus sends two line ends, and the second makes the empty line.
    console.sayColoured<"%s\r\n">(line);
  }
  // Reached for every block, red or white, so the text that follows does not inherit the block's
  // colour.
  console.colour(kLightGrey);
}

}  // namespace tolven
