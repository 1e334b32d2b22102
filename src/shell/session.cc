/*
 * Formats printf-style text for the platform and reads typed answers, ending the program with code
 * 0 when the input has ended.
 */
#include "shell/session.h"

#include <cstdio>

namespace tolven {

void Session::say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  platform.writePlain(vstrFormat(format, args));
  va_end(args);
}

void Session::sayColoured(const char* format, ...) {
  va_list args;
  va_start(args, format);
  platform.writeColoured(vstrFormat(format, args));
  va_end(args);
}

void Session::ask(std::string& into, std::size_t maxChars) {
  // Brings a buffered prompt out before the wait for input.
  platform.flush();
  if (!platform.readLine(into, maxChars)) endProgram(0);
}

}  // namespace tolven
