#include "shell/shell.h"

#include "browse/search.h"
#include "compare/compare_by_reference.h"
#include "compare/compare_files.h"
#include "shell/help.h"
#include "shell/session.h"
#include "shell/working_file.h"

namespace tolven {

namespace {

// The build date as "Mmm dd yyyy", the day always with two digits.
std::string buildDate() {
  std::string date = __DATE__;
  if (date.size() > 4 && date[4] == ' ') date[4] = '0';
  return date;
}

void unknownCommand(Session& session) {
  session.say("\nDUH . . .   I say 'What?'\n");
  session.showCommandList = true;
}

void dispatch(Session& session) {
  switch (session.commandLetter) {
    case 'C':
      compareTwoFiles(session, charAt(session.commandText, 0));
      break;
    case 'N':
      compareByReference(session);
      break;
    case 'S':
      searchCommand(session);
      break;
    case '!':
      session.noteLinesRead = !session.noteLinesRead;
      break;
    case '?':
      session.showCommandList = true;
      break;
    default:
      unknownCommand(session);
      break;
  }
}

}  // namespace

int runProgram(Platform& platform) {
  Session session(platform);
  try {
    startUp(session);
    commandLoop(session);
  } catch (const ProgramExit& exit) {
    platform.flush();
    return exit.code;
  }
}

void startUp(Session& session) {
  session.showCommandList = true;
  session.slot(0).recordId.clear();
  session.slot(1).recordId.clear();
  session.destinationStyle = 0;

  session.platform.clearScreen();
  session.say("TOLVEN      - %s  %s\n", buildDate().c_str(), __TIME__);
  session.say("GEDCOM comparison and verification for genealogists\n");

  session.startTime = session.platform.now();
  session.startClockText = clockText(session.startTime);

  if (!session.platform.findOnPath("tolven.txt")) showHelpBlock(session, HELP_MISSING_HELP_FILE);
  session.say("\n");

  if (!enterWorkingFile(session, 0) || !enterWorkingFile(session, 1)) endProgram(0);

  if (session.slot(1).fileSize > session.slot(0).fileSize) {
    for (;;) {
      session.say("\nThe second file specified is larger than the first\n");
      session.say("\nDo you wish to continue? (Y/N/?) ");
      session.ask(session.answer);
      if (beginsWith(session.answer, "?")) {
        showHelpBlock(session, HELP_NEWEST_LARGER);
        continue;
      }
      if (firstUpper(session.answer) != 'Y') endProgram(0);
      break;
    }
  }

  for (int k = 0; k < 3; ++k) allocateRecordBuffer(session.slot(k));
}

void commandLoop(Session& session) {
  for (;;) {
    if (session.showCommandList) {
      showHelpBlock(session, HELP_COMMANDS);
      session.colour(kYellow);
      session.sayColoured("Use the ESC key to abort any command\n\r");
      session.showCommandList = false;
    }
    if (!session.noteLinesRead) {
      session.colour(kLightRed);
      session.sayColoured("\n\r'NOTE' lines ignored\n\r");
    }
    session.colour(kLightGrey);
    session.sayColoured("\nEnter command: ");

    std::string& line = session.commandText;
    session.ask(line);
    if (line.empty() || line[0] == 'q' || line[0] == 'Q') endProgram(0);

    session.currentSlot = 0;
    if (beginsWith(line, "1")) line.erase(0, 1);
    if (beginsWith(line, "2")) {
      session.currentSlot = 1;
      line.erase(0, 1);
    }
    if (beginsWith(line, "s") || beginsWith(line, "S")) {
      line[0] = 'S';
    } else {
      upperCase(line);
    }
    if (beginsWith(line, "N") && line.size() > 1) {
      showHelpBlock(session, HELP_FILE_PREFIX);
      session.showCommandList = true;
      continue;
    }
    if (beginsWith(line, "I") || beginsWith(line, "F")) {
      session.commandLetter = 'D';
    } else {
      session.commandLetter = line.empty() ? '\0' : line[0];
      if (!line.empty()) line.erase(0, 1);
    }

    rewindSlot(session, session.slot(0));
    rewindSlot(session, session.slot(1));
    dispatch(session);
  }
}

}  // namespace tolven
