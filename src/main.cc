// TOLVEN: compares, verifies and translates GEDCOM files at a text console.
#include "base/terminal_console.h"
#include "shell/command_line.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (const std::optional<int> code = tolven::handleArguments(argc, argv)) return *code;
  tolven::TerminalConsole console(argc > 0 && argv[0] != nullptr ? argv[0] : "");
  return tolven::runProgram(console);
}
