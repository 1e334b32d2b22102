#include "browse/search.h"

#include "engine/loader.h"
#include "shell/abort.h"
#include "shell/help.h"
#include "shell/session.h"

namespace tolven {

namespace {

constexpr int kFirstPageLines = 22;
constexpr std::size_t kShownWidth = 78;

enum class Shown { kDone, kQuit };

bool recordMatches(const GedFileSlot& slot, const std::string& target) {
  const std::size_t limit = std::min<std::size_t>(kMaxRecordLines, slot.cells.cells.size());
  for (std::size_t k = 0; k < limit && !slot.cells[k].empty(); ++k) {
    if (contains(slot.cells[k], target)) return true;
  }
  return false;
}

// Shows the loaded record page by page: lines of 80 characters or more cut to 78 and "$", the
// lines that hold the string in yellow, the file's name beside the level-0 line.
Shown showRecord(Session& session, const GedFileSlot& slot, const std::string& target) {
  int pageLines = 0;
  std::string shown;
  const std::size_t limit = std::min<std::size_t>(kMaxRecordLines, slot.cells.cells.size());
  for (std::size_t k = 0; k < limit && !slot.cells[k].empty(); ++k) {
    const std::string& line = slot.cells[k];
    if (line.size() >= 80) {
      shown.assign(line, 0, kShownWidth);
      shown += '$';
    } else {
      shown = line;
    }
    if (++pageLines > kFirstPageLines) {
      pageLines = 0;
      session.say("\nContinue (Y/N/Q) ");
      session.ask(session.answer);
      const char choice = firstUpper(session.answer);
      if (choice == 'Q') return Shown::kQuit;
      if (choice == 'N') return Shown::kDone;
    }
    session.colour(contains(shown, target) ? kYellow : kLightGrey);
    if (k == 0) {
      session.sayColoured("%-40s ", shown.c_str());
      session.colour(kLightGreen);
      session.sayColoured("%s\n\r", slot.displayName.c_str());
    } else {
      session.sayColoured("%s\n\r", shown.c_str());
    }
  }
  return Shown::kDone;
}

}  // namespace

void searchCommand(Session& session) {
  GedFileSlot& slot = session.working();
  std::string target = session.commandText;
  session.say("\n");
  for (;;) {  // a search begins
    long found = 0;
    if (target.empty()) {
      session.say("We must have something to search for\n");
      return;
    }
    if ((target[0] == 'i' || target[0] == 'f') && charAt(target, 1) >= '0' &&
        charAt(target, 1) <= '9') {
      target[0] = static_cast<char>(target[0] - 'a' + 'A');
    }
    bool lookForMatch = true;
    bool newSearch = false;
    while (!newSearch) {
      if (lookForMatch) {
        for (;;) {
          if (checkAbort(session)) return;
          if (loadRecord(session, slot)) {
            if (found == 0) {
              session.say("%s - not found\n", target.c_str());
            } else {
              session.say("End of File\n");
            }
            return;
          }
          if (recordMatches(slot, target)) break;
        }
      }
      ++found;
      if (showRecord(session, slot, target) == Shown::kQuit) return;
      for (;;) {
        session.sayColoured("\n\r");
        session.say("Search again? (y/+/s/n/?): ");
        session.ask(session.answer);
        const char choice = firstUpper(session.answer);
        if (choice == '?') {
          showHelpBlock(session, HELP_SEARCH_AGAIN);
          continue;
        }
        if (choice == 'S') {
          target = session.answer.substr(1);
          rewindSlot(session, slot);
          newSearch = true;
        } else if (choice == '+' || choice == '=') {
          if (loadRecord(session, slot)) {
            session.say("End of File\n");
            return;
          }
          lookForMatch = false;
        } else if (choice == 'Y') {
          lookForMatch = true;
        } else {
          return;
        }
        break;
      }
    }
  }
}

}  // namespace tolven
