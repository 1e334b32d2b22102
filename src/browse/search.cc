#include "browse/search.h"

#include "base/abort.h"
#include "base/console.h"
#include "base/help.h"
#include "base/prompt.h"
#include "base/text.h"
#include "engine/loader.h"
#include "engine/slot.h"

namespace tolven {

namespace {

constexpr int kFirstPageLines = 22;
constexpr std::size_t kShownWidth = 78;

enum class Shown { kDone, kQuit };

// Shows the loaded record page by page: lines of 80 characters or more cut to 78 and "$", the
// lines that hold the string in yellow, the file's name beside the level-0 line.
Shown showRecord(Console& console, const GedFileSlot& slot, const std::string& target) {
  int pageLines = 0;
  std::string shown;
  std::string answer;
  const Record& record = slot.record();
  for (std::size_t k = 0; k < record.lineCount(); ++k) {
    const std::string_view line = record.line(k);
    if (line.size() >= 80) {
      shown.assign(line, 0, kShownWidth);
      shown += '$';
    } else {
      shown = line;
    }
    if (++pageLines > kFirstPageLines) {
      pageLines = 0;
      console.say("\nContinue (Y/N/Q) ");
      console.ask(answer);
      const char choice = firstUpper(answer);
      if (choice == 'Q') return Shown::kQuit;
      if (choice == 'N') return Shown::kDone;
    }
    console.colour(contains(shown, target) ? kYellow : kLightGrey);
    // The line goes out byte for byte: a NUL byte inside it must not cut off the rest.
    if (k == 0) {
      if (shown.size() < 40) shown.append(40 - shown.size(), ' ');
      shown += ' ';
      console.writeColoured(shown);
      console.colour(kLightGreen);
      console.sayColoured<"%s\n\r">(slot.displayName.c_str());
    } else {
      shown += "\n\r";
      console.writeColoured(shown);
    }
  }
  return Shown::kDone;
}

}  // namespace

void searchCommand(Console& console, GedFileSlot& slot, std::string target, bool noteLinesRead) {
  console.say("\n");
  std::string answer;
  for (;;) {  // a search begins
    long found = 0;
    if (target.empty()) {
      console.say("We must have something to search for\n");
      return;
    }
    if ((target[0] == 'i' || target[0] == 'f') && charAt(target, 1) >= '0' &&
        charAt(target, 1) <= '9') {
      target[0] = static_cast<char>(target[0] - 'a' + 'A');
    }
    // Looked for in the file's bytes as they are read, once for many records.
    TextFinder finder(target);
    bool lookForMatch = true;
    bool newSearch = false;
    while (!newSearch) {
      if (lookForMatch) {
        for (;;) {
          if (checkAbort(console)) return;
          if (loadRecord(console, slot, noteLinesRead)) {
            if (checkReadError(console, slot)) return;
            if (found == 0) {
              console.say<"%s - not found\n">(target.c_str());
            } else {
              console.say("End of File\n");
            }
            return;
          }
          if (slot.record().contains(finder)) break;
        }
      }
      ++found;
      if (showRecord(console, slot, target) == Shown::kQuit) return;
      askWithHelp(console, answer, HELP_SEARCH_AGAIN, [&] {
        console.sayColoured("\n\r");
        console.say("Search again? (y/+/s/n/?): ");
      });
      const char choice = firstUpper(answer);
      if (choice == 'S') {
        target = answer.substr(1);
        rewindSlot(console, slot);
        newSearch = true;
      } else if (choice == '+' || choice == '=') {
        if (loadRecord(console, slot, noteLinesRead)) {
          if (checkReadError(console, slot)) return;
          console.say("End of File\n");
          return;
        }
        lookForMatch = false;
      } else if (choice == 'Y') {
        lookForMatch = true;
      } else {
        return;
      }
    }
  }
}

}  // namespace tolven
