#include "base/console.h"

#include <cstdarg>

#include "base/program_exit.h"
#include "base/text.h"

namespace tolven {

void Console::say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  writePlain(vstrFormat(format, args));
  va_end(args);
}

void Console::sayColoured(const char* format, ...) {
  va_list args;
  va_start(args, format);
  writeColoured(vstrFormat(format, args));
  va_end(args);
}

void Console::drawSpinnerFrame(char frame) {
  say("(%c)\r", frame);
  flush();
}

void Console::ask(std::string& into, std::size_t maxChars, PromptKind kind) {
  flush();
  if (!readAnswer(into, maxChars, kind)) endProgram(0);
}

}  // namespace tolven
