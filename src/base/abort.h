// The ESC check that long commands make once per record, with its progress spinner.
#pragma once

namespace tolven {

class Console;

/// Turns the console's spinner (unless it is hidden) and returns 27 when ESC has been pressed
/// since the last call, after writing "Run interupted"; otherwise 0. Other keys are thrown
/// away.
int checkAbort(Console& console);

/// Moves the spinner one step when the clock has reached a new second since it last moved.
void spinnerTick(Console& console);

}  // namespace tolven
