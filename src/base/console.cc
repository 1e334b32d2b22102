/*
 * Builds the default spinner frame and the prompt from Console's virtual calls.
 */
#include "base/console.h"

#include "base/program_exit.h"
#include "base/text.h"

namespace tolven {

void Console::drawSpinnerFrame(char frame) {
  say<"(%c)\r">(frame);
  flush();
}

void Console::ask(std::string& into, std::size_t maxChars, PromptKind kind) {
  // Buffered question text must show before waiting for input.
  flush();
  if (!readAnswer(into, maxChars, kind)) endProgram(0);
}

}  // namespace tolven
