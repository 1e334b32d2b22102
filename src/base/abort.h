// The ESC check that long commands make once per record, with its progress spinner.
#pragma once

#include "base/console.h"

namespace tolven {

/// The parts of checkAbort and spinnerTick beyond their common case.
int abortKeyWaiting(Console& console);
void spinnerMove(Console& console, std::time_t now);

/// Moves the spinner one step when the clock has reached a new second since it last moved.
/// Inline: a walk calls it for every line.
inline void spinnerTick(Console& console) {
  Spinner& spinner = console.spinner;
  if (spinner.lastSecond == 0) {
    spinner.lastSecond = console.now();
    return;
  }
  const std::time_t now = console.now();
  if (now != spinner.lastSecond) spinnerMove(console, now);
}

/// Turns the console's spinner (unless it is hidden) and returns 27 when ESC has been pressed
/// since the last call, after writing "Run interupted"; otherwise 0. Other keys are thrown
/// away. The keyboard is asked at every call; the clock for the spinner at the first and then
/// at every 64th only: a walk makes millions of checks a second, the spinner moves once.
inline int checkAbort(Console& console) {
  Spinner& spinner = console.spinner;
  if (!spinner.hidden && (spinner.lastSecond == 0 || ++spinner.checks % 64 == 0)) {
    spinnerTick(console);
  }
  if (!console.keyWaiting()) return 0;
  return abortKeyWaiting(console);
}

}  // namespace tolven
