#include "base/abort.h"

#include "base/console.h"

namespace tolven {

int checkAbort(Console& console) {
  if (!console.spinner.hidden) spinnerTick(console);
  if (!console.keyWaiting()) return 0;
  if (console.readKey() != kEscKey) return 0;
  console.say("Run interupted\n");
  return kEscKey;
}

void spinnerTick(Console& console) {
  static const char kSpinner[] = "-\\|/";
  Spinner& spinner = console.spinner;
  if (spinner.lastSecond == 0) {
    spinner.lastSecond = console.now();
    return;
  }
  const std::time_t now = console.now();
  if (now == spinner.lastSecond) return;
  spinner.lastSecond = now;
  spinner.position = (spinner.position + 1) % 4;
  // The spinner is drawn only for a person watching; piped output stays free of it.
  if (console.interactive()) {
    console.say("(%c)\r", kSpinner[spinner.position]);
    console.flush();
  }
}

}  // namespace tolven
