// The ESC check that long commands make once per record, with its progress spinner.
#pragma once

#include <cstddef>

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
/// away.
inline int checkAbort(Console& console) {
  if (!console.spinner.hidden) spinnerTick(console);
  if (!console.keyWaiting()) return 0;
  return abortKeyWaiting(console);
}

/// The ESC checks of `lines` lines that a walk has passed over together: the keyboard is asked
/// once for each line, the spinner turns (unless it is hidden) once for them all. Returns how
/// many of the checks found no ESC: `lines` when none did; otherwise the next check wrote
/// "Run interupted".
inline std::size_t checkAbortForLines(Console& console, std::size_t lines) {
  if (lines == 0) return 0;
  if (!console.spinner.hidden) spinnerTick(console);
  for (std::size_t k = 0; k < lines; ++k) {
    if (console.keyWaiting() && abortKeyWaiting(console) != 0) return k;
  }
  return lines;
}

}  // namespace tolven
