#include "base/abort.h"

#include "base/console.h"

namespace tolven {

int abortKeyWaiting(Console& console) {
  if (console.readKey() != kEscKey) return 0;
  console.say("Run interupted\n");
  return kEscKey;
}

void spinnerMove(Console& console, std::time_t now) {
  static const char kSpinner[] = "-\\|/";
  Spinner& spinner = console.spinner;
  spinner.lastSecond = now;
  spinner.position = (spinner.position + 1) % 4;
  // The spinner is drawn only for a person watching; piped output stays free of it.
  if (console.interactive()) console.drawSpinnerFrame(kSpinner[spinner.position]);
}

}  // namespace tolven
