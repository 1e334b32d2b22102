// The help-line table: every explanatory text of the program, in blocks, and the list of US
// state codes that field extraction uses.
#pragma once

#include <span>
#include <string_view>

namespace tolven {

class Console;

/// A run of lines of the help-line table, from its first line up to the next line that
/// begins with "!".
enum HelpBlock : int {
  HELP_TWO_FILES,
  HELP_FILE_PREFIX,
  HELP_COMPARE_OUTPUTS,
  HELP_BRANCHES,
  HELP_DATE_FORMAT,
  HELP_DIFFERENT_FILES,
  HELP_IGNORE_REFN,
  HELP_REFN_FORMAT,
  HELP_OVERWRITE_REFN,
  HELP_REFN_START,
  HELP_DESTINATION,
  HELP_MANIPULATE_REFN,
  HELP_MISSING_HELP_FILE,
  HELP_SEARCH_AGAIN,
  HELP_NEWEST_LARGER,
  HELP_NAMETAG,
  HELP_BASE_FILE,
  HELP_MERGE_OUTPUTS,
  HELP_COMMANDS,
  US_STATE_CODES,
};

/// The lines of one block, its closing "!" line excluded.
std::span<const char* const> helpBlockLines(HelpBlock block);

/// Shows a block on the console: from a blank line, in white; a "#" line turns the rest of
/// the block light red and is not shown.
void showHelpBlock(Console& console, HelpBlock block);

}  // namespace tolven
