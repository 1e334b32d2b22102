// The program's state for one run: the shell state, the three file slots, and what the
// commands keep from one run of a command to the next.
#pragma once

#include <array>
#include <cstdarg>
#include <ctime>
#include <string>

#include "compare/new_numbering.h"
#include "engine/slot.h"
#include "shell/platform.h"
#include "shell/text.h"

namespace tolven {

/// Thrown to end the program with an exit code; caught by runProgram.
struct ProgramExit {
  int code;
};

[[noreturn]] inline void endProgram(int code) {
  throw ProgramExit{code};
}

/// The values that field extraction fills for the record just looked at (shared by all slots).
struct RecordValues {
  int birthYear = 0;  ///< 0 no date, 1 a date without a usable year, else the year
  int deathYear = 0;
  int marriageYear = 0;
  std::string stateCodes;  ///< ">MA>NY": the US states named by the record's places
};

/// The spinner that shows that a long command is working.
struct Spinner {
  std::time_t lastSecond = 0;  ///< when it last moved; 0 before the first call
  int position = 0;            ///< index into "-\\|/"
};

struct Session {
  /// The longest answer kept at the prompts (the command line and short answers).
  static constexpr std::size_t kAnswerChars = 19;
  /// The longest path kept at the path prompts.
  static constexpr std::size_t kPathChars = 4095;

  explicit Session(Platform& p) : platform(p) {
    for (int k = 0; k < 3; ++k) slots[k].index = k;
  }

  Platform& platform;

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
  int destinationStyle = 0;
  bool ignoreRefnLines = false;
  NewNumbering numbering;
  Spinner spinner;

  std::array<GedFileSlot, 3> slots;
  RecordValues values;

  GedFileSlot& slot(int k) { return slots[static_cast<std::size_t>(k)]; }
  GedFileSlot& working() { return slot(currentSlot); }

  /// Plain write, printf style.
  void say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  /// Coloured write, printf style.
  void sayColoured(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void colour(int c) { platform.setColour(c); }

  /// Reads an answer line into `into`, at most `maxChars` characters. When the input has
  /// ended the program ends at once with exit code 0.
  void ask(std::string& into, std::size_t maxChars = kAnswerChars);
};

}  // namespace tolven
