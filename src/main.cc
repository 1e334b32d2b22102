// TOLVEN: compares, verifies and translates GEDCOM files at a text console.
#include "base/terminal_console.h"
#include "shell/shell.h"

int main() {
  tolven::TerminalConsole console;
  return tolven::runProgram(console);
}
