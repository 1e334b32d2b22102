/*
 * Loops over prompt, answer and help; the overload with a text prompt wraps it in a callback and
 * shares that loop.
 */
#include "base/prompt.h"

namespace tolven {

void askWithHelp(Console& console, std::string& answer, HelpBlock block,
                 const std::function<void()>& showPrompt) {
  for (;;) {
    showPrompt();
    console.ask(answer);
    // An empty answer ends the loop too.
    if (!answer.starts_with('?')) return;
    showHelpBlock(console, block);
  }
}

void askWithHelp(Console& console, std::string& answer, HelpBlock block, std::string_view prompt) {
  askWithHelp(console, answer, block, [&] { console.writePlain(prompt); });
}

}  // namespace tolven
