// The program's state for one run: the shell state, the three file slots, and what the
// commands keep from one run of a command to the next. Only the shell sees it whole; every
// command is handed the parts it uses.
#pragma once

#include <array>
#include <ctime>
#include <string>

#include "base/console.h"
#include "compare/compare_files.h"
#include "engine/destination_style.h"
#include "engine/slot.h"

namespace tolven {

struct Session {
  explicit Session(Console& c) : console(c) {}

  Console& console;

  // Shell state.
  bool showCommandList = true;
  int currentSlot = 0;
  char commandLetter = '\0';
  std::string commandText;
  std::string answer;
  std::time_t startTime = 0;
  std::string startClockText;
  bool noteLinesRead = true;

  // What commands keep between runs.
  CompareSettings compare;
  DestinationStyle destinationStyle = kNoStyle;  ///< the style chosen last (C, T)

  std::array<GedFileSlot, 3> slots;

  GedFileSlot& slot(int k) { return slots[static_cast<std::size_t>(k)]; }
  GedFileSlot& working() { return slot(currentSlot); }
};

}  // namespace tolven
