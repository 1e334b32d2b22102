/*
 * Lets a running command be stopped with ESC and turns a progress mark while it is polled. Each
 * poll takes at most one waiting key press, and a key other than ESC is consumed and dropped.
 */
#include "shell/abort.h"

#include "shell/session.h"

namespace tolven {

int checkAbort(Session& session) {
  if (session.commandLetter != 'L') spinnerTick(session);
  Platform& platform = session.platform;
  if (!platform.keyWaiting()) return 0;
  if (platform.readKey() != kEscKey) return 0;
  session.say("Run interupted\n");
  return kEscKey;
}

void spinnerTick(Session& session) {
  static const char kSpinner[] = "-\\|/";
  Spinner& spinner = session.spinner;
  // Zero means not started: the first call only records the second to measure from.
  if (spinner.lastSecond == 0) {
    spinner.lastSecond = session.platform.now();
    return;
  }
  const std::time_t now = session.platform.now();
  if (now == spinner.lastSecond) return;
  spinner.lastSecond = now;
  spinner.position = (spinner.position + 1) % 4;
  // The spinner is drawn only for a person watching; piped output stays free of it.
  if (session.platform.interactive()) {
    session.say("(%c)\r", kSpinner[spinner.position]);
    session.platform.flush();
  }
}

}  // namespace tolven
