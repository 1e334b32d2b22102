// TOLVEN: compares, verifies and translates GEDCOM files at a text console.
#include "shell/shell.h"
#include "shell/terminal_platform.h"

int main() {
  tolven::TerminalPlatform console;
  return tolven::runProgram(console);
}
