/*
 * Runs the interactive session: start-up sets up two working files, then a loop reads command
 * lines and hands each to a command through a table of letters. The Session carries everything
 * between the steps: the loop sets the current slot, the command letter and the remaining text,
 * and the small run functions pick from it what their command needs. Start-up has to come first,
 * because it fills the slots and the start clock text that the commands receive. The loop has no
 * exit of its own; a ProgramExit thrown below it becomes the exit code.
 */
#include "shell/shell.h"

#include "base/help.h"
#include "base/open_inputs.h"
#include "base/paths.h"
#include "base/program_exit.h"
#include "base/prompt.h"
#include "base/text.h"
#include "browse/display.h"
#include "browse/search.h"
#include "compare/compare_by_reference.h"
#include "compare/compare_files.h"
#include "lists/listing.h"
#include "lists/surname_list.h"
#include "merge/merge.h"
#include "output/translate.h"
#include "shell/session.h"
#include "shell/working_file.h"
#include "verify/verify.h"

namespace tolven {

namespace {

// The build date as "Mmm dd yyyy", the day always with two digits.
std::string buildDate() {
  std::string date = __DATE__;
  // __DATE__ pads a one-digit day with a blank at index 4, so "Mar  7 2024" becomes "Mar 07 2024".
  if (date.size() > 4 && date[4] == ' ') date[4] = '0';
  return date;
}

void unknownCommand(Session& session) {
  session.console.say("\nDUH . . .   I say 'What?'\n");
  session.showCommandList = true;
}

// Takes slots 0 and 1 whatever file prefix was typed. The letter is already cut off the text, so
// "CX" passes 'X' as the last argument.
void runCompare(Session& s) {
  compareTwoFiles(s.console, s.slot(0), s.slot(1), s.compare, s.destinationStyle, s.startClockText,
                  s.noteLinesRead, charAt(s.commandText, 0));
}

void runCompareByReference(Session& s) {
  compareByReference(s.console, s.slot(0), s.slot(1), s.startClockText, s.noteLinesRead);
}

// Start-up enters files for slots 0 and 1 only, so the merge gets enterBaseFile as a callback and
// decides itself when to call it.
void runMerge(Session& s) {
  mergeReturnedCopy(
      s.console, s.slot(0), s.slot(1), s.slot(2), [&s] { return enterBaseFile(s); },
      s.destinationStyle, s.startClockText, s.noteLinesRead);
}

void runDisplay(Session& s) {
  displayItem(s.console, s.working(), s.commandText, s.noteLinesRead);
}

void runListing(Session& s) {
  listingCommand(s.console, s.working(), s.noteLinesRead, s.destinationStyle);
}

void runSurnameList(Session& s) {
  surnameListCommand(s.console, s.working(), s.noteLinesRead, s.startClockText);
}

void runSearch(Session& s) {
  searchCommand(s.console, s.working(), s.commandText, s.noteLinesRead);
}

// The style is passed by reference: translateFile asks for it only while it is kNoStyle and stores
// the answer, so a later T does not ask again.
void runTranslate(Session& s) {
  translateFile(s.console, s.working(), s.destinationStyle, s.noteLinesRead);
}

void runVerify(Session& s) {
  verifyCommand(s.console, s.working(), s.noteLinesRead, s.startClockText);
}

void toggleNoteLines(Session& s) {
  s.noteLinesRead = !s.noteLinesRead;
}

void showCommands(Session& s) {
  s.showCommandList = true;
}

// One row per command letter of the command list. "D" stands for both I and F, whose letter
// stays in the command text. A row without a command is still to come: its letter gets the
// answer to an unknown command.
struct CommandRow {
  char letter;
  void (*run)(Session&);
  const char* what;
};

// Letters must be upper case here, because commandLoop raises the typed letter before the lookup.
constexpr CommandRow kCommands[] = {
    {'C', runCompare, "Compare two .GED files"},
    {'D', runDisplay, "Display an individual's families (I) or a family (F)"},
    {'L', runListing, "List names, notes, sources or REFN"},
    {'M', runMerge, "Merge a returned copy with the copy you sent"},
    {'N', runCompareByReference, "Compare by Reference number"},
    {'R', runSurnameList, "Create a file for the Roots Surname List (RSL)"},
    {'S', runSearch, "Search for string and display raw .GED record"},
    {'T', runTranslate, "Translate file to a PAF or Brother's Keeper style .GED"},
    {'V', runVerify, "Verify the GEDCOM file and check for branches"},
    {'!', toggleNoteLines, "Toggle the 'Don't read NOTE lines' flag"},
    {'?', showCommands, "Show the command list"},
};

// A letter of '\0', left when only a file prefix was typed, matches no row and so counts as
// unknown.
void dispatch(Session& session) {
  for (const CommandRow& row : kCommands) {
    if (row.letter != session.commandLetter) continue;
    if (row.run == nullptr) break;
    row.run(session);
    return;
  }
  unknownCommand(session);
}

}  // namespace

int runProgram(Console& console) {
  // The working files are this run's: a run that follows (a test's, in one process) starts
  // with none recorded, whatever files later take their places on the disk.
  struct ForgetWorkingFiles {
    // As a destructor this runs on a thrown exit too; being declared before the session, it runs
    // after the session is destroyed.
    ~ForgetWorkingFiles() { clearOpenInputs(); }
  } forget;
  Session session(console);
  try {
    startUp(session);
    commandLoop(session);
  } catch (const ProgramExit& exit) {
    console.flush();
    return exit.code;
  }
}

void startUp(Session& session) {
  Console& console = session.console;
  session.showCommandList = true;
  session.destinationStyle = kNoStyle;

  console.clearScreen();
  console.say<"TOLVEN      - %s  %s\n">(buildDate().c_str(), __TIME__);
  console.say("GEDCOM comparison and verification for genealogists\n");

  session.startTime = console.now();
  session.startClockText = clockText(session.startTime);

  if (!console.findProgramFile("tolven.txt")) showHelpBlock(console, HELP_MISSING_HELP_FILE);
  console.say("\n");

  // The second file is not asked for when the first one fails.
  if (!enterWorkingFile(session, 0) || !enterWorkingFile(session, 1)) endProgram(0);

  // Files of equal size pass without a question.
  if (session.slot(1).fileSize > session.slot(0).fileSize) {
    askWithHelp(console, session.answer, HELP_NEWEST_LARGER, [&] {
      console.say("\nThe second file specified is larger than the first\n");
      console.say("\nDo you wish to continue? (Y/N/?) ");
    });
    if (firstUpper(session.answer) != 'Y') endProgram(0);
  }
}

void commandLoop(Session& session) {
  Console& console = session.console;
  for (;;) {
    if (session.showCommandList) {
      showHelpBlock(console, HELP_COMMANDS);
      console.colour(kYellow);
      console.sayColoured("Use the ESC key to abort any command\n\r");
      session.showCommandList = false;
    }
    if (!session.noteLinesRead) {
      console.colour(kLightRed);
      console.sayColoured("\n\r'NOTE' lines ignored\n\r");
    }
    console.colour(kLightGrey);
    console.sayColoured("\nEnter command: ");

    std::string& line = session.commandText;
    console.ask(line, kAnswerChars, PromptKind::kCommand);
    // This test precedes the prefix handling, so "2q" does not quit: it ends up as the unknown
    // letter 'Q'. An empty line quits as well.
    if (line.empty() || line[0] == 'q' || line[0] == 'Q') endProgram(0);

    // The choice of file lasts for one command: "2V" verifies slot 1, and a plain "V" after it is
    // back on slot 0.
    session.currentSlot = 0;
    if (line.starts_with('1')) line.erase(0, 1);
    if (line.starts_with('2')) {
      session.currentSlot = 1;
      line.erase(0, 1);
    }
    // Only the letter is raised, so that the search text keeps its case: "sSmith" leaves "Smith".
    if (line.starts_with('s') || line.starts_with('S')) {
      line[0] = 'S';
    } else {
      upperCase(line);
    }
    if (line.starts_with('N') && line.size() > 1) {
      showHelpBlock(console, HELP_FILE_PREFIX);
      session.showCommandList = true;
      continue;
    }
    if (line.starts_with('I') || line.starts_with('F')) {
      session.commandLetter = 'D';
    } else {
      session.commandLetter = line.empty() ? '\0' : line[0];
      if (!line.empty()) line.erase(0, 1);
    }

    // Both files are rewound whichever was chosen, since some commands read the two together and
    // an earlier command may have moved either.
    rewindSlot(console, session.slot(0));
    rewindSlot(console, session.slot(1));
    // The listing writes its own lines to the screen: no spinner while it runs.
    console.spinner.hidden = session.commandLetter == 'L';
    dispatch(session);
  }
}

}  // namespace tolven
